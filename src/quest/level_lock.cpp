/*
 * Passes the question unchanged to the LevelProgress that get() returns, keeping no state.
 */
#include "quest/level_lock.h"

#include "quest/level_progress.h"

bool levelUnlocked(std::string_view world, int level) { return LevelProgress::get().unlocked(world, level); }
