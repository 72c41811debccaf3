// Helpers of the crash tests: children that are killed at a named save step (or at a moment the
// test picks), and the checks a restart makes on what they left behind.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_data_dir.h"

extern char** environ;

namespace pw::test {

// How many times more kills a run makes than the default: $PAWPRINT_KILL_SCALE (1 to 1000).
inline int killScale() {
    const char* s = std::getenv("PAWPRINT_KILL_SCALE");
    const long v = s ? std::strtol(s, nullptr, 10) : 1;
    return v < 1 ? 1 : v > 1000 ? 1000 : int(v);
}

// A fresh, empty folder inside the test's data directory.
inline std::filesystem::path freshDir(const std::string& name) {
    static int made = 0;
    std::filesystem::path d = dataDir() / (name + "-" + std::to_string(++made));
    std::filesystem::create_directories(d);
    return d;
}

struct ChildEnd {
    bool killed = false;             // died of SIGKILL
    int exitCode = -1;               // when it exited instead
    std::vector<std::int64_t> acks;  // what it reported done before it died
};

// Runs `work` in a forked child with $PAWPRINT_CRASH_AT set to `point`. The child reports each
// change the game acknowledged with `ack(value)`; the pipe keeps what was written before the kill.
inline ChildEnd runKilledAt(const std::string& point,
                            const std::function<void(const std::function<void(std::int64_t)>&)>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("PAWPRINT_CRASH_AT", point.c_str(), 1);
        const int out = fds[1];
        work([out](std::int64_t v) {
            if (::write(out, &v, sizeof v) != sizeof v) ::_exit(3);
        });
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildEnd end;
    std::int64_t v = 0;
    while (::read(fds[0], &v, sizeof v) == sizeof v) end.acks.push_back(v);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    return end;
}

// Starts the game with `args` (output discarded), $PAWPRINT_CRASH_AT set to `point` when given.
inline pid_t startGame(const std::vector<std::string>& args, const std::string& point) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (point.empty()) ::unsetenv("PAWPRINT_CRASH_AT");
        else ::setenv("PAWPRINT_CRASH_AT", point.c_str(), 1);
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null) {
            ::dup2(::fileno(null), 1);
            ::dup2(::fileno(null), 2);
        }
        std::vector<char*> argv;
        std::string exe = PAWPRINT_EXE_PATH;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execve(exe.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    return pid;
}

struct GameEnd {
    bool killed = false;
    int exitCode = -1;
};

// Waits for the game; `killAfter` (when positive) kills it with SIGKILL after that long.
inline GameEnd waitGame(pid_t pid, std::chrono::microseconds killAfter = std::chrono::microseconds(0)) {
    int status = 0;
    bool reaped = false;
    if (killAfter.count() > 0) {
        const auto until = std::chrono::steady_clock::now() + killAfter;
        while (!reaped && std::chrono::steady_clock::now() < until) {
            reaped = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!reaped) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!reaped) ::kill(pid, SIGKILL);
    }
    if (!reaped) ::waitpid(pid, &status, 0);
    GameEnd end;
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    return end;
}

// SQLite's verdict on a store file ("ok" when sound); a missing file is "missing".
inline std::string integrityOf(const std::filesystem::path& db) {
    if (!std::filesystem::exists(db)) return "missing";
    sqlite3* h = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            verdict = t ? reinterpret_cast<const char*>(t) : "";
        } else {
            verdict = sqlite3_errmsg(h);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return verdict;
}

// Names of files in `dir` that a store set aside as damaged.
inline std::vector<std::string> setAsideFiles(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".damaged-") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

}  // namespace pw::test
