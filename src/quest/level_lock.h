// Whether a level of a world is open to play, as the menus ask before they start one. The level
// progress of each world answers through the provider it installs; until one is installed only
// level 1 counts as open, so no menu ever starts a level the player has not reached.
#pragma once
#include <functional>
#include <string_view>

using LevelLockProvider = std::function<bool(std::string_view world, int level)>;

// Installs (or, with an empty function, removes) the answer of the level progress.
void setLevelLockProvider(LevelLockProvider provider);
// Level `level` (1-based) of world `world` ("Village" or "City") is unlocked.
bool levelUnlocked(std::string_view world, int level);
