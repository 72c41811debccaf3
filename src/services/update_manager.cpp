/*
 * Runs the update check as two coroutines, one waiting for the other. awake settles which manager
 * is in charge, start launches CheckForUpdate, and an available update leads on to
 * StartImmediateUpdate. Both poll their operation once a frame, so the game keeps running
 * meanwhile.
 */
#include "services/update_manager.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

void UpdateManager::awake() {
    // One check per run: the first manager lives on with the loader's object, a later one idles.
    if (ins && ins != this) {
        m_duplicate = true;
        return;
    }
    ins = this;
    pw::dontDestroyOnLoad(&object());
}

void UpdateManager::onDestroy() {
    if (ins == this) ins = nullptr;
}

void UpdateManager::start() {
    if (m_duplicate) return;
    appUpdateManager = &pw::UpdateService::get();
    startRoutine(CheckForUpdate());
}

pw::Routine UpdateManager::CheckForUpdate() {
    std::shared_ptr<pw::AppUpdateInfoOperation> op = appUpdateManager->requestInfo();
    pw::log::game("appUpdateInfoResult");
    while (!op->done) co_await pw::nextFrame();
    if (!op->success) {
        pw::log::game("Error appUpdateInfoResult");
        co_return;
    }
    pw::AppUpdateOptions options = pw::AppUpdateOptions::immediateUpdate(false);
    if (op->info.availability == pw::UpdateAvailability::UpdateAvailable) {
        pw::log::game("Update Available");
        // Awaited, so CheckForUpdate ends only when the update request is done.
        co_await StartImmediateUpdate(op->info, options);
    } else {
        pw::log::game("Update Not Available");
    }
}

pw::Routine UpdateManager::StartImmediateUpdate(pw::AppUpdateInfo info, pw::AppUpdateOptions options) {
    m_options = options;
    m_request = appUpdateManager->startUpdate(info, options);
    // The local shared pointer keeps this request alive across the waits, even if m_request is
    // given another one.
    std::shared_ptr<pw::AppUpdateRequestOperation> request = m_request;
    while (!request->done) co_await pw::nextFrame();
}

PW_COMPONENT(UpdateManager)
