// A small play scene for the quest manager's tests: a dog with its status, attack controller and
// feeding component, the two cameras, the panels, labels and buttons of the HUD, and the quest
// list given by each test. Objects are named after the quest manager's fields.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "quest/quest_manager.h"
#include "platform/ui/widgets.h"
#include "test_data_dir.h"

namespace quest_test {

// Pieces of JSON text that sceneJson pastes in without checking them. The three extra strings
// follow an existing member or element, so one that isn't empty must begin with a comma. Left
// empty, they add nothing.
struct SceneSetup {
    std::string quests = "[]";     // JSON array of quest records
    std::string managerExtra;      // extra QuestManager fields: ', "Pet": "@pet"'
    std::string objectsExtra;      // extra objects: ', {"id": ...}'
    std::string statusExtra;       // extra fields of the dog's StatusC: ', "atk": 8'
};

// Builds the whole scene as one string. The quests text becomes the value of the manager's "Quest"
// field, so it must be a complete array, and managerExtra follows straight after it. Objects refer
// to each other by "@id", so renaming an id means changing each reference to it, also in the
// strings that tests add.
inline std::string sceneJson(const SceneSetup& s) {
    return R"({"objects": [
        {"id": "maincam", "name": "MainCam"},
        {"id": "othercam", "name": "OtherCam"},
        {"id": "dog", "name": "Dog", "components": [
            {"type": "StatusC", "level": 3, "maxHealth": 120, "health": 120, "maxMana": 60, "exp": 7, "maxExp": 90)" +
                s.statusExtra + R"(},
            {"type": "AttackTriggerC", "Maincam": "@maincam", "OtherCam": "@othercam"},
            {"type": "GamePlay", "EatBtn": "@eatbtn", "DrinkBtn": "@drinkbtn"}]},
        {"id": "start0", "name": "Start0", "position": [10, 0, 5], "rotation": [0, 90, 0]},
        {"id": "freestart", "name": "FreeStart", "position": [-4, 0, -4]},
        {"id": "hud", "name": "HUD", "children": [
            {"id": "map", "name": "mapPnl"},
            {"id": "btns", "name": "GameBtns", "children": [
                {"id": "eatbtn", "name": "EatBtn", "components": [{"type": "Button"}]},
                {"id": "drinkbtn", "name": "DrinkBtn", "components": [{"type": "Button"}],
                 "children": [{"name": "Ring", "components": [{"type": "Image"}]}]}]},
            {"id": "target", "name": "TargetPnl", "children": [
                {"name": "TargetLabel", "components": [{"type": "Text"}]}]},
            {"id": "targettext", "name": "TargetText", "components": [{"type": "Text"}]},
            {"id": "score", "name": "CurrentScore", "components": [{"type": "Text"}]},
            {"id": "brief", "name": "InstructionPanel", "children": [
                {"id": "brieftext", "name": "Briefing", "components": [{"type": "Text", "text": "Roam freely"}]}]},
            {"id": "success", "name": "SuccessPanel", "active": false, "children": [
                {"id": "successscore", "name": "SuccessScore", "components": [{"type": "Text"}]}]},
            {"id": "end", "name": "QuestEndPanel"},
            {"id": "revive", "name": "RevivePanel", "active": false},
            {"id": "failure", "name": "FailurePanel", "active": false, "children": [
                {"id": "failscore", "name": "FailScore", "components": [{"type": "Text"}]}]},
            {"id": "pause", "name": "PauseBtn", "components": [{"type": "Button"}]},
            {"id": "questbtn", "name": "QuestBtn"},
            {"id": "hint", "name": "GetYourReward", "active": false}]}
        )" + s.objectsExtra + R"(,
        {"id": "gm", "name": "GameManager", "components": [{"type": "QuestManager",
            "Player": "@dog", "FreeMode": "@freestart", "mapPnl": "@map", "GameBtns": "@btns",
            "TargetPnl": "@target", "TargetText": "@targettext", "CurrentScore": "@score",
            "InstructionPanel": "@brief", "InstructionalDiscription": "@brieftext",
            "SuccessPanel": "@success", "scoreOnSuccess": "@successscore", "QuestEndPanel": "@end",
            "RevivePanel": "@revive", "FailurePanel": "@failure", "scoreOnFail": "@failscore",
            "pauseBtn": "@pause", "QuestBtn": "@questbtn", "GetYourReward": "@hint",
            "Quest": )" + s.quests + s.managerExtra + R"(}]}
    ]})";
}

class QuestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test, so messages logged by an earlier test do not carry over.
        pw::log::clear();
    }

    // Loads the scene into the running engine; the quest manager's creation runs at once.
    QuestManager* load(const SceneSetup& s) {
        // Staging checks the JSON first, and nothing enters the engine until commit and
        // activateLoaded. If staging fails, the test is marked as failed and null comes back,
        // which is why callers assert the result before they use it.
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "quest test scene");
        if (!staged) {
            // The error list may be empty even when staging fails, so it is checked before front()
            // is called.
            ADD_FAILURE() << (loader.errorTexts().empty() ? "scene does not load" : loader.errorTexts().front());
            return nullptr;
        }
        e.activateLoaded(loader.commit(*staged, e.sceneId()));
        // One frame lets the components' start code run, so callers see the scene as it stands in
        // the briefing.
        frames(1);
        return QuestManager::ins;
    }
    // The step is fixed, so a test's timing does not depend on how fast the machine runs.
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    // Adding 0.5 rounds to the nearest frame, so a product that falls just short of a whole number
    // does not lose one. For example, 0.4 s gives 24 frames and 4.1 s gives 246.
    void seconds(float s) { frames(int(s * 60.0f + 0.5f)); }
    // Matches a bare name, not a path, and also finds objects that are switched off.
    pw::SceneObject* find(const char* path) { return findAny(path); }
    // Objects by name, switched on or not.
    pw::SceneObject* findAny(std::string_view name) {
        // A destroyed object can still be in the engine's list, so it is skipped here. When names
        // repeat, the first live object wins.
        for (const auto& o : e.objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }
    // An object under a parent that is switched off is not shown, even if it is on itself. A name
    // that matches nothing also gives false.
    bool shown(std::string_view name) {
        pw::SceneObject* o = findAny(name);
        return o && o->activeInHierarchy();
    }
    std::int64_t coins() { return pw::Wallet::get("coins"); }

    pw::Engine e;
};

// A quest record; `extra` adds fields: ', "CanGetReward": true'.
inline std::string quest(const char* type, int targets, const char* root = nullptr, const std::string& extra = {}) {
    // The record stays open until the return, so the root and the extra fields can be added before
    // the closing brace. quest("Scare", 1, "@q1") yields the objective text "Objective Scare", one
    // target and the root "@q1".
    std::string s = std::string(R"({"QuestType": ")") + type + R"(", "Targets": )" + std::to_string(targets) +
                    R"(, "TargetName": "Wolf", "QuestObjective": "Objective )" + type + R"(", "snake_StartPoint": "@start0")";
    // Without a root the field is left out altogether, which gives a quest that has no object to
    // switch on.
    if (root) s += std::string(R"(, "Quest": ")") + root + "\"";
    return s + extra + "}";
}

}  // namespace quest_test
