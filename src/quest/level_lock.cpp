#include "quest/level_lock.h"

#include <utility>

namespace {
LevelLockProvider& provider() {
    static LevelLockProvider p;
    return p;
}
}  // namespace

void setLevelLockProvider(LevelLockProvider p) { provider() = std::move(p); }

bool levelUnlocked(std::string_view world, int level) {
    if (level < 1) return false;
    if (provider()) return provider()(world, level);
    return level == 1;
}
