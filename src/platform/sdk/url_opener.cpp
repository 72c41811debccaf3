/*
 * Checks a web address, starts an opener program on it as a child process and collects that
 * child's exit on a detached thread. The address is checked before a process is started, so a
 * refused one changes neither the count of running openers nor the last exit status. Both values
 * sit behind one mutex; the collecting thread updates them and wakes whoever waits for the count
 * to reach zero.
 */
#include "platform/sdk/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/core/log.h"

extern char** environ;

namespace pw {

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
int g_running = 0;
int g_lastExit = -1;

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower((unsigned char)s[i]) != prefix[i]) return false;
    return true;
}

}  // namespace

bool UrlOpener::isAllowed(std::string_view url, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.empty()) return refuse("the address is empty");
    if (url.size() > 4096) return refuse("the address is too long");
    for (char c : url)
        if ((unsigned char)c < 0x20 || c == 0x7f) return refuse("the address contains control characters");
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://")) rest = 8;
    else if (startsWithNoCase(url, "http://")) rest = 7;
    else return refuse("only http and https addresses are opened");
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#' || url[rest] == ' ')
        return refuse("the address has no host");
    return true;
}

UrlOpenResult UrlOpener::open(std::string_view url) {
    UrlOpenResult r;
    std::string why;
    if (!isAllowed(url, &why)) {
        r.status = UrlOpenStatus::Refused;
        r.reason = why;
        log::warn("url", "not opening an address: {}", why);
        return r;
    }
    const char* env = std::getenv(kOpenerEnv);
    std::string program = env && *env ? env : "xdg-open";
    std::string arg(url);
    // The address is one argument of the opener; no shell sees it.
    char* argv[] = {program.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener reads end-of-file from its standard input instead of sharing this process's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        r.status = UrlOpenStatus::Failed;
        r.reason = "cannot start " + program + ": " + std::strerror(rc);
        log::warn("url", "{}", r.reason);
        return r;
    }
    {
        // Counted before the collecting thread exists, so its decrement cannot come first and a
        // wait begun after open() returns includes this opener.
        std::lock_guard lock(g_mutex);
        ++g_running;
    }
    // Collect the opener's exit in the background, so no finished process lingers.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(g_mutex);
        --g_running;
        // An exit with code 3 is kept as 3; a death by signal 9 becomes 128 + 9 = 137, as shells
        // report it.
        g_lastExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        g_changed.notify_all();
    }).detach();
    r.status = UrlOpenStatus::Opened;
    r.pid = int(pid);
    log::info("url", "opening {} with {}", std::string(url), program);
    return r;
}

bool UrlOpener::waitForOpeners(double timeoutSeconds) {
    std::unique_lock lock(g_mutex);
    return g_changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [] { return g_running == 0; });
}

int UrlOpener::lastExitStatus() {
    std::lock_guard lock(g_mutex);
    return g_lastExit;
}

}  // namespace pw
