// Debug log: levelled lines with a short category, written through spdlog to stderr and kept in
// memory so tests and --dump-state can read exactly what was written.
#pragma once
#include <spdlog/fmt/fmt.h>

#include <string>
#include <string_view>
#include <vector>

namespace pw::log {

enum class Level { Debug, Info, Warn, Error };

struct Line {
    Level level;
    std::string category;
    std::string text;
};

void write(Level level, std::string_view category, std::string_view text);

template <class... A>
void debug(std::string_view cat, fmt::format_string<A...> f, A&&... a) {
    write(Level::Debug, cat, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(std::string_view cat, fmt::format_string<A...> f, A&&... a) {
    write(Level::Info, cat, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(std::string_view cat, fmt::format_string<A...> f, A&&... a) {
    write(Level::Warn, cat, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(std::string_view cat, fmt::format_string<A...> f, A&&... a) {
    write(Level::Error, cat, fmt::format(f, std::forward<A>(a)...));
}

// The game's own debug texts, verbatim (category "game").
void game(std::string_view text);

// Lines kept in memory (the last `capacity()` of them), oldest first.
std::vector<Line> lines();
bool contains(std::string_view text);  // any kept line's text contains `text`
void clear();
std::size_t capacity();

// Lines below this level are neither printed nor kept. Default: Info (Debug with PAWPRINT_DEBUG=1).
void setLevel(Level level);
// Stop printing to stderr (lines are still kept); used by quiet runs and tests.
void setQuiet(bool quiet);

// Also writes every printed line to `file`, kept to a bounded size: when it passes `maxBytes` it
// becomes "<file>.1" (the one before that goes), so the log never takes more than twice that.
// False, with `error` set, when the file cannot be opened; the log goes on without it.
bool openFile(const std::string& file, std::size_t maxBytes, std::string* error = nullptr);
void closeFile();

const char* levelName(Level level);

}  // namespace pw::log
