// UpdateService: the store's in-app update check, answered from an optional local manifest,
// update.json in the data directory:
//   {"version": "0.2.0", "url": "https://example.org/pawprint/download", "notes": "..."}
// A listed version newer than this build's (PAWPRINT_VERSION) is an available update; no manifest
// means no update. A manifest that does not parse fails the request with the file and the reason
// (and a log line). Starting the immediate update opens the manifest's page with the desktop's
// opener. Answers arrive on the main thread at the start of the next frame, through the callback
// and the returned operation (which a routine can wait on: `co_await until([op] { return op->done; })`).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace pw {

enum class UpdateAvailability { Unknown, UpdateNotAvailable, UpdateAvailable, DeveloperTriggeredUpdateInProgress };
std::string_view updateAvailabilityName(UpdateAvailability a);

struct AppUpdateInfo {
    UpdateAvailability availability = UpdateAvailability::Unknown;
    std::string currentVersion;
    std::string availableVersion;
    std::string url;
    std::string notes;
};

struct AppUpdateOptions {
    bool immediate = true;
    bool allowAssetPackDeletion = false;
    static AppUpdateOptions immediateUpdate(bool allowAssetPackDeletion = false) { return {true, allowAssetPackDeletion}; }
};

struct AppUpdateInfoOperation {
    bool done = false;
    bool success = false;
    std::string error;
    AppUpdateInfo info;
};

struct AppUpdateRequestOperation {
    bool done = false;
    bool success = false;
    std::string error;
};

class UpdateService : public EngineService {
public:
    static constexpr const char* kManifestFileName = "update.json";
    static UpdateService& get();
    void beginFrame(float unscaledDt) override;

    std::shared_ptr<AppUpdateInfoOperation> requestInfo(std::function<void(const AppUpdateInfoOperation&)> done = {});
    std::shared_ptr<AppUpdateRequestOperation> startUpdate(const AppUpdateInfo& info, const AppUpdateOptions& options,
                                                           std::function<void(const AppUpdateRequestOperation&)> done = {});
    std::shared_ptr<AppUpdateRequestOperation> startImmediateUpdate(const AppUpdateInfo& info,
                                                                    std::function<void(const AppUpdateRequestOperation&)> done = {}) {
        return startUpdate(info, AppUpdateOptions::immediateUpdate(), std::move(done));
    }

    // Compares dotted version numbers ("0.10.1" > "0.9"): -1, 0 or 1; false for a malformed one.
    static bool compareVersions(std::string_view a, std::string_view b, int& result);
    // This build's version (PAWPRINT_VERSION unless a test sets another).
    std::string currentVersion = PAWPRINT_VERSION;

private:
    void answer(AppUpdateInfoOperation& op);
    std::vector<std::function<void()>> m_pending;
    bool m_inProgress = false;
};

}  // namespace pw
