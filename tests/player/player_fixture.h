// Small scenes for the player's tests: a floor, a dog with a character controller and whatever
// components a test adds, built from JSON snippets and stepped with a fixed frame time.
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
#include "platform/input/input.h"
#include "platform/storage/settings.h"
#include "player/player_animation_c.h"
#include "player/player_mecanim_animation_c.h"
#include "world/global_condition_c.h"

namespace player_test {

// Counts the motor's messages.
struct MotorListener : pw::Component {
    int jumps = 0, lands = 0, falls = 0, landingAnims = 0, external = 0;
    void OnJump() { ++jumps; }
    void OnLand() { ++lands; }
    void OnFall() { ++falls; }
    void PlayLandingAnim() { ++landingAnims; }
    void OnExternalVelocity() { ++external; }
    static void describe(pw::Describe<MotorListener>& d) {
        d.op("OnJump", &MotorListener::OnJump);
        d.op("OnLand", &MotorListener::OnLand);
        d.op("OnFall", &MotorListener::OnFall);
        d.op("PlayLandingAnim", &MotorListener::PlayLandingAnim);
        d.op("OnExternalVelocity", &MotorListener::OnExternalVelocity);
    }
};

// A floor whose top is at y = 0.
inline const std::string kFloor =
    R"({"name": "Floor", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]})";

// The dog's capsule: 1.2 tall, 0.4 wide, standing on its origin.
inline const std::string kDogController =
    R"({"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2})";

// A dog object with the controller, a motor and `extra` components (each a JSON object, comma
// first: ', {"type": ...}').
inline std::string dogObject(const std::string& position = "[0, 0.1, 0]", const std::string& extra = "",
                             const std::string& motorFields = "", const std::string& more = "") {
    return R"({"id": "dog", "name": "Dog", "tag": "Player", "position": )" + position +
           R"(, "components": [)" + kDogController + R"(, {"type": "CharacterMotorC")" + motorFields + "}" + extra +
           "]" + more + "}";
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(dir);
        pw::log::clear();
        pw::Random::seed(7);
    }

    // Loads objects (the inside of a scene's "objects" array) into the running engine.
    bool load(const std::string& objects) {
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse("{\"objects\": [" + objects + "]}"), "player test scene");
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

    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    void seconds(float s, float dt = 1.0f / 60.0f) { frames(int(std::lround(s / dt)), dt); }
    pw::InputService& input() { return pw::Input::service(); }

    pw::Engine e;
};

}  // namespace player_test
