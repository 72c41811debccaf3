// LevelManger: the level-select manager. It stays reachable through LevelManger::ins after the
// level-select scene is left, so a play scene can record a completion. Declared here with the
// working copy of the level record and the completion the quest manager reports; the level
// select builds the grid and the progress file.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class LevelManger : public pw::Component {
public:
    static inline LevelManger* ins = nullptr;

    std::vector<std::int32_t> Stars;  // stars earned by level i+1
    std::vector<bool> Levels;         // level i+1 unlocked
    std::int32_t TotalLevels = 0;
    std::int32_t currentLevel = 1;    // highest unlocked level (1-based)

    static void describe(pw::Describe<LevelManger>& d);
    void awake() override;
    void onDestroy() override;

    // The level being played (stored "Complete") is done with `star` stars: the next level
    // unlocks; then the scene now shown reloads.
    void LevelCompleted(int star);
};
