// Whether a level of a world is open to play, as the menus ask before they start one: the level
// progress of that world answers (level 1 is always open; a world never played has only it).
#pragma once
#include <string_view>

// Level `level` (1-based) of world `world` ("Village" or "City"; any other is the village) is
// unlocked.
bool levelUnlocked(std::string_view world, int level);
