// A small play scene for the needs, feeding and emote tests: a quest manager with one quest, the
// dog (controller, motor, status, needs, contacts, state machine) on a floor, and the HUD parts
// the quest manager and the needs switch: the two cameras, the buttons with their progress rings,
// the need bars and the revive and failure panels.
#pragma once
#include <string>

#include "player/game_play.h"
#include "player/player_status.h"
#include "player/status_c.h"
#include "player_fixture.h"
#include "quest/quest_manager.h"

namespace player_test {

struct PlaySetup {
    std::string questType = "Find";
    std::string dogComponents;   // extra components of the dog: ', {"type": ...}'
    std::string gamePlayFields;  // extra GamePlay fields: ', "biteReach": 3'
    std::string objects;         // extra objects: ', {...}'
    bool bars = true;            // the HUD has the need bars
};

inline std::string playSceneJson(const PlaySetup& s) {
    const std::string bars = s.bars ? R"(, "EatStatusBar": "@eatbar", "DrinkStatusBar": "@drinkbar")" : "";
    return kFloor + R"(,
        {"id": "maincam", "name": "MainCam"},
        {"id": "othercam", "name": "OtherCam", "active": false},
        {"id": "dog", "name": "Dog", "tag": "Player", "position": [0, 0.1, 0], "components": [)" +
           kDogController + R"(,
            {"type": "CharacterMotorC"},
            {"type": "Animator", "controller": "dog"},
            {"type": "StatusC", "maxHealth": 100, "health": 60, "maxMana": 50, "mana": 20},
            {"type": "PlayerStatus")" + bars + R"(},
            {"type": "HealthBarCanvasC"},
            {"type": "GamePlay", "EatBtn": "@eatbtn", "DrinkBtn": "@drinkbtn")" + s.gamePlayFields + "}" +
           s.dogComponents + R"(]},
        {"id": "hud", "name": "HUD", "children": [
            {"id": "map", "name": "mapPnl"},
            {"id": "btns", "name": "GameBtns", "children": [
                {"id": "eatbtn", "name": "EatBtn", "active": false, "components": [{"type": "Button"}],
                 "children": [{"name": "EatRing", "components": [{"type": "Image", "imageType": "Filled"}]}]},
                {"id": "drinkbtn", "name": "DrinkBtn", "active": false, "components": [{"type": "Button"}],
                 "children": [{"name": "DrinkRing", "components": [{"type": "Image", "imageType": "Filled"}]}]}]},
            {"id": "eatbar", "name": "EatBar", "components": [{"type": "Image", "imageType": "Filled"}]},
            {"id": "drinkbar", "name": "DrinkBar", "components": [{"type": "Image", "imageType": "Filled"}]},
            {"id": "revive", "name": "RevivePanel", "active": false},
            {"id": "failure", "name": "FailurePanel", "active": false}]})" +
           s.objects + R"(,
        {"id": "gm", "name": "GameManager", "components": [{"type": "QuestManager", "Player": "@dog",
            "MainCam": "@maincam", "OtherCam": "@othercam", "mapPnl": "@map", "GameBtns": "@btns",
            "RevivePanel": "@revive", "FailurePanel": "@failure",
            "Quest": [{"QuestType": ")" + s.questType + R"(", "Targets": 5, "TargetName": "Things"}]}]})";
}

class PlayTest : public PlayerTest {
protected:
    // Loads the scene, lets it start and puts the dog in play as the briefing's OK would.
    QuestManager* play(const PlaySetup& s = {}) {
        if (!load(playSceneJson(s))) return nullptr;
        frames(2);
        if (!QuestManager::ins) return nullptr;
        QuestManager::ins->StartGame();
        frames(1);
        return QuestManager::ins;
    }
    QuestManager* quest() { return QuestManager::ins; }
    GamePlay* gp() { return get<GamePlay>("Dog"); }
    PlayerStatus* needs() { return get<PlayerStatus>("Dog"); }
    StatusC* stats() { return get<StatusC>("Dog"); }
    bool shown(std::string_view name) {
        pw::SceneObject* o = find(name);
        return o && o->activeInHierarchy();
    }
};

}  // namespace player_test
