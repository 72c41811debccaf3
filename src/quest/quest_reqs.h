// The quest record of a play scene and its type. Each quest of a world is one QuestReqs entry in
// the quest manager's list, configured in the scene.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/level_type.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

struct QuestReqs {
    pw::Ref<pw::SceneObject> Quest;             // root of the quest's enemies, items and markers
    LevelType QuestType = LevelType::None;
    pw::Ref<pw::SceneObject> snake_StartPoint;  // player placement when the quest loads (optional)
    std::string QuestObjective;                 // briefing text
    std::string TargetName;                     // counter label; name filter of Fight quests
    std::int32_t Targets = 0;                   // objective count; 0: no counter
    std::vector<pw::Ref<pw::SceneObject>> NotDiableonend;  // kept alive when Quest switches off
    std::vector<pw::Ref<pw::SceneObject>> AnimalsInLevel;
    std::vector<pw::Ref<pw::SceneObject>> AnimalPositions;  // same index as AnimalsInLevel
    bool Isanimalshowonmap = false;
    pw::Ref<pw::SceneObject> TargetPosition;    // herd point of a Herding quest
    bool CanGetReward = false;
    pw::Ref<pw::SceneObject> RewardItem;        // optional; switched on when the objective is met

    static void describe(pw::Describe<QuestReqs>& d);
};
