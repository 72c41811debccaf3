/*
 * Builds each event as a JSON object with a UTC time, a name and a params object, and appends it
 * as one line to the log file. logEvent does this at once, opening and closing the file for the
 * event, and returns whether the write went through. Dependency checks wait in a queue instead,
 * which beginFrame empties by trying the same open that events use.
 */
#include "platform/sdk/analytics.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/core/log.h"
#include "platform/storage/paths.h"

namespace pw {

namespace {

// Indexed by the enumerator's value, so the order must match DependencyStatus:
// UnavailablePermission is 4 and takes the fifth name.
constexpr std::array<std::string_view, 8> kStatusNames{
    "Available", "UnavailableDisabled", "UnavailableInvalid", "UnavailableMissing", "UnavailablePermission",
    "UnavailableUpdating", "UnavailableUpdaterequired", "UnavailableOther"};

std::string utcNow() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 4 print as 2026-05.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    return buf;
}

// The log opened for appending; created 0600 like every file the game makes.
std::FILE* openForAppend(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "ab");
    // fdopen takes over the descriptor only when it succeeds; after a failure it must be closed
    // here or it leaks.
    if (!f) ::close(fd);
    return f;
}

bool append(nlohmann::json line) {
    static bool warned = false;
    std::filesystem::path file = Analytics::logFile();
    // Invalid UTF-8 in a name is replaced rather than losing the event (or the line).
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // One write per line in append mode: lines of two writers never interleave.
    std::FILE* f = file.empty() ? nullptr : openForAppend(file);
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fwrite may only fill the buffer, so a full disk can first show up in fclose. It stands
    // before the && so that the file is closed even after a short write.
    if (f) ok = (std::fclose(f) == 0) && ok;
    // Warns once per process, so a log that stays unwritable does not flood the output; callers
    // still get false each time.
    if (!ok && !warned) {
        warned = true;
        log::warn("analytics", "cannot write events to {}", file.string());
    }
    return ok;
}

nlohmann::json event(std::string_view name) {
    nlohmann::json j;
    j["time"] = utcNow();
    j["event"] = std::string(name);
    j["params"] = nlohmann::json::object();
    return j;
}

}  // namespace

std::string_view dependencyStatusName(DependencyStatus s) {
    auto i = std::size_t(s);
    return i < kStatusNames.size() ? kStatusNames[i] : "UnavailableOther";
}

Analytics& Analytics::get() { return Engine::current().service<Analytics>(); }

std::filesystem::path Analytics::logFile() {
    DataDir::path();  // created on first use
    return DataDir::file(kLogFileName);
}

void Analytics::checkDependencies(std::function<void(DependencyStatus)> done) {
    m_pendingChecks.push_back(std::move(done));
}

void Analytics::beginFrame(float) {
    if (m_pendingChecks.empty()) return;
    // Taking the queue out first lets a callback ask for another check, which then waits for the
    // next frame. One open answers all the checks taken.
    auto checks = std::move(m_pendingChecks);
    m_pendingChecks.clear();
    std::filesystem::path file = logFile();
    DependencyStatus s = DependencyStatus::UnavailableOther;
    if (!file.empty()) {
        errno = 0;
        std::FILE* f = openForAppend(file);
        if (f) {
            std::fclose(f);
            s = DependencyStatus::Available;
        } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
            s = DependencyStatus::UnavailablePermission;
        }
    }
    // Stored before the callbacks run, so dependencyStatus() already agrees with the value they
    // receive.
    m_status = s;
    for (auto& c : checks)
        if (c) c(s);
}

bool Analytics::logEvent(std::string_view name) { return append(event(name)); }

bool Analytics::logEvent(std::string_view name, std::string_view parameter, std::string_view value) {
    auto j = event(name);
    j["params"][std::string(parameter)] = std::string(value);
    return append(std::move(j));
}

bool Analytics::logEvent(std::string_view name, std::string_view parameter, int value) {
    auto j = event(name);
    // Stored as a JSON number: 3 is written as 3, where the text overload writes "3".
    j["params"][std::string(parameter)] = value;
    return append(std::move(j));
}

}  // namespace pw
