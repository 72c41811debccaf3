// Small scenes for the presentation components: objects from JSON snippets in a fresh engine,
// stepped with a fixed frame time.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"

namespace presentation_test {

class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e().setContentDir(dir);
        pw::log::clear();
        pw::log::setQuiet(true);
        pw::Random::seed(5);
    }

    // Loads the objects; false (with the loader's first error in `error`) when the file is refused.
    bool tryLoad(const std::string& objects, std::string* error = nullptr) {
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse("{\"objects\": [" + objects + "]}"), "presentation test scene");
        if (!staged) {
            if (error) *error = loader.errorTexts().empty() ? "" : loader.errorTexts().front();
            return false;
        }
        e().activateLoaded(loader.commit(*staged, e().sceneId()));
        return true;
    }
    bool load(const std::string& objects) {
        std::string why;
        if (tryLoad(objects, &why)) return true;
        ADD_FAILURE() << "scene does not load: " << why;
        return false;
    }

    pw::SceneObject* find(std::string_view name) {
        for (const auto& o : e().objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }
    template <class T>
    T* get(std::string_view name) {
        pw::SceneObject* o = find(name);
        return o ? o->get<T>() : nullptr;
    }
    int logCount(std::string_view text) {
        int n = 0;
        for (const auto& l : pw::log::lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }

    static constexpr float kDt = 1.0f / 60.0f;
    void frames(int n) {
        for (int i = 0; i < n; ++i) e().frame(kDt);
    }
    // Runs until game time reaches `t` seconds.
    void until(double t) {
        while (e().time().time + 1e-9 < t) e().frame(kDt);
    }

    pw::Engine& e() { return *m_engine; }
    // A new engine with nothing loaded, the clock at 0 and every asset read afresh.
    void restart() {
        m_engine.reset();
        m_engine = std::make_unique<pw::Engine>();
        SetUp();
    }

private:
    std::unique_ptr<pw::Engine> m_engine = std::make_unique<pw::Engine>();
};

// Degrees between two rotations.
inline float angleBetween(const pw::Quat& a, const pw::Quat& b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

}  // namespace presentation_test
