// What the player should be told about saving that fails while the game runs (a full or
// read-only disk, an I/O error): one line per store ("settings", "wallet", "progress"), replaced
// by that store's next failure and taken down when it saves again. The screen shows these with the
// stores' own notices from opening. Callers log the failure themselves.
//
// Threads: the settings writer thread reports too, so the board is guarded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pw::save_notices {

void report(std::string_view store, std::string text);
void clear(std::string_view store);
// The current lines, in store-name order.
std::vector<std::string> current();
// Changes with every report of a new text and every clear, so a screen that was dismissed can
// show itself again for a new problem.
std::uint64_t revision();

}  // namespace pw::save_notices
