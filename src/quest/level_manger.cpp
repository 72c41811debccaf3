#include "quest/level_manger.h"

#include "game/stored_keys.h"
#include "platform/core/engine.h"

void LevelManger::describe(pw::Describe<LevelManger>& d) {
    d.field("Stars", &LevelManger::Stars);
    d.field("Levels", &LevelManger::Levels);
    d.field("TotalLevels", &LevelManger::TotalLevels);
    d.field("currentLevel", &LevelManger::currentLevel);
    d.op("LevelCompleted", &LevelManger::LevelCompleted);
}

void LevelManger::awake() { ins = this; }

void LevelManger::onDestroy() {
    if (ins == this) ins = nullptr;
}

void LevelManger::LevelCompleted(int star) {
    if (currentLevel < TotalLevels) {
        const int a = keys::Complete.get();
        // Level a (1-based) is done: level a + 1 unlocks. An index outside the record is dropped.
        if (a >= 0 && a < int(Levels.size())) Levels[std::size_t(a)] = true;
        if (a >= 1 && a - 1 < int(Stars.size())) Stars[std::size_t(a - 1)] = star;
    }
    pw::engine().loadScene(pw::engine().sceneName());
}

PW_COMPONENT(LevelManger)
