/*
 * Keeps one line of text per store on a single mutex-guarded board, where report and clear raise a
 * revision only when the lines really change, so a screen can poll revision and fetch the lines
 * when it differs.
 */
#include "platform/storage/save_notices.h"

#include <map>
#include <mutex>

namespace pw::save_notices {

namespace {

struct Board {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> lines;
    std::uint64_t revision = 0;
};

Board& board() {
    static Board b;
    return b;
}

}  // namespace

void report(std::string_view store, std::string text) {
    Board& b = board();
    std::lock_guard lock(b.mutex);
    auto it = b.lines.find(store);
    // A repeated text returns before the revision moves, so a store that keeps failing the same
    // way counts as one problem.
    if (it != b.lines.end() && it->second == text) return;
    b.lines[std::string(store)] = std::move(text);
    ++b.revision;
}

void clear(std::string_view store) {
    Board& b = board();
    std::lock_guard lock(b.mutex);
    auto it = b.lines.find(store);
    if (it == b.lines.end()) return;
    b.lines.erase(it);
    ++b.revision;
}

std::vector<std::string> current() {
    Board& b = board();
    std::lock_guard lock(b.mutex);
    std::vector<std::string> out;
    for (const auto& [store, text] : b.lines) out.push_back(text);
    return out;
}

std::uint64_t revision() {
    Board& b = board();
    std::lock_guard lock(b.mutex);
    return b.revision;
}

}  // namespace pw::save_notices
