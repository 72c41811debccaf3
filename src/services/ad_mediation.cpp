/*
 * Drives the ad network for the whole run: it initialises it, subscribes to its events, keeps
 * full-screen ads loaded and shows ads on request. awake() settles which manager lives and which
 * unit ids it uses, start() initialises the network, and a successful answer leads to the set-up
 * of each format. From then on the network's events drive the work: a close or failed display
 * loads the next ad, a failed load schedules a retry. The rewarded format also remembers who
 * asked, so that its reward reaches that component. Subscriptions are undone through a list of
 * stored removers when the manager is destroyed.
 */
#include "services/ad_mediation.h"

#include <algorithm>
#include <cctype>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/storage/settings.h"
#include "platform/core/reflect_json.h"

using pw::AdError;
using pw::AdFormat;
using pw::AdInfo;
using pw::AdNetwork;

namespace {

// Adds a callback and returns the function that removes it. The returned function holds a
// reference to the event, so it must not be called once the event's owner is gone; dropCallbacks()
// checks for that.
template <class Event, class Fn>
std::function<void()> subscribe(Event& event, Fn fn) {
    const int id = event.add(std::move(fn));
    return [&event, id] { event.remove(id); };
}

std::string codeName(const AdError& e) { return std::string(pw::adErrorName(e.code)); }

}  // namespace

// The log lines of one loaded format.
struct AdMediation::FormatText {
    AdFormat format;
    const char* name;  // for the unit's log line
    const char* loaded;
    const char* loadFailed;
    const char* displayFailed;
    const char* displayed;  // null: not logged
    const char* clicked;
    const char* hidden;
    // When this is null, as for `displayed` and `clicked`, setUpFullscreen() does not subscribe to
    // the event at all.
    const char* reward;
    const char* revenue;
};

// The rows are indexed by the Loaded value, so they must stay in the enum's order; kLoadedCount is
// the table's size and not a valid argument.
const AdMediation::FormatText& AdMediation::text(Loaded f) {
    static const FormatText texts[kLoadedCount] = {
        {AdFormat::Interstitial, "interstitial", "Interstitial loaded",
         "Interstitial failed to load with error code: ", "Interstitial failed to display with error code: ",
         nullptr, nullptr, "Interstitial dismissed", nullptr, "Interstitial revenue paid"},
        {AdFormat::Rewarded, "rewarded", "Rewarded ad loaded", "Rewarded ad failed to load with error code: ",
         "Rewarded ad failed to display with error code: ", "Rewarded ad displayed", "Rewarded ad clicked",
         "Rewarded ad dismissed", "Rewarded ad received reward", "Rewarded ad revenue paid"},
        {AdFormat::RewardedInterstitial, "rewarded interstitial", "Rewarded interstitial ad loaded",
         "Rewarded interstitial ad failed to load with error code: ",
         "Rewarded interstitial ad failed to display with error code: ", "Rewarded interstitial ad displayed",
         "Rewarded interstitial ad clicked", "Rewarded interstitial ad dismissed",
         "Rewarded interstitial ad received reward", "Rewarded interstitial ad revenue paid"},
    };
    return texts[f];
}

// Registers the unit ids and the operations under their text names. ShowRewardedAd is not among
// them: it needs a requester, while the operations listed here take no argument.
void AdMediation::describe(pw::Describe<AdMediation>& d) {
    using A = AdMediation;
    d.field("InterstitialAdUnitId", &A::InterstitialAdUnitId);
    d.field("RewardedAdUnitId", &A::RewardedAdUnitId);
    d.field("RewardedInterstitialAdUnitId", &A::RewardedInterstitialAdUnitId);
    d.field("BannerAdUnitId", &A::BannerAdUnitId);
    d.field("MRecAdUnitId", &A::MRecAdUnitId);
    d.op("ShowInterstitial", &A::ShowInterstitial);
    d.op("ShowBanner", &A::ShowBanner);
    d.op("HideBanner", &A::HideBanner);
    d.op("ShowRewardedInterstitialAd", &A::ShowRewardedInterstitialAd);
    d.op("ToggleMRecVisibility", &A::ToggleMRecVisibility);
    d.op("LoadInterstitial", &A::LoadInterstitial);
    d.op("LoadRewardedAd", &A::LoadRewardedAd);
    d.op("LoadRewardedInterstitialAd", &A::LoadRewardedInterstitialAd);
}

// The cast to unsigned char matters because isalnum is undefined for negative char values. The
// length must match exactly, so a key with a trailing space is refused.
bool AdMediation::validSdkKey(std::string_view key) {
    return key.size() == 86 && std::all_of(key.begin(), key.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
           });
}

void AdMediation::awake() {
    if (ins && ins != this) {
        // A second manager (another scene's) would initialise the network again and register
        // every callback twice: it stays inert and goes.
        m_duplicate = true;
        pw::log::info("ads", "AdMediation: a manager already exists; this one is removed");
        pw::destroy(this);
        return;
    }
    ins = this;
    pw::dontDestroyOnLoad(&object());
    // The scene's value is passed as the fallback. This happens before start(), because set-up
    // later tests these ids and the view callbacks keep a copy of theirs.
    InterstitialAdUnitId = pw::Settings::getString(kInterstitialSetting, InterstitialAdUnitId);
    RewardedAdUnitId = pw::Settings::getString(kRewardedSetting, RewardedAdUnitId);
    RewardedInterstitialAdUnitId = pw::Settings::getString(kRewardedInterstitialSetting, RewardedInterstitialAdUnitId);
    BannerAdUnitId = pw::Settings::getString(kBannerSetting, BannerAdUnitId);
    MRecAdUnitId = pw::Settings::getString(kMRecSetting, MRecAdUnitId);
}

void AdMediation::start() {
    // A duplicate may still reach start() after asking to be destroyed, and must not touch the
    // network.
    if (m_duplicate || m_started) return;
    m_started = true;
    AdNetwork& ads = AdNetwork::get();
    // Without a well-formed key the network is not initialised and nothing is subscribed, so no
    // set-up follows.
    if (!validSdkKey(pw::Settings::getString(AdNetwork::kSdkKeySetting))) {
        pw::log::warn("ads", "AdMediation: the setting {} is missing or not an SDK key; ads stay off",
                      AdNetwork::kSdkKeySetting);
        return;
    }
    // The callbacks hold a Ref and test it before use, so an event that arrives after this
    // component is gone does nothing.
    pw::Ref<AdMediation> self(this);
    m_removers.push_back(subscribe(ads.onSdkInitialized, [self](const pw::SdkConfiguration& c) {
        if (self) self->onInitialized(c);
    }));
    // Initialising comes after the subscription, so an answer given during this very call is still
    // received.
    ads.initialize();
}

void AdMediation::onDestroy() {
    dropCallbacks();
    // A duplicate being destroyed must leave the living manager's pointer alone.
    if (ins == this) ins = nullptr;
}

void AdMediation::dropCallbacks() {
    // The removers refer to events inside the network service. If the engine or the service has
    // already gone, they are discarded without being called.
    if (pw::Engine::exists() && pw::engine().findService<AdNetwork>())
        for (auto& remove : m_removers) remove();
    m_removers.clear();
}

void AdMediation::onInitialized(const pw::SdkConfiguration& c) {
    if (!c.isSuccessfullyInitialized) {
        pw::log::warn("ads", "AdMediation: the ad network did not initialise: {}", c.error);
        return;
    }
    pw::log::info("ads", "AdMediation: ad network initialised");
    // Each format checks its own unit, so one that is not set does not hold back the others.
    setUpFullscreen(kInterstitial);
    setUpFullscreen(kRewarded);
    setUpFullscreen(kRewardedInterstitial);
    setUpView(AdFormat::Banner);
    setUpView(AdFormat::MRec);
}

// Returns a reference to the field itself, so callers see its current value at each call. The
// default branch stands for the rewarded interstitial.
std::string& AdMediation::unitOf(Loaded f) {
    switch (f) {
        case kInterstitial: return InterstitialAdUnitId;
        case kRewarded: return RewardedAdUnitId;
        default: return RewardedInterstitialAdUnitId;
    }
}

int& AdMediation::attemptsOf(Loaded f) {
    switch (f) {
        case kInterstitial: return interstitialRetryAttempt;
        case kRewarded: return rewardedRetryAttempt;
        default: return rewardedInterstitialRetryAttempt;
    }
}

// Subscribes one format's callbacks and then starts its first load. After that the cycle runs
// itself: close or failed display calls load(), and a failed load goes through loadFailed() and
// retryAfter() back to load().
void AdMediation::setUpFullscreen(Loaded f) {
    const FormatText& t = text(f);
    if (!AdNetwork::validAdUnit(unitOf(f))) {
        pw::log::warn("ads", "AdMediation: the {} ad unit is not set to a unit id; it is not loaded", t.name);
        return;
    }
    pw::FullscreenAdEvents& ev = AdNetwork::get().events(t.format);
    pw::Ref<AdMediation> self(this);
    // Only this manager's unit: the network may carry other requesters' units too.
    auto ours = [self, f](const std::string& id) { return self && id == self->unitOf(f); };
    m_removers.push_back(subscribe(ev.onLoaded, [self, ours, f](const std::string& id, const AdInfo&) {
        if (!ours(id)) return;
        pw::log::game("Loaded");
        pw::log::game(text(f).loaded);
        // A success ends the run of failures, so the next failure waits 2 s again.
        self->attemptsOf(f) = 0;
    }));
    m_removers.push_back(subscribe(ev.onLoadFailed, [self, ours, f](const std::string& id, const AdError& e) {
        if (ours(id)) self->loadFailed(f, e);
    }));
    m_removers.push_back(
        subscribe(ev.onDisplayFailed, [self, ours, f](const std::string& id, const AdError& e, const AdInfo&) {
            if (!ours(id)) return;
            pw::log::game(text(f).displayFailed + codeName(e));
            // The comma joins both resets under the one `if`. The video was not shown, so its
            // request ends here, and a later reward event cannot be credited to it.
            if (f == kRewarded) self->m_requester.reset(), self->m_requesterPending = false;
            self->load(f);
        }));
    m_removers.push_back(subscribe(ev.onHidden, [self, ours, f](const std::string& id, const AdInfo&) {
        if (!ours(id)) return;
        pw::log::game(text(f).hidden);
        // Closing ends the request whether or not a reward came. Other formats leave the requester
        // alone, since it belongs to the rewarded video.
        if (f == kRewarded) self->m_requester.reset(), self->m_requesterPending = false;
        self->load(f);
    }));
    m_removers.push_back(subscribe(ev.onRevenuePaid, [ours, f](const std::string& id, const AdInfo&) {
        if (ours(id)) pw::log::game(text(f).revenue);
    }));
    if (t.displayed)
        m_removers.push_back(subscribe(ev.onDisplayed, [ours, f](const std::string& id, const AdInfo&) {
            if (ours(id)) pw::log::game(text(f).displayed);
        }));
    if (t.clicked)
        m_removers.push_back(subscribe(ev.onClicked, [ours, f](const std::string& id, const AdInfo&) {
            if (ours(id)) pw::log::game(text(f).clicked);
        }));
    if (t.reward)
        m_removers.push_back(subscribe(
            ev.onRewardReceived, [self, ours, f](const std::string& id, const pw::AdReward&, const AdInfo&) {
                if (!ours(id)) return;
                if (f == kRewarded) {
                    // Once per video, to the one that asked for it, if it is still there.
                    pw::Component* requester = self->m_requester.get();
                    // The Ref is empty both when nobody asked and when the requester was
                    // destroyed; this flag tells the two apart. Both are copied and cleared before
                    // the event is raised, so a second reward event finds nothing pending and a
                    // subscriber that asks for another video at once does not have its request
                    // wiped.
                    const bool pending = self->m_requesterPending;
                    self->m_requester.reset();
                    self->m_requesterPending = false;
                    if (pending && requester) onRewardedVideoAdCompletedEvent(requester);
                    else if (pending) pw::log::info("ads", "AdMediation: the rewarded video's requester is gone; no reward");
                }
                pw::log::game(text(f).reward);
            }));
    // Loading starts after all subscriptions, so its result cannot arrive before the callbacks
    // that handle it.
    load(f);
}

// Sets up the banner or the medium rectangle: callbacks first, then the view. A failed load is
// only logged, with no retry started here, unlike the full-screen formats. Creating the view does
// not set its showing flag; ShowBanner() and ToggleMRecVisibility() do that.
void AdMediation::setUpView(AdFormat f) {
    const bool banner = f == AdFormat::Banner;
    const std::string unit = banner ? BannerAdUnitId : MRecAdUnitId;
    const char* label = banner ? "Banner ad" : "MRec ad";
    if (!AdNetwork::validAdUnit(unit)) {
        pw::log::warn("ads", "AdMediation: the {} unit is not set to a unit id; it is not created",
                      banner ? "banner" : "medium rectangle");
        return;
    }
    AdNetwork& ads = AdNetwork::get();
    pw::AdViewEvents& ev = ads.viewEvents(f);
    const std::string name = label;
    // Captures the unit by value, because the callbacks outlive this function.
    auto ours = [unit](const std::string& id) { return id == unit; };
    m_removers.push_back(subscribe(ev.onLoaded, [ours, name](const std::string& id, const AdInfo&) {
        if (ours(id)) pw::log::game(name + " loaded");
    }));
    m_removers.push_back(subscribe(ev.onLoadFailed, [ours, name](const std::string& id, const AdError& e) {
        if (ours(id)) pw::log::game(name + " failed to load with error code: " + codeName(e));
    }));
    m_removers.push_back(subscribe(ev.onClicked, [ours, name](const std::string& id, const AdInfo&) {
        if (ours(id)) pw::log::game(name + " clicked");
    }));
    m_removers.push_back(subscribe(ev.onRevenuePaid, [ours, name](const std::string& id, const AdInfo&) {
        if (ours(id)) pw::log::game(name + " revenue paid");
    }));
    if (banner) {
        ads.createBanner(unit, pw::AdViewPosition::BottomLeft);
        ads.setBannerExtraParameter(unit, "adaptive_banner", "false");
    } else {
        ads.createMRec(unit, pw::AdViewPosition::BottomCenter);
    }
}

void AdMediation::load(Loaded f) {
    // Checked again here because the public Load operations can be called without
    // setUpFullscreen() having accepted the unit.
    if (!AdNetwork::validAdUnit(unitOf(f))) return;
    pw::log::game("Loading...");
    AdNetwork::get().load(text(f).format, unitOf(f));
}

void AdMediation::LoadInterstitial() { load(kInterstitial); }
void AdMediation::LoadRewardedAd() { load(kRewarded); }
void AdMediation::LoadRewardedInterstitialAd() { load(kRewardedInterstitial); }

void AdMediation::loadFailed(Loaded f, const AdError& e) {
    // A reference, so the increment is stored in the format's own counter and lasts until the next
    // successful load.
    int& attempts = attemptsOf(f);
    attempts += 1;
    // The count is raised before the shift, so the first failure gives 1 << 1 = 2 s. The cap keeps
    // the shift in range however long failures go on: the ninth gives 1 << 6 = 64 s.
    const int delay = 1 << std::min(6, attempts);
    pw::log::game("Load failed: " + codeName(e) + "\nRetrying in " + std::to_string(delay) + "s...");
    pw::log::game(text(f).loadFailed + codeName(e));
    startRoutine(retryAfter(f, delay));
}

// Real time: a pause at time scale 0 (the revive offer) must not stop the retry.
pw::Routine AdMediation::retryAfter(Loaded f, double seconds) {
    co_await pw::waitRealtime(seconds);
    // Another failure comes back through the load-failed event, which starts a new routine with
    // the next delay.
    load(f);
}

// When nothing is ready this logs and returns without asking for a load; loading is left to the
// event callbacks and the Load operations.
void AdMediation::ShowInterstitial() {
    AdNetwork& ads = AdNetwork::get();
    if (ads.isInterstitialReady(InterstitialAdUnitId)) {
        pw::log::game("Showing");
        ads.showInterstitial(InterstitialAdUnitId);
    } else {
        pw::log::game("Ad not ready");
    }
}

void AdMediation::ShowRewardedAd(pw::Component& requester) {
    AdNetwork& ads = AdNetwork::get();
    // Tested before the requester is stored, so a call that finds no video leaves an earlier
    // requester in place.
    if (!ads.isRewardedAdReady(RewardedAdUnitId)) {
        pw::log::game("Ad not ready");
        return;
    }
    pw::log::game("Showing");
    // The requester and its flag are set before the show call, so events raised during it already
    // find them.
    m_requester = pw::Ref<pw::Component>(&requester);
    m_requesterPending = true;
    ads.showRewardedAd(RewardedAdUnitId);
}

// No requester is kept for this format: its reward is logged and onRewardedVideoAdCompletedEvent
// is not raised.
void AdMediation::ShowRewardedInterstitialAd() {
    AdNetwork& ads = AdNetwork::get();
    if (ads.isRewardedInterstitialAdReady(RewardedInterstitialAdUnitId)) {
        pw::log::game("Showing");
        ads.showRewardedInterstitialAd(RewardedInterstitialAdUnitId);
    } else {
        pw::log::game("Ad not ready");
    }
}

void AdMediation::ShowBanner() {
    // The flag makes repeated calls harmless: a second show, or a hide with nothing shown, does
    // not reach the network.
    if (isBannerShowing) return;
    AdNetwork::get().showBanner(BannerAdUnitId);
    isBannerShowing = true;
}

void AdMediation::HideBanner() {
    if (!isBannerShowing) return;
    AdNetwork::get().hideBanner(BannerAdUnitId);
    isBannerShowing = false;
}

// The flag starts false, so the first call shows the rectangle and the next one hides it.
void AdMediation::ToggleMRecVisibility() {
    AdNetwork& ads = AdNetwork::get();
    if (isMRecShowing) ads.hideMRec(MRecAdUnitId);
    else ads.showMRec(MRecAdUnitId);
    isMRecShowing = !isMRecShowing;
}

PW_COMPONENT(AdMediation)
