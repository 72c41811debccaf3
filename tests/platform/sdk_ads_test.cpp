// The local ad network: initialise with a key from the settings, loads that fill or fail with
// named codes, retries, shows with display, revenue, reward and hidden callbacks, early close,
// banners and the configuration file.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/ad_network.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

using namespace pw;

namespace {

const std::string kKey(86, 'k');
// The unit ids are 16 hex digits each, unlike the ENTER_... texts further down, which the network
// refuses as units.
const std::string kRewarded = "0123456789abcdef";
const std::string kInterstitial = "fedcba9876543210";
const std::string kBanner = "00112233445566aa";

// Runs one engine per test and turns the network's callbacks into short texts in the order they
// arrive. The tests step time with run() and compare the whole list, so a missing, extra or
// misplaced callback fails.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The key has to be in the settings before initialize() is called, which the tests do
        // later, mostly through initialise().
        Settings::setString(AdNetwork::kSdkKeySetting, kKey);
        ads = &AdNetwork::get();
        ads->onSdkInitialized += [this](const SdkConfiguration& c) { record(c.isSuccessfullyInitialized ? "init ok" : "init failed: " + c.error); };
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded}) {
            FullscreenAdEvents& ev = ads->events(f);
            // An owned string, copied into each handler, because the handlers run long after this
            // loop has ended.
            std::string n(adFormatName(f));
            ev.onLoaded += [this, n](const std::string&, const AdInfo&) { record(n + " loaded"); };
            ev.onLoadFailed += [this, n](const std::string&, const AdError& e) { record(n + " load failed " + std::string(adErrorName(e.code))); };
            ev.onDisplayFailed += [this, n](const std::string&, const AdError& e, const AdInfo&) { record(n + " display failed " + std::string(adErrorName(e.code))); };
            ev.onDisplayed += [this, n](const std::string&, const AdInfo&) { record(n + " displayed"); };
            ev.onRevenuePaid += [this, n](const std::string&, const AdInfo&) { record(n + " revenue"); };
            ev.onRewardReceived += [this, n](const std::string&, const AdReward&, const AdInfo&) { record(n + " reward"); };
            ev.onHidden += [this, n](const std::string&, const AdInfo&) { record(n + " hidden"); };
            ev.onClicked += [this, n](const std::string&, const AdInfo&) { record(n + " clicked"); };
        }
    }
    // The key was put into Settings, not into the network object, so it is taken out again here
    // and does not reach later tests.
    void TearDown() override { Settings::deleteKey(AdNetwork::kSdkKeySetting); }
    void record(std::string s) { events.push_back(std::move(s)); }
    // Steps the engine in frames of 1/60 s. Rounding keeps a product just under a whole number
    // from losing a frame: 0.6 s is 36 frames.
    void run(float seconds) {
        int n = int(std::lround(seconds * 60));
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
    }
    // Brings the network up with the given configuration and leaves the event list empty. The
    // configuration is set after initialize(), which loads ads.json itself and could replace one
    // set earlier.
    void initialise(AdNetworkConfig c) {
        ads->initialize();
        ads->setConfig(c);
        run(0.6f);
        ASSERT_EQ(events, (std::vector<std::string>{"init ok"}));
        events.clear();
    }
    // Hands over the events so far and leaves an empty list, so each check sees only what happened
    // since the previous one.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    Engine e;
    // The network of the fixture's engine. AdNetwork::get() answers for the newest engine, so in a
    // test that creates another one the two differ.
    AdNetwork* ads = nullptr;
    std::vector<std::string> events;
};

TEST_F(AdsTest, LoadsFailWithTheConfiguredCodesInTurnAndARetrySucceeds) {
    AdNetworkConfig c;
    // At 0 no load can fill and at 1 each one does, which keeps chance out of the test.
    c.fillRate = 0;
    c.loadSeconds = 0.5f;
    c.failureCodes = {AdErrorCode::NoFill, AdErrorCode::NetworkError, AdErrorCode::Timeout};
    initialise(c);
    ads->loadRewardedAd(kRewarded);
    // 0.4 s is still short of the 0.5 s load time; the next 0.2 s carry it past the end.
    run(0.4f);
    EXPECT_TRUE(take().empty());  // a load takes loadSeconds
    run(0.2f);
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded load failed NO_FILL"}));
    // The first load has used up NO_FILL, so the list goes on from the second code and then wraps
    // round to the first.
    for (const char* code : {"NETWORK_ERROR", "TIMEOUT", "NO_FILL"}) {
        ads->loadRewardedAd(kRewarded);
        run(0.6f);
        EXPECT_EQ(take(), (std::vector<std::string>{std::string("Rewarded load failed ") + code}));
    }
    EXPECT_FALSE(ads->isRewardedAdReady(kRewarded));
    // The network comes back: the retry fills.
    c.fillRate = 1;
    // initialise() took its own copy of c, so the new fill rate counts only once it is handed over
    // again.
    ads->setConfig(c);
    ads->loadRewardedAd(kRewarded);
    ads->loadRewardedAd(kRewarded);  // a second load while one is on its way changes nothing
    run(0.6f);
    // A single entry for two calls: the second request neither restarts the load nor reports
    // anything.
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded loaded"}));
    EXPECT_TRUE(ads->isRewardedAdReady(kRewarded));
    EXPECT_FALSE(ads->isInterstitialReady(kRewarded));  // ready per format and unit
    // Units that name nothing fail at once.
    ads->loadInterstitial("ENTER_INTERSTITIAL_AD_UNIT_ID_HERE");
    // 0.1 s is far less than the 0.5 s a load takes, so the refusal cannot have waited for one.
    run(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"Interstitial load failed INVALID_AD_UNIT"}));
}

TEST_F(AdsTest, ARewardedVideoPlaysForItsLengthThenRewardsAndCloses) {
    AdNetworkConfig c;
    c.loadSeconds = 0.5f;
    c.videoSeconds = 2.0f;
    initialise(c);
    // A show without a loaded ad is answered through the display-failed callback.
    ads->showRewardedAd(kRewarded);  // nothing loaded yet
    run(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded display failed AD_NOT_READY"}));
    ads->loadRewardedAd(kRewarded);
    run(0.6f);
    take();
    ads->showRewardedAd(kRewarded);
    EXPECT_FALSE(ads->isRewardedAdReady(kRewarded));  // an ad shows once
    run(0.1f);
    // Revenue comes with the display, not at the end of the video.
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded displayed", "Rewarded revenue"}));
    ASSERT_TRUE(ads->showing());
    EXPECT_EQ(ads->showing()->adUnitId, kRewarded);
    // 2.0 s less the 0.1 s already run. The tolerance is a little over one frame of about 0.017 s.
    EXPECT_NEAR(ads->showing()->remaining, 1.9f, 0.02f);
    // The refused interstitial reports its own failure and leaves the running video alone, as the
    // click and the reward that follow show.
    ads->showInterstitial(kInterstitial);  // one full-screen ad at a time
    ads->clickAd();
    // Makes 1.6 s of the 2 s video, so neither reward nor hidden may have come yet.
    run(1.5f);
    EXPECT_EQ(take(), (std::vector<std::string>{"Interstitial display failed FULLSCREEN_AD_ALREADY_SHOWING", "Rewarded clicked"}));
    run(0.5f);
    // The reward comes before the hidden callback, so a handler of the latter can already know
    // whether one was earned.
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded reward", "Rewarded hidden"}));
    EXPECT_FALSE(ads->showing());
    // Paused game time does not stop a video: it runs in real time.
    ads->loadRewardedAd(kRewarded);
    run(0.6f);
    take();
    // Scaled time now stands still while run() goes on feeding frames, and 2.1 s of those must
    // finish the 2 s video.
    Time::setTimeScale(0);
    ads->showRewardedAd(kRewarded);
    run(2.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded displayed", "Rewarded revenue", "Rewarded reward", "Rewarded hidden"}));
}

TEST_F(AdsTest, ClosingEarlyHidesWithoutARewardAndInterstitialsNeverReward) {
    AdNetworkConfig c;
    c.loadSeconds = 0.1f;
    c.videoSeconds = 3.0f;
    initialise(c);
    ads->loadRewardedAd(kRewarded);
    ads->loadInterstitial(kInterstitial);
    // Both loads run at the same time, one per format, and neither holds up the other.
    run(0.2f);
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded loaded", "Interstitial loaded"}));
    ads->showRewardedAd(kRewarded);
    run(1.0f);
    ads->closeAd();
    run(0.1f);
    // Closed after 1 s of 3: the revenue was paid at display and stays, while the reward is
    // missing.
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded displayed", "Rewarded revenue", "Rewarded hidden"}));
    // Runs past the time the video would have ended, to catch a reward that comes late.
    run(3);
    EXPECT_TRUE(take().empty());
    // This ad was loaded before the rewarded one was shown and is still ready seconds later.
    ads->showInterstitial(kInterstitial);
    run(3.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"Interstitial displayed", "Interstitial revenue", "Interstitial hidden"}));
}

TEST_F(AdsTest, WithoutAKeyNothingInitialisesAndTheKeyIsNeverLogged) {
    // The most detailed level, so that the search for the key below covers debug lines too.
    log::setLevel(log::Level::Debug);
    log::clear();
    // Takes out the key that SetUp stored.
    Settings::deleteKey(AdNetwork::kSdkKeySetting);
    ads->initialize();
    run(0.6f);
    ASSERT_EQ(events.size(), 1u);
    // Failure arrives through the same onSdkInitialized callback as success; only the flag and the
    // error text differ.
    EXPECT_NE(events[0].find("init failed: no SDK key is set"), std::string::npos) << events[0];
    EXPECT_FALSE(ads->isInitialized());
    events.clear();
    ads->loadRewardedAd(kRewarded);
    run(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"Rewarded load failed NOT_INITIALIZED"}));

    // A second network in a fresh engine, with the key set: initialised, and no line carries it.
    Engine e2;
    Settings::setString(AdNetwork::kSdkKeySetting, kKey);
    bool ok = false;
    // get() now returns the network of e2. The fixture's handlers are not attached to it, so the
    // test adds its own.
    AdNetwork::get().onSdkInitialized += [&](const SdkConfiguration& c) { ok = c.isSuccessfullyInitialized; };
    AdNetwork::get().initialize();
    for (int i = 0; i < 60; ++i) e2.frame(1.0f / 60);
    EXPECT_TRUE(ok);
    // The log has not been cleared since the start, so the lines of both networks are searched.
    for (auto& l : log::lines()) EXPECT_EQ(l.text.find(kKey), std::string::npos) << l.text;
    // A malformed key is refused without printing it.
    Engine e3;
    std::string bad = "secret key with spaces";
    // The settings still hold the valid key, so the expected error also shows that a key set
    // directly takes precedence.
    AdNetwork::get().setSdkKey(bad);
    std::string error;
    AdNetwork::get().onSdkInitialized += [&](const SdkConfiguration& c) { error = c.error; };
    AdNetwork::get().initialize();
    for (int i = 0; i < 60; ++i) e3.frame(1.0f / 60);
    EXPECT_NE(error.find("not valid"), std::string::npos);
    for (auto& l : log::lines()) EXPECT_EQ(l.text.find(bad), std::string::npos) << l.text;
    // The level is not part of the fixture, so it is set back here for the tests that follow.
    log::setLevel(log::Level::Info);
}

TEST_F(AdsTest, BannersLoadHiddenShowAndHide) {
    initialise(AdNetworkConfig{});
    std::vector<std::string> seen;
    ads->banner.onLoaded += [&](const std::string&, const AdInfo&) { seen.push_back("loaded"); };
    ads->banner.onRevenuePaid += [&](const std::string&, const AdInfo&) { seen.push_back("revenue"); };
    ads->banner.onLoadFailed += [&](const std::string&, const AdError& er) { seen.push_back(std::string(adErrorName(er.code))); };
    ads->mrec.onLoadFailed += [&](const std::string&, const AdError& er) { seen.push_back("mrec " + std::string(adErrorName(er.code))); };
    // Creating a banner also starts its load; there is no separate load call.
    ads->createBanner(kBanner, AdViewPosition::BottomLeft);
    ads->setBannerExtraParameter(kBanner, "adaptive_banner", "false");
    ads->createMRec("ENTER_MREC_AD_UNIT_ID_HERE", AdViewPosition::BottomCenter);
    run(1.1f);
    // The refused unit reports first although it was created second, because it does not wait out
    // a load. There is no revenue yet, as the banner has not been shown.
    EXPECT_EQ(seen, (std::vector<std::string>{"mrec INVALID_AD_UNIT", "loaded"}));
    const AdNetwork::View* v = ads->view(kBanner);
    ASSERT_TRUE(v);
    // Loading does not show a banner: it stays hidden until showBanner.
    EXPECT_FALSE(v->visible);
    EXPECT_TRUE(v->loaded);
    EXPECT_EQ(v->position, AdViewPosition::BottomLeft);
    EXPECT_EQ(v->extraParameters.at("adaptive_banner"), "false");
    ads->showBanner(kBanner);
    run(0.1f);
    EXPECT_TRUE(ads->view(kBanner)->visible);
    EXPECT_EQ(seen.back(), "revenue");
    ads->hideBanner(kBanner);
    // Checked without running a frame, so hiding takes effect within the call.
    EXPECT_FALSE(ads->view(kBanner)->visible);
}

TEST(AdConfig, TheFileInTheDataDirectoryConfiguresTheNetworkAndABadOneIsReported) {
    Engine e;
    auto file = DataDir::file("ads.json");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(file) << R"({"fillRate": 0.5, "loadSeconds": 2, "videoSeconds": 30, // comments are allowed
        "failureCodes": ["TIMEOUT", "NETWORK_ERROR"]})";
    AdNetworkConfig c;
    std::string error;
    ASSERT_TRUE(AdNetwork::readConfig(file, c, error)) << error;
    EXPECT_EQ(c.fillRate, 0.5f);
    EXPECT_EQ(c.videoSeconds, 30.0f);
    EXPECT_EQ(c.failureCodes, (std::vector<AdErrorCode>{AdErrorCode::Timeout, AdErrorCode::NetworkError}));
    AdNetwork::get().initialize();
    // The 2 s come from the file, which shows that initialize() reads this same path by itself.
    EXPECT_EQ(AdNetwork::get().config().loadSeconds, 2.0f);
    EXPECT_TRUE(AdNetwork::get().configError().empty());

    struct Case {
        const char* text;
        // A part of the expected error. For a bad value it begins with the path to the field, down
        // to the index in a list, as in /failureCodes/0.
        const char* words;
    };
    const Case cases[] = {
        {R"({"fillRate": 2})", "/fillRate: "},
        {R"({"failureCodes": ["NO_FILLS"]})", "/failureCodes/0: unknown value \"NO_FILLS\""},
        {R"({"loadTime": 1})", "/loadTime: unknown"},
        {R"({"fillRate": 1,)", "not valid JSON"},
        {R"({"videoSeconds": "long"})", "/videoSeconds: expected a number"},
    };
    for (const Case& k : cases) {
        // Opening the stream empties the file first, so each case stands alone in it.
        std::ofstream(file) << k.text;
        AdNetworkConfig d;
        std::string why;
        EXPECT_FALSE(AdNetwork::readConfig(file, d, why)) << k.text;
        // The message has to name the file as well as the faulty field.
        EXPECT_NE(why.find(file.string()), std::string::npos) << why;
        EXPECT_NE(why.find(k.words), std::string::npos) << why;
    }
    // The game's own configuration loads.
    if (const char* content = std::getenv("PAWPRINT_CONTENT")) {
        AdNetworkConfig g;
        std::string why;
        EXPECT_TRUE(AdNetwork::readConfig(std::filesystem::path(content) / "ads" / "ads.json", g, why)) << why;
    }
    // At start-up a bad file is reported and the defaults hold.
    Engine e2;
    log::clear();
    // The file still holds the last bad case, with "long" for videoSeconds, and this start-up
    // reads it.
    AdNetwork::get().initialize();
    EXPECT_FALSE(AdNetwork::get().configError().empty());
    EXPECT_EQ(AdNetwork::get().config().videoSeconds, AdNetworkConfig{}.videoSeconds);
    EXPECT_TRUE(log::contains("ad configuration does not load"));
    // Left in place, the bad file would be read by the next initialize() that uses this data
    // directory.
    std::filesystem::remove(file);
}

}  // namespace
