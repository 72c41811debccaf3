// A small fight scene for the attack controller and the super attack: a floor, a fixed camera
// looking at a row of wolves (each with its marker and picked ring), the dog with its status,
// motor, attack controller and super attack, the HUD parts both use, and a quest manager with a
// fight quest. Built from JSON in code and stepped at 60 frames a second.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "combat/attack_trigger_c.h"
#include "combat/hit_onpoint.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/ui/camera.h"
#include "platform/ui/widgets.h"
#include "player/character_motor_c.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"

namespace combat_test {

// Pastes a few settings into one long JSON text, loads it as a scene into a fresh engine and gives
// tests helpers to drive it. fresh() must come first, because the engine lives in an optional that
// is empty until then; SetUp does this for the first world. play() then stages, commits and
// activates the scene and starts the quest. After that, tests step time with frames, seconds or
// runUntil, and look objects up by name in the engine's list. The quest manager is reached through
// its static pointer.
struct FightSetup {
    int wolves = 5;                 // at x = -6, -3, 3, 6, 9 (z 4), away from the dog's line of fire
    std::string dogStatus;          // extra StatusC fields: ', "mana": 9'
    // Pasted right after the skill array's closing bracket, so a value needs its own leading
    // comma. An empty string leaves the JSON as it is.
    std::string attack;             // extra AttackTriggerC fields
    std::string dogExtra;           // extra dog components: ', {"type": ...}'
    // Goes between quotes in the JSON unescaped, so a quote or backslash in it would break the
    // scene text.
    std::string targetName = "Kill";
    // Far above the five default wolves, so killing them all does not complete the quest. A test
    // that wants the quest to end lowers it.
    int targets = 99;
    int unlock1 = 1, unlock2 = 1;
};

// Starts with a comma because the text is appended straight after the dog in the objects array.
// The index goes into the ids too, so wolf 2 refers to "@mark2" and "@ring2", its own children.
// The marker must stay the first child and the ring the second: StrikeTest reads them by child
// index.
inline std::string wolfJson(int i) {
    // The index wraps at five: wolf 2 stands at x = 3, and a sixth wolf (index 5) would share x =
    // -6 with wolf 0.
    const float x[] = {-6, -3, 3, 6, 9};
    const std::string n = std::to_string(i);
    return R"(, {"name": "Wolf)" + n + R"(", "tag": "Enemy", "position": [)" + std::to_string(x[i % 5]) +
           R"(, 0, 4], "components": [
        {"type": "StatusC", "maxHealth": 1000, "health": 1000},
        {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.45, "height": 1.2},
        {"type": "PatrollingAiC", "Target": "@mark)" + n + R"(", "SelectedParticles": "@ring)" + n + R"("}],
      "children": [{"id": "mark)" + n + R"(", "name": "Marker", "active": false, "position": [0, 2, 0]},
                   {"id": "ring)" + n + R"(", "name": "Ring", "active": false}]})";
}

// Objects refer to each other by "@" and an id, while the tests' find() goes by name, and the two
// often differ: id "btns" is named "GameBtns". The names "Left" and "Info" occur under two
// buttons, so a lookup by name cannot tell those apart; their ids can.
inline std::string fightSceneJson(const FightSetup& s) {
    std::string wolves;
    for (int i = 0; i < s.wolves; ++i) wolves += wolfJson(i);
    // The two "Left" texts begin as "stale", so a counter that was never written differs from one
    // that was.
    return R"({"objects": [
        {"name": "Floor", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
        {"id": "cam", "name": "Cam", "tag": "MainCamera", "position": [0, 8, -14], "rotation": [25, 0, 0],
         "components": [{"type": "Camera"}]},
        {"id": "othercam", "name": "OtherCam", "active": false},
        {"id": "dog", "name": "Dog", "position": [0, 0.05, -6], "components": [
            {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2},
            {"type": "CharacterMotorC"},
            {"type": "StatusC", "maxHealth": 100, "health": 100, "maxMana": 100, "mana": 100)" + s.dogStatus + R"(},
            {"type": "AttackTriggerC", "Maincam": "@cam", "OtherCam": "@othercam", "attackPoint": "@ap",
             "attackPrefab": "dog_bite", "whileAttack": 1,
             "skill": [
               {"skillPrefab": "fire_ball", "AttackPoint": "@ap", "skillAnimation": "cast", "manaCost": 10},
               {"skillPrefab": "fire_ball", "AttackPoint": "@ap", "skillAnimation": "cast", "manaCost": 20},
               {"skillPrefab": "dog_bite", "skillAnimation": "cast", "manaCost": 5}])" + s.attack + R"(},
            {"type": "HitOnpoint", "WatchVideoMsg": "@strikeoffer", "AttackLeftText": "@strikeleft",
             "attackBtn": "@confirm", "CastEffect": "@glow", "rewardedAdUnit": "00112233445566aa"})" + s.dogExtra + R"(],
         "children": [{"id": "ap", "name": "AttackPoint", "position": [0, 0.6, 1]},
                      {"id": "glow", "name": "Glow", "active": false}]})" + wolves + R"(,
        {"id": "hud", "name": "HUD", "children": [
            {"id": "map", "name": "mapPnl"},
            {"id": "btns", "name": "GameBtns", "children": [
                {"id": "firebtn", "name": "FireBallAttackBtn", "components": [{"type": "Button"}, {"type": "Image", "imageType": "Filled"}],
                 "children": [{"name": "Info", "active": false, "components": [{"type": "Text"}]},
                              {"id": "fireleft", "name": "Left", "components": [{"type": "Text", "text": "stale"}]}]},
                {"id": "energybtn", "name": "EnergyBallAttackBtn", "components": [{"type": "Button"}, {"type": "Image", "imageType": "Filled"}],
                 "children": [{"name": "Info", "active": false, "components": [{"type": "Text"}]},
                              {"id": "energyleft", "name": "Left", "components": [{"type": "Text", "text": "stale"}]}]},
                {"id": "howlbtn", "name": "HowlButton", "components": [{"type": "Button"}, {"type": "Image", "imageType": "Filled"}]}]},
            {"id": "confirm", "name": "Confirm", "active": false, "components": [{"type": "Button"}]},
            {"id": "strikeleft", "name": "StrikeLeft", "components": [{"type": "Text"}]},
            {"id": "atkoffer", "name": "AtkWatchVideoPnl", "active": false},
            {"id": "strikeoffer", "name": "WatchVideoMsg", "active": false}]},
        {"id": "gm", "name": "GameManager", "components": [{"type": "QuestManager", "Player": "@dog",
            "MainCam": "@cam", "OtherCam": "@othercam", "mapPnl": "@map", "GameBtns": "@btns",
            "FireBallAttackBtn": "@firebtn", "EnergyBallAttackBtn": "@energybtn", "HowlButton": "@howlbtn",
            "AttacksLeft": ["@fireleft", "@energyleft"], "AtkWatchVideoPnl": "@atkoffer",
            "UnlockSkill_1_At": )" + std::to_string(s.unlock1) + R"(, "UnlockSkill_2_At": )" + std::to_string(s.unlock2) + R"(,
            "Quest": [{"QuestType": "Fight", "Targets": )" + std::to_string(s.targets) + R"(, "TargetName": ")" +
           s.targetName + R"("}]}]}
    ]})";
}

// Owns the engine and the steps to build and drive the scene. Pointers from find() and the
// accessors belong to the current engine, so look them up again after fresh().
class FightTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // A new world (cases of a table each take one, after their FreshInstall).
    void fresh() {
        // Ends the old engine before the new one is constructed, so two never exist side by side.
        eng.reset();
        eng.emplace();
        // Without the variable the content directory is simply not set; no failure is reported
        // here.
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) eng->setContentDir(dir);
        pw::log::clear();
        // A fixed seed makes random draws repeat from run to run.
        pw::Random::seed(11);
    }

    // Loads the scene and puts the dog in play as the briefing's OK would.
    bool play(const FightSetup& s = {}) {
        // Staging can fail without touching the running scene; commit and activation follow only
        // on success. A load failure is recorded with the first error text and returns false, so
        // callers wrap play() in ASSERT_TRUE to stop there. A null quest manager after two frames
        // also returns false, but records nothing itself.
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(fightSceneJson(s)), "fight test scene");
        if (!staged) {
            ADD_FAILURE() << (loader.errorTexts().empty() ? "scene does not load" : loader.errorTexts().front());
            return false;
        }
        eng->activateLoaded(loader.commit(*staged, eng->sceneId()));
        frames(2);
        if (!QuestManager::ins) return false;
        QuestManager::ins->StartGame();
        frames(1);
        return true;
    }

    // Returns the first live object of that name in the engine's order, or null. It does not check
    // whether the object is active; shown() does that.
    pw::SceneObject* find(std::string_view name) {
        for (const auto& o : eng->objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }
    int count(std::string_view name) {
        int n = 0;
        for (const auto& o : eng->objects())
            if (!o->destroyed() && o->name() == name) ++n;
        return n;
    }
    // True needs the object and its parents active. An absent name also gives false, so a
    // misspelled one would satisfy an EXPECT_FALSE.
    bool shown(std::string_view name) {
        pw::SceneObject* o = find(name);
        return o && o->activeInHierarchy();
    }
    std::string text(std::string_view name) { return pw::widget::text(pw::Ref<pw::SceneObject>(find(name))); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng->frame(1.0f / 60.0f);
    }
    // Counts run time, not game time: 0.4 gives 24 frames, however slow the time scale. Rounding
    // keeps a product just under a whole number from losing a frame.
    void seconds(float s) { frames(int(std::lround(s * 60.0f))); }
    // Runs frames until `done` holds (at most `limit` seconds of run time).
    template <class F>
    bool runUntil(F&& done, float limit) {
        // The condition is tested before each frame and once more for the result, so a condition
        // that records things must stand being called again after it holds. A limit of 8 allows at
        // most 480 frames.
        for (int i = 0; i < int(limit * 60) && !done(); ++i) frames(1);
        return done();
    }

    // These accessors use find("Dog") without a null check, so they need a successful play()
    // first.
    AttackTriggerC* atk() { return find("Dog")->get<AttackTriggerC>(); }
    HitOnpoint* strike() { return find("Dog")->get<HitOnpoint>(); }
    StatusC* dogStatus() { return find("Dog")->get<StatusC>(); }
    CharacterMotorC* motor() { return find("Dog")->get<CharacterMotorC>(); }
    QuestManager* quest() { return QuestManager::ins; }
    pw::InputService& input() { return pw::Input::service(); }

    // A tap on wolf `name` through the main camera, picked in the frames that follow.
    void tap(std::string_view name) {
        // The assertion leaves tap() alone; the calling test goes on after the recorded failure.
        pw::SceneObject* w = find(name);
        ASSERT_TRUE(w);
        // Aims 0.6 above the wolf's feet, the centre height of its CharacterController in
        // wolfJson, so the ray through that screen point meets the body.
        const pw::Vec3 at = w->transform().position() + pw::Vec3(0, 0.6f, 0);
        const pw::Vec3 screen = pw::Camera::main()->worldToScreenPoint(at);
        input().touchAt(pw::Vec2(screen.x, screen.y));
        frames(3);
    }

    std::optional<pw::Engine> eng;
};

}  // namespace combat_test
