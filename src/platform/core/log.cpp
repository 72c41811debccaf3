/*
 * Filters log lines by level, keeps the recent ones in memory and passes them through spdlog to
 * stderr and, while one is open, to a size-bounded file. Functions that touch the shared State
 * lock its mutex for their whole body, so lines have the same order in memory and in the outputs.
 * That mutex is not recursive: code that runs while it is held, such as the file sink, must not
 * log through write().
 */
#include "platform/core/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace pw::log {
namespace {

constexpr std::size_t kCapacity = 20000;

struct State {
    std::mutex mutex;  // settings and asset threads may log too
    std::deque<Line> kept;
    // Only the variable's presence counts, so PAWPRINT_DEBUG=0 gives Debug too. It is read once,
    // when the State is built.
    Level level = std::getenv("PAWPRINT_DEBUG") ? Level::Debug : Level::Info;
    bool quiet = false;
    std::shared_ptr<spdlog::logger> out;
    std::shared_ptr<spdlog::logger> file;  // the bounded log file, when one is open
    State() {
        out = spdlog::stderr_color_mt("pawprint");
        out->set_pattern("[%l] %v");
        // spdlog's default level would drop debug lines; with trace, State::level is the one
        // filter.
        out->set_level(spdlog::level::trace);
    }
};

// Built on the first call, which C++ makes thread-safe, so static initializers can log too. A
// single State also means "pawprint" is registered once; spdlog throws on a duplicate name.
State& state() {
    static State s;
    return s;
}

// The log file: created 0600 like every file of the game; past `max` bytes it is renamed to
// "<file>.1" (replacing the older one) and a new one is started.
class BoundedFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    BoundedFileSink(std::string file, std::size_t max) : m_file(std::move(file)), m_max(max) {
        if (!reopen()) throw std::runtime_error("cannot open " + m_file);
    }
    ~BoundedFileSink() override {
        if (m_fd >= 0) ::close(m_fd);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t buf;
        formatter_->format(msg, buf);
        // With max 1000, m_size 950 and an 80-byte line, 1030 > 1000 starts a new file, which then
        // holds 80 bytes. The m_size > 0 test lets a line longer than the bound go whole into an
        // empty file.
        if (m_size + buf.size() > m_max && m_size > 0) {
            ::close(m_fd);
            m_fd = -1;
            std::rename(m_file.c_str(), (m_file + ".1").c_str());
            if (!reopen()) return;
        }
        if (m_fd < 0) return;
        const char* p = buf.data();
        std::size_t left = buf.size();
        // write() may take only part of the buffer, so the loop continues from there. On an error
        // the rest of the line is dropped, and m_size counts just the bytes written.
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n <= 0) break;
            p += n;
            left -= std::size_t(n);
            m_size += std::size_t(n);
        }
    }
    void flush_() override {}

private:
    bool reopen() {
        m_fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd < 0) return false;
        // An existing file is appended to, so its present length must count towards the bound.
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        m_size = end > 0 ? std::size_t(end) : 0;
        return true;
    }
    std::string m_file;
    std::size_t m_max;
    int m_fd = -1;
    std::size_t m_size = 0;
};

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
    // Relies on Level's enumerators running from least to most severe.
    if (level < s.level) return;
    s.kept.push_back(Line{level, std::string(category), std::string(text)});
    if (s.kept.size() > kCapacity) s.kept.pop_front();
    // Quiet silences stderr alone; memory and the file still get the line.
    if (!s.quiet) s.out->log(toSpd(level), "{}: {}", category, text);
    if (s.file) s.file->log(toSpd(level), "{}: {}", category, text);
}

bool openFile(const std::string& file, std::size_t maxBytes, std::string* error) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    try {
        auto sink = std::make_shared<BoundedFileSink>(file, maxBytes);
        // Constructed directly, not registered with spdlog, so each openFile can use the same name
        // again.
        s.file = std::make_shared<spdlog::logger>("pawprint-file", sink);
        s.file->set_pattern("%Y-%m-%dT%H:%M:%S.%e [%l] %v");
        s.file->set_level(spdlog::level::trace);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        // A failed open also ends logging to a file that was open before.
        s.file.reset();
        return false;
    }
}

void closeFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.file.reset();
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
    // The category is not searched. An empty text matches as soon as one line is kept.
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
