// DailyMission: one daily mission of a play scene; daily mission n plays record n of the quest
// manager's list. Its Mission object appears when play starts, Objective is the briefing, and the
// counter shows TargetName with the kills and check points still to reach. The dog plays it with
// PlayerMaxLife as its maximum health (that play only); meeting both counts pays MissionReward.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

struct DailyMission {
    pw::Ref<pw::SceneObject> Mission;   // root of the mission's creatures and check points
    std::int32_t PlayerMaxLife = 250;
    std::string Objective;              // briefing text
    std::string TargetName;             // counter label
    std::int32_t MissionReward = 0;     // coins on success
    std::int32_t EnemyKillInLevel = 0;  // kills to make
    std::int32_t CheckPointsInLevel = 0;  // check points to reach

    static void describe(pw::Describe<DailyMission>& d);
};

// Daily missions are numbered 0 to kDailyMissions - 1 and played in turn.
inline constexpr int kDailyMissions = 6;
