// UpdateManager: asks the update service once per run (from the loader scene) whether a newer
// version is published, and if so starts the immediate update flow (asset-pack deletion not
// allowed). An update already in progress, an undetermined answer or no manifest count as not
// available; a failed request prints "Error appUpdateInfoResult" and the game goes on.
#pragma once
#include <memory>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/reflect_json.h"  // the describe below is defined in the class
#include "platform/core/routine.h"
#include "platform/sdk/update_service.h"

class UpdateManager : public pw::Component {
public:
    static inline UpdateManager* ins = nullptr;
    pw::UpdateService* appUpdateManager = nullptr;

    static void describe(pw::Describe<UpdateManager>&) {}
    void awake() override;
    void start() override;
    void onDestroy() override;

    // The last update request started (empty when none was), for the front end and tests.
    const std::shared_ptr<pw::AppUpdateRequestOperation>& updateRequest() const { return m_request; }
    const pw::AppUpdateOptions& updateOptions() const { return m_options; }

private:
    pw::Routine CheckForUpdate();
    pw::Routine StartImmediateUpdate(pw::AppUpdateInfo info, pw::AppUpdateOptions options);
    bool m_duplicate = false;
    std::shared_ptr<pw::AppUpdateRequestOperation> m_request;
    pw::AppUpdateOptions m_options;
};
