// Small scenes for the world's tests: objects from JSON snippets in a fresh engine, stepped with
// a fixed frame time, and the lookups the tests share.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace world_test {

// A floor whose top is at y = 0.
inline const std::string kFloor =
    R"({"name": "Floor", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]})";

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(dir);
        pw::log::clear();
        pw::log::setQuiet(true);
        pw::Random::seed(11);
    }

    bool load(const std::string& objects) {
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse("{\"objects\": [" + objects + "]}"), "world test scene");
        if (!staged) {
            ADD_FAILURE() << (loader.errorTexts().empty() ? "scene does not load" : loader.errorTexts().front());
            return false;
        }
        e.activateLoaded(loader.commit(*staged, e.sceneId()));
        return true;
    }

    pw::SceneObject* find(std::string_view name) {
        for (const auto& o : e.objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }
    template <class T>
    T* get(std::string_view name) {
        pw::SceneObject* o = find(name);
        return o ? o->get<T>() : nullptr;
    }
    // Live objects whose name ends with `suffix`.
    std::vector<pw::SceneObject*> named(std::string_view suffix) {
        std::vector<pw::SceneObject*> out;
        for (const auto& o : e.objects())
            if (!o->destroyed() && o->name().ends_with(suffix)) out.push_back(o.get());
        return out;
    }
    int logCount(std::string_view text) {
        int n = 0;
        for (const auto& l : pw::log::lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }

    static constexpr float kDt = 1.0f / 60.0f;
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt);
    }
    // Runs until game time reaches `t` seconds.
    void until(double t) {
        while (e.time().time + 1e-9 < t) e.frame(kDt);
    }
    double now() const { return e.time().time; }

    pw::Engine e;
};

}  // namespace world_test
