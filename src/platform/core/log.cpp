#include "platform/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <deque>
#include <mutex>

namespace pw::log {
namespace {

constexpr std::size_t kCapacity = 20000;

struct State {
    std::mutex mutex;  // settings and asset threads may log too
    std::deque<Line> kept;
    Level level = std::getenv("PAWPRINT_DEBUG") ? Level::Debug : Level::Info;
    bool quiet = false;
    std::shared_ptr<spdlog::logger> out;
    State() {
        out = spdlog::stderr_color_mt("pawprint");
        out->set_pattern("[%l] %v");
        out->set_level(spdlog::level::trace);
    }
};

State& state() {
    static State s;
    return s;
}

spdlog::level::level_enum toSpd(Level l) {
    switch (l) {
        case Level::Debug: return spdlog::level::debug;
        case Level::Info: return spdlog::level::info;
        case Level::Warn: return spdlog::level::warn;
        case Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

void write(Level level, std::string_view category, std::string_view text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (level < s.level) return;
    s.kept.push_back(Line{level, std::string(category), std::string(text)});
    if (s.kept.size() > kCapacity) s.kept.pop_front();
    if (!s.quiet) s.out->log(toSpd(level), "{}: {}", category, text);
}

void game(std::string_view text) { write(Level::Info, "game", text); }

std::vector<Line> lines() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return {s.kept.begin(), s.kept.end()};
}

bool contains(std::string_view text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (const Line& l : s.kept)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

void clear() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.kept.clear();
}

std::size_t capacity() { return kCapacity; }

void setLevel(Level level) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.level = level;
}

void setQuiet(bool quiet) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.quiet = quiet;
}

const char* levelName(Level level) {
    switch (level) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warn: return "warn";
        case Level::Error: return "error";
    }
    return "info";
}

}  // namespace pw::log
