// PlayerQuestDataC: per-quest spawn settings carried with the player (configuration only).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

struct QuestSetting {
    std::int32_t StopSpawing = 0;
    std::int32_t SpawnTime = 0;

    static void describe(pw::Describe<QuestSetting>& d);
};

class PlayerQuestDataC : public pw::Component {
public:
    std::vector<QuestSetting> MyQuest = std::vector<QuestSetting>(3);

    static void describe(pw::Describe<PlayerQuestDataC>& d);
};
