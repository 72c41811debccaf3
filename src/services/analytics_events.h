// AnalyticsEvents: the game's event logger in front of the analytics service (analytics.jsonl in
// the data directory). Callers reach it through AnalyticsEvents::ins and skip the call when it does
// not exist. The first logger of the run lives on with its object (keep-alive) so events after the
// loader scene still arrive; a later one (another scene's) removes itself and does nothing.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/sdk/analytics.h"

class AnalyticsEvents : public pw::Component {
public:
    static inline AnalyticsEvents* ins = nullptr;

    // UnavailableOther until the dependency check has answered.
    pw::DependencyStatus dependencyStatus = pw::DependencyStatus::UnavailableOther;

    static void describe(pw::Describe<AnalyticsEvents>& d);
    void awake() override;
    void start() override;
    void onDestroy() override;

    void LogGameStart();                                  // "game_start"
    void LogSceneStart(std::string SceneName);            // "Scene_start" + SceneName
    void LogLevelWrongAnswer(std::string levelName);      // "level_wrong_answer", level name
    void LogAdRewardPrompt(std::string adUnitId);         // "ad_reward_prompt", "ad_unit_id"
    void notification(int day);                           // "daily_notification", "day_reward"
    void LogNotificationClick(std::string data);          // "notification_click"
    void LogRewardedAdImpression(std::string placeholder_Name);  // "RewardedAd_impression"
    void LogTryPurchase(std::string data);                // "click_item"
    void LoginterstAdImpression(std::string placeHoldername);    // "InterstitialAd"
    void LogLevelSuccess(std::string levelName);          // "level_Complete" + levelName
    void LogLevelFail(std::string levelName);             // "level_fail" + levelName
    void LogGameComplete(int numberOfCorrectAnswers);     // "game_complete"
    void next();                                          // loads the scene of build index 1
    void SetScreenName(std::string screenName);           // nothing

    bool duplicate() const { return m_duplicate; }

private:
    void sent(bool ok, std::string_view event);
    bool m_duplicate = false;
};
