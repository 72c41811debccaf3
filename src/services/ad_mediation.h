// AdMediation: the game's one contact with the ad network. It initialises the network once per
// run, keeps an interstitial, a rewarded video and a rewarded interstitial loaded (reloading after
// every show, retrying failed loads after 2, 4, 8, 16, 32 then 64 s of real time, so the retry
// also runs while the game is paused at time scale 0), and creates the banner and the medium
// rectangle.
//
// Rewarded videos: a screen asks with ShowRewardedAd(requester); when the video grants its reward
// onRewardedVideoAdCompletedEvent is raised once with that requester, and each subscriber acts
// only when the requester is its own. A requester removed before the reward gets nothing.
//
// The SDK key is the setting "ads.sdkKey" (read by the network; never logged); the unit ids come
// from the settings "ads.interstitialAdUnitId", "ads.rewardedAdUnitId",
// "ads.rewardedInterstitialAdUnitId", "ads.bannerAdUnitId" and "ads.mrecAdUnitId" when set, else
// from the scene's fields. A unit that is not 16 lowercase hexadecimal digits is neither loaded nor
// created (one log line).
//
// The first manager of the run lives on (keep-alive) and is `ins`; a later one does nothing.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/callbacks.h"

class AdMediation : public pw::Component {
public:
    static inline AdMediation* ins = nullptr;
    // Raised once per granted rewarded video with the component that asked for it.
    static inline pw::Callbacks<pw::Component*> onRewardedVideoAdCompletedEvent;

    static constexpr const char* kInterstitialSetting = "ads.interstitialAdUnitId";
    static constexpr const char* kRewardedSetting = "ads.rewardedAdUnitId";
    static constexpr const char* kRewardedInterstitialSetting = "ads.rewardedInterstitialAdUnitId";
    static constexpr const char* kBannerSetting = "ads.bannerAdUnitId";
    static constexpr const char* kMRecSetting = "ads.mrecAdUnitId";

    std::string InterstitialAdUnitId;
    std::string RewardedAdUnitId;
    std::string RewardedInterstitialAdUnitId = "rewarded-interstitial-unit";
    std::string BannerAdUnitId;
    std::string MRecAdUnitId = "mrec-unit";

    bool isBannerShowing = false;
    bool isMRecShowing = false;
    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;
    int rewardedInterstitialRetryAttempt = 0;

    static void describe(pw::Describe<AdMediation>& d);
    void awake() override;
    void start() override;
    void onDestroy() override;

    void ShowInterstitial();
    // Shows a rewarded video for `requester`; "Ad not ready" and nothing else without one.
    void ShowRewardedAd(pw::Component& requester);
    void ShowBanner();
    void HideBanner();
    void ShowRewardedInterstitialAd();
    void ToggleMRecVisibility();
    void LoadInterstitial();
    void LoadRewardedAd();
    void LoadRewardedInterstitialAd();

    bool duplicate() const { return m_duplicate; }
    // The component whose rewarded video is showing (empty when none or when it is gone).
    pw::Component* rewardedRequester() const { return m_requester.get(); }
    // SDK key form: 86 letters, digits, "_" or "-".
    static bool validSdkKey(std::string_view key);

private:
    enum Loaded { kInterstitial, kRewarded, kRewardedInterstitial, kLoadedCount };
    struct FormatText;
    static const FormatText& text(Loaded f);
    std::string& unitOf(Loaded f);
    int& attemptsOf(Loaded f);
    void load(Loaded f);
    void onInitialized(const pw::SdkConfiguration& c);
    void setUpFullscreen(Loaded f);
    void setUpView(pw::AdFormat f);
    void loadFailed(Loaded f, const pw::AdError& e);
    pw::Routine retryAfter(Loaded f, double seconds);
    void dropCallbacks();

    bool m_duplicate = false;
    bool m_started = false;
    pw::Ref<pw::Component> m_requester;
    bool m_requesterPending = false;
    // Removes the callbacks this manager added to the network, when it goes.
    std::vector<std::function<void()>> m_removers;
};
