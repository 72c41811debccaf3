/*
 * Lists the two spawn integers and the quest vector by name for the reflection layer and registers
 * the component.
 */
#include "quest/player_quest_data_c.h"

#include "platform/core/reflect_json.h"

void QuestSetting::describe(pw::Describe<QuestSetting>& d) {
    d.field("StopSpawing", &QuestSetting::StopSpawing);
    d.field("SpawnTime", &QuestSetting::SpawnTime);
}

void PlayerQuestDataC::describe(pw::Describe<PlayerQuestDataC>& d) {
    d.field("MyQuest", &PlayerQuestDataC::MyQuest);
}

PW_COMPONENT(PlayerQuestDataC)
