/*
 * Turns game moments into named analytics events, some with one parameter, and logs a warning when
 * the service reports that an event was not written. awake either claims the static ins or marks
 * the component as a duplicate. start then runs the dependency check, whose answer is stored and,
 * if the service is available, followed by the first event. The Log methods do not consult that
 * status; they hand their event to the service whenever they are called.
 */
#include "services/analytics_events.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

using pw::Analytics;

void AnalyticsEvents::describe(pw::Describe<AnalyticsEvents>& d) {
    using A = AnalyticsEvents;
    d.op("LogGameStart", &A::LogGameStart);
    d.op("LogSceneStart", &A::LogSceneStart);
    d.op("LogLevelWrongAnswer", &A::LogLevelWrongAnswer);
    d.op("LogAdRewardPrompt", &A::LogAdRewardPrompt);
    d.op("notification", &A::notification);
    d.op("LogNotificationClick", &A::LogNotificationClick);
    d.op("LogRewardedAdImpression", &A::LogRewardedAdImpression);
    d.op("LogTryPurchase", &A::LogTryPurchase);
    d.op("LoginterstAdImpression", &A::LoginterstAdImpression);
    d.op("LogLevelSuccess", &A::LogLevelSuccess);
    d.op("LogLevelFail", &A::LogLevelFail);
    d.op("LogGameComplete", &A::LogGameComplete);
    d.op("next", &A::next);
    d.op("SetScreenName", &A::SetScreenName);
}

void AnalyticsEvents::awake() {
    if (ins && ins != this) {
        // start tests this flag, so a duplicate that is started before its removal takes effect
        // runs no check and sends no second "game_start".
        m_duplicate = true;
        pw::log::info("analytics", "AnalyticsEvents: a logger already exists; this one is removed");
        pw::destroy(this);
        return;
    }
    ins = this;
    pw::dontDestroyOnLoad(&object());
}

void AnalyticsEvents::start() {
    if (m_duplicate) return;
    // The callback holds a Ref instead of the bare pointer, so when the answer arrives it can test
    // whether the component still exists.
    pw::Ref<AnalyticsEvents> self(this);
    Analytics::get().checkDependencies([self](pw::DependencyStatus status) {
        if (!self) return;
        self->dependencyStatus = status;
        if (status != pw::DependencyStatus::Available) {
            pw::log::error("analytics", "AnalyticsEvents: could not resolve the analytics dependencies: {}",
                           pw::dependencyStatusName(status));
            return;
        }
        pw::log::info("analytics", "AnalyticsEvents: analytics dependencies: {}", pw::dependencyStatusName(status));
        self->LogGameStart();
    });
}

void AnalyticsEvents::onDestroy() {
    // Only the owner clears ins; a duplicate being destroyed must leave the first logger
    // registered.
    if (ins == this) ins = nullptr;
}

// Each Log method passes the service's result through here. A failed write ends as a log line: it
// is not retried and the caller is not told.
void AnalyticsEvents::sent(bool ok, std::string_view event) {
    if (!ok) pw::log::warn("analytics", "AnalyticsEvents: event {} was not written", event);
}

void AnalyticsEvents::LogGameStart() { sent(Analytics::logEvent("game_start"), "game_start"); }

void AnalyticsEvents::LogSceneStart(std::string SceneName) {
    // The scene name becomes part of the event name with no separator, so "Menu" gives
    // "Scene_startMenu" and each scene counts as an event of its own.
    const std::string name = "Scene_start" + SceneName;
    sent(Analytics::logEvent(name), name);
}

void AnalyticsEvents::LogLevelWrongAnswer(std::string levelName) {
    sent(Analytics::logEvent("level_wrong_answer", Analytics::kParameterLevelName, levelName), "level_wrong_answer");
}

void AnalyticsEvents::LogAdRewardPrompt(std::string adUnitId) {
    sent(Analytics::logEvent("ad_reward_prompt", "ad_unit_id", adUnitId), "ad_reward_prompt");
}

void AnalyticsEvents::notification(int day) {
    sent(Analytics::logEvent("daily_notification", "day_reward", day), "daily_notification");
}

void AnalyticsEvents::LogNotificationClick(std::string data) {
    sent(Analytics::logEvent("notification_click", "notification_click", data), "notification_click");
}

void AnalyticsEvents::LogRewardedAdImpression(std::string placeholder_Name) {
    sent(Analytics::logEvent("RewardedAd_impression", "Placeholder_name", placeholder_Name), "RewardedAd_impression");
}

void AnalyticsEvents::LogTryPurchase(std::string data) {
    sent(Analytics::logEvent("click_item", "click_item", data), "click_item");
}

void AnalyticsEvents::LoginterstAdImpression(std::string placeHoldername) {
    sent(Analytics::logEvent("InterstitialAd", "Placeholder_name", placeHoldername), "InterstitialAd");
}

void AnalyticsEvents::LogLevelSuccess(std::string levelName) {
    // The level is joined to the name in the same way: "3" is logged as "level_Complete3". A total
    // over the levels therefore means adding up several events, unlike "level_wrong_answer", which
    // carries the level as a parameter.
    const std::string name = "level_Complete" + levelName;
    sent(Analytics::logEvent(name), name);
}

void AnalyticsEvents::LogLevelFail(std::string levelName) {
    const std::string name = "level_fail" + levelName;
    sent(Analytics::logEvent(name), name);
}

void AnalyticsEvents::LogGameComplete(int numberOfCorrectAnswers) {
    sent(Analytics::logEvent("game_complete", "number_of_correct_answers", numberOfCorrectAnswers), "game_complete");
}

void AnalyticsEvents::next() { pw::engine().loadScene(1); }

void AnalyticsEvents::SetScreenName(std::string) {}

PW_COMPONENT(AnalyticsEvents)
