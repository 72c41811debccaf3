// The ad manager: back-off on real time, the callback lines, rewarded videos paid to their own
// requester once, the banner flag, duplicates and bad settings.
#include "services_fixture.h"

using namespace svc;

namespace {

// A requester: a component that counts the rewards paid to it.
struct Paid {
    pw::Component* self = nullptr;
    int rewards = 0;
    int id = 0;
    // The event reaches every listener, so the lambda keeps only rewards whose requester is
    // `self`. It captures `this`: a Paid must stay where it is from here until its destructor
    // runs.
    void listen(pw::Component* c) {
        self = c;
        id = AdMediation::onRewardedVideoAdCompletedEvent.add([this](pw::Component* r) {
            if (r != self) return;
            ++rewards;
            pw::log::game("paid");
        });
    }
    // The event is static and outlives this object; a listener left behind would be called on a
    // dead Paid by a later reward.
    ~Paid() { AdMediation::onRewardedVideoAdCompletedEvent.remove(id); }
};

class AdMediationTest : public ServicesTest {};

TEST_F(AdMediationTest, LoadFailuresBackOffOnRealTimeAlsoWhenPausedAndSuccessResets) {
    // Only the interstitial gets a valid unit, so the load lines counted below come from it alone.
    unitSettings(true, false, false);
    pw::AdNetworkConfig c = quick();
    // Every load fails, and with no load time it fails at once, so the gaps between failures are
    // the back-off waits alone.
    c.fillRate = 0;
    c.loadSeconds = 0;
    c.failureCodes = {pw::AdErrorCode::NoFill};
    std::vector<double> failedAt;
    ads().interstitial.onLoadFailed += [&](const std::string&, const pw::AdError&) {
        failedAt.push_back(e().time().unscaledTime);
    };
    e().time().timeScale = 0;  // the revive offer's pause
    AdMediation* m = manager(c);
    // The first failure comes at about 0 s and the next ones at 2, 6, 14, 30, 62, 126 and 190 s:
    // eight within these 191 s, as the wait doubles up to 64 s and then stays there.
    seconds(2 + 4 + 8 + 16 + 32 + 64 + 64 + 1);
    ASSERT_EQ(failedAt.size(), 8u);
    const double waits[] = {2, 4, 8, 16, 32, 64, 64};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(failedAt[i + 1] - failedAt[i], waits[i], 0.1) << "failure " << i + 1;
    EXPECT_EQ(m->interstitialRetryAttempt, 8);
    EXPECT_EQ(count("Load failed: NO_FILL\nRetrying in 2s..."), 1);
    // Failures 6, 7 and 8 each announce 64 s; the wait announced by the eighth is still running.
    EXPECT_EQ(count("Load failed: NO_FILL\nRetrying in 64s..."), 3);
    EXPECT_EQ(count("Interstitial failed to load with error code: NO_FILL"), 8);

    // A success resets the counter; the next failure waits 2 s again.
    c.fillRate = 1;
    ads().setConfig(c);
    // The pending retry is due 64 s after the failure at 190 s, at about 254 s; this runs on to
    // 256 s, so it is the load that succeeds.
    seconds(65);
    EXPECT_EQ(m->interstitialRetryAttempt, 0);
    EXPECT_EQ(count("Interstitial loaded"), 1);
    // The 2 s line was already logged by the first failure; clearing lets the count below see only
    // the new one.
    pw::log::clear();
    c.fillRate = 0;
    ads().setConfig(c);
    e().time().timeScale = 1;
    m->ShowInterstitial();
    seconds(c.videoSeconds + 0.2);
    ads().closeAd();
    // Dismissing the ad starts a new load, which fails at once. 0.2 s is shorter than the 2 s
    // wait, so exactly one failure is counted.
    seconds(0.2);
    EXPECT_EQ(count("Interstitial dismissed"), 1);
    EXPECT_EQ(count("Load failed: NO_FILL\nRetrying in 2s..."), 1);
    EXPECT_EQ(m->interstitialRetryAttempt, 1);
}

TEST_F(AdMediationTest, RewardedVideoLines) {
    struct Case {
        const char* name;
        bool ready;       // a video is loaded when asked
        double watch;     // seconds watched before the player closes it (<0: to the end)
        int rewards;
        std::vector<std::string> lines;  // in this order among the log
    };
    const std::vector<Case> cases = {
        {"not ready", false, -1, 0, {"Ad not ready"}},
        {"closed early", true, 0.5, 0, {"Showing", "Rewarded ad displayed", "Rewarded ad dismissed", "Loading..."}},
        {"watched", true, -1, 1,
         {"Showing", "Rewarded ad displayed", "paid", "Rewarded ad received reward", "Rewarded ad dismissed", "Loading..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest calls these once per test, so each case resets the fixture by hand; the manager
        // and the objects must be made again after it.
        TearDown();
        SetUp();
        unitSettings(false, true, false);
        pw::AdNetworkConfig cfg = quick();
        if (!c.ready) cfg.fillRate = 0;
        AdMediation* m = manager(cfg);
        pw::SceneObject* screen = e().create("Screen");
        Paid paid;
        paid.listen(screen->add<pw::Button>());
        // Drops what was logged while starting up, so the "Loading..." expected below is the
        // reload after the show and not the first load.
        pw::log::clear();
        m->ShowRewardedAd(*paid.self);
        if (c.watch >= 0) {
            seconds(c.watch);
            ads().closeAd();
            seconds(0.2);
        } else {
            seconds(cfg.videoSeconds + 0.5);
        }
        EXPECT_EQ(paid.rewards, c.rewards);
        std::vector<std::string> all = texts();
        // `at` only moves forward, which checks the order while allowing other lines in between.
        // The search starts at the last match itself, so a case must not list the same line twice
        // in a row. After a miss `at` stays at the end, and the lines that follow are reported
        // too.
        auto at = all.begin();
        for (const std::string& l : c.lines) {
            at = std::find(at, all.end(), l);
            EXPECT_NE(at, all.end()) << "missing or out of order: " << l;
        }
        if (c.ready) {
            // The reload needs its full load time after the dismissal before the next video can be
            // ready.
            seconds(cfg.loadSeconds + 0.1);
            EXPECT_TRUE(ads().isRewardedAdReady(kRewarded)) << "a fresh video after every show";
        }
    }
}

TEST_F(AdMediationTest, OnlyTheRequesterIsPaidAndAGoneRequesterNothing) {
    unitSettings(false, true, false);
    AdMediation* m = manager();
    pw::SceneObject* a = e().create("Revive");
    pw::SceneObject* b = e().create("Shop");
    // Both listen to the same event, so each reward is offered to both and the counters show whose
    // it was.
    Paid pa, pb;
    pa.listen(a->add<pw::Button>());
    pb.listen(b->add<pw::Button>());

    m->ShowRewardedAd(*pa.self);
    m->ShowRewardedAd(*pb.self);  // while a's video plays: none ready for b
    seconds(1.5);
    EXPECT_EQ(pa.rewards, 1);
    EXPECT_EQ(pb.rewards, 0);
    EXPECT_EQ(count("Ad not ready"), 1);

    // Gives the video that follows the first show time to load, so that b's second request is met.
    seconds(0.3);
    m->ShowRewardedAd(*pb.self);
    seconds(1.5);
    EXPECT_EQ(pa.rewards, 1);
    EXPECT_EQ(pb.rewards, 1);

    // The shop closes while its video plays: nobody is paid, the reward line still comes.
    seconds(0.3);
    pw::log::clear();
    m->ShowRewardedAd(*pb.self);
    // Only the address in pb.self is used from here on, for the comparison in the listener; the
    // component itself is gone.
    pw::destroy(b);
    seconds(1.5);
    EXPECT_EQ(pa.rewards, 1);
    EXPECT_EQ(pb.rewards, 1);
    EXPECT_EQ(count("Rewarded ad received reward"), 1);
}

TEST_F(AdMediationTest, BannerFlag) {
    struct Case {
        const char* name;
        std::vector<bool> calls;  // true: ShowBanner, false: HideBanner
        bool showing;
        int sdkShows;  // each SDK show of the banner pays one impression
    };
    const std::vector<Case> cases = {
        {"show, show, hide", {true, true, false}, false, 1},
        {"hide first", {false}, false, 0},
        {"hide, show", {false, true}, true, 1},
        {"show, hide, show", {true, false, true}, true, 2},
    };
    // The expected impressions show that the flag filters repeated calls: in "show, show, hide"
    // the second show reaches no SDK show and pays nothing, while in "show, hide, show" the hide
    // clears the flag and the banner is shown and paid twice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        unitSettings(false, false, true);
        AdMediation* m = manager();
        const pw::AdNetwork::View* v = ads().view(kBanner);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->position, pw::AdViewPosition::BottomLeft);
        EXPECT_EQ(v->extraParameters.at("adaptive_banner"), "false");
        EXPECT_FALSE(v->visible) << "created hidden";
        for (bool show : c.calls) show ? m->ShowBanner() : m->HideBanner();
        seconds(0.1);
        EXPECT_EQ(m->isBannerShowing, c.showing);
        // The manager's flag and the network's own view are checked apart, since either could
        // change without the other.
        EXPECT_EQ(ads().view(kBanner)->visible, c.showing);
        EXPECT_EQ(count("Banner ad revenue paid"), c.sdkShows);
    }
}

TEST_F(AdMediationTest, ASecondManagerDoesNothing) {
    unitSettings(false, true, false);
    AdMediation* first = manager();
    pw::SceneObject* other = e().create("OtherScene");
    other->add<AdMediation>();
    seconds(1);
    EXPECT_EQ(AdMediation::ins, first);
    EXPECT_EQ(count("AdMediation: ad network initialised"), 1);
    // A second registration would handle each reward twice; the video played below checks the same
    // through its effect, one reward and one line.
    EXPECT_EQ(ads().rewarded.onRewardReceived.size(), 1u) << "callbacks registered once";
    EXPECT_EQ(other->get<AdMediation>(), nullptr) << "the duplicate is removed";

    Paid paid;
    paid.listen(e().create("Revive")->add<pw::Button>());
    first->ShowRewardedAd(*paid.self);
    seconds(1.5);
    EXPECT_EQ(paid.rewards, 1);
    EXPECT_EQ(count("Rewarded ad received reward"), 1);
}

TEST_F(AdMediationTest, BadSettingsSkipWithOneLine) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
        bool unitsValid;
        const char* line;  // contained in a log line
        bool initialised;
    };
    const std::vector<Case> cases = {
        {"no key", std::nullopt, true, "is missing or not an SDK key", false},
        {"short key", std::string(20, 'k'), true, "is missing or not an SDK key", false},
        {"key with a space", std::string(85, 'k').append(1, ' '), true, "is missing or not an SDK key", false},
        {"placeholder units", kKey, false, "ad unit is not set to a unit id; it is not loaded", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A missing key is tested by deleting the setting, since SetUp has just run and may have
        // stored one.
        if (c.key) pw::Settings::setString(pw::AdNetwork::kSdkKeySetting, *c.key);
        else pw::Settings::deleteKey(pw::AdNetwork::kSdkKeySetting);
        unitSettings(c.unitsValid, c.unitsValid, c.unitsValid);
        AdMediation* m = manager();
        // Long enough for retries after 2 s and 4 s, due at 2 and 6 s, so the absence of
        // "Loading..." rules out a back-off loop as well as a first load.
        seconds(10);
        EXPECT_TRUE(pw::log::contains(c.line));
        EXPECT_EQ(count("AdMediation: ad network initialised"), c.initialised ? 1 : 0);
        EXPECT_EQ(count("Loading..."), 0) << "nothing loads or retries";
        if (c.key) {
            EXPECT_FALSE(pw::log::contains(*c.key)) << "the key is never logged";
        }
        // A show request must still be answered with its usual line when the network never started
        // or the unit was never loaded.
        m->ShowInterstitial();
        EXPECT_EQ(count("Ad not ready"), 1);
    }
}

}  // namespace
