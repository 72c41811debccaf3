// Analytics: the game's events, appended as JSON lines to analytics.jsonl in the data directory,
// one line per event, written at once:
//   {"time": "2026-05-01T10:00:00.000Z", "event": "click_item", "params": {"click_item": "Coin Dog 2"}}
// The dependency check reports whether events can be written (the data directory's log file can
// be opened for appending); its answer arrives on the main thread at the start of the next frame.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace pw {

enum class DependencyStatus {
    Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailablePermission,
    UnavailableUpdating, UnavailableUpdaterequired, UnavailableOther
};
std::string_view dependencyStatusName(DependencyStatus s);

class Analytics : public EngineService {
public:
    static constexpr const char* kLogFileName = "analytics.jsonl";
    // The standard parameter name of a level's name.
    static constexpr const char* kParameterLevelName = "level_name";

    static Analytics& get();
    void beginFrame(float unscaledDt) override;

    // Starts the check; `done` gets the status next frame.
    void checkDependencies(std::function<void(DependencyStatus)> done);
    // UnavailableOther until a check has completed.
    DependencyStatus dependencyStatus() const { return m_status; }

    static bool logEvent(std::string_view name);
    static bool logEvent(std::string_view name, std::string_view parameter, std::string_view value);
    static bool logEvent(std::string_view name, std::string_view parameter, int value);
    static std::filesystem::path logFile();

private:
    std::vector<std::function<void(DependencyStatus)>> m_pendingChecks;
    DependencyStatus m_status = DependencyStatus::UnavailableOther;
};

}  // namespace pw
