/*
 * Registers the fields of a daily mission record under their data names, with number ranges in
 * which the maximum life starts at 1 while the reward and both counts may be 0.
 */
#include "quest/daily_mission.h"

#include "platform/core/reflect_json.h"

void DailyMission::describe(pw::Describe<DailyMission>& d) {
    d.field("Mission", &DailyMission::Mission);
    d.field("PlayerMaxLife", &DailyMission::PlayerMaxLife).range(1, 100'000'000);
    d.field("Objective", &DailyMission::Objective);
    d.field("TargetName", &DailyMission::TargetName);
    d.field("MissionReward", &DailyMission::MissionReward).range(0, 1'000'000);
    d.field("EnemyKillInLevel", &DailyMission::EnemyKillInLevel).range(0, 1'000'000);
    d.field("CheckPointsInLevel", &DailyMission::CheckPointsInLevel).range(0, 1'000'000);
}
