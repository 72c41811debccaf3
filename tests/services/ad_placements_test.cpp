// Ad placements on panels and buttons: the banner while enabled, the interstitial button, the
// rewarded-ready button, and other handlers on a placement's button kept.
#include "services/ad_placements.h"

#include "services_fixture.h"

using namespace svc;

namespace {

// Drives the ad placement components by switching their object on and off or pressing its button,
// then reads the result from the mediation manager, the ad network, the button or the log. Unit
// settings are written before the manager is created; manager() then runs frames long enough for
// the ads to load, and the placement is added after that. The rewarded test turns this order round
// and starts without a manager. Table tests rebuild the fixture for each row.
class AdPlacementsTest : public ServicesTest {};

TEST_F(AdPlacementsTest, BannerWhileEnabled) {
    struct Case {
        const char* name;
        bool native;
        bool onEnable;
        bool callShow;  // ShowBanner called after enabling
        bool shownWhileEnabled;
    };
    const std::vector<Case> cases = {
        {"onEnable", false, true, false, true},
        {"no onEnable", false, false, false, false},
        {"no onEnable, then ShowBanner", false, false, true, true},
        {"native, onEnable", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp before the first row, so the old engine and install
        // go before new ones are made. The last row is closed by the framework's own TearDown.
        TearDown();
        SetUp();
        unitSettings(false, false, true);
        AdMediation* m = manager();
        pw::SceneObject* panel = e().create("Panel");
        // Off while the component is added, so that showOnEnable has its value before the enable
        // that reads it.
        panel->setActive(false);
        ShowBannerAd* b = c.native ? panel->add<ShowNativeBanner>() : panel->add<ShowBannerAd>();
        b->showOnEnable = c.onEnable;
        panel->setActive(true);
        if (c.callShow) b->ShowBanner();
        EXPECT_EQ(m->isBannerShowing, c.shownWhileEnabled);
        EXPECT_EQ(ads().view(kBanner)->visible, c.shownWhileEnabled);
        m->ShowBanner();  // shown by anyone: disabling the placement still hides it
        panel->setActive(false);
        EXPECT_FALSE(m->isBannerShowing);
        EXPECT_FALSE(ads().view(kBanner)->visible);
    }
}

TEST_F(AdPlacementsTest, TwoBannerPlacementsShareOneBanner) {
    unitSettings(false, false, true);
    AdMediation* m = manager();
    pw::SceneObject* a = e().create("A");
    pw::SceneObject* b = e().create("B");
    a->add<ShowBannerAd>();
    b->add<ShowNativeBanner>();
    ASSERT_TRUE(m->isBannerShowing);
    a->setActive(false);
    EXPECT_FALSE(m->isBannerShowing) << "disabling either placement hides the banner";
}

TEST_F(AdPlacementsTest, InterstitialButton) {
    struct Case {
        const char* name;
        bool showAd;  // the other name of the pair
        bool ready;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"ready", false, true, "Showing"},
        {"not ready", false, false, "Ad not ready"},
        {"Show_Ad, ready", true, true, "Showing"},
        {"Show_Ad, not ready", true, false, "Ad not ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        unitSettings(true, false, false);
        pw::AdNetworkConfig cfg = quick();
        // A fill rate of 0 leaves the interstitial without an ad, which gives the "Ad not ready"
        // rows; the other rows keep the default rate.
        if (!c.ready) cfg.fillRate = 0;
        manager(cfg);
        pw::SceneObject* o = e().create("AdBtn");
        o->setActive(false);
        pw::Button* btn = o->add<pw::Button>();
        ShowInterstitialAd* p = c.showAd ? o->add<Show_Ad>() : o->add<ShowInterstitialAd>();
        p->clickListener = true;
        o->setActive(true);
        // Cleared after the manager and the placement are up, so the counts below cover the press
        // alone.
        pw::log::clear();
        ASSERT_TRUE(btn->press());
        EXPECT_EQ(count(c.line), 1);
        EXPECT_EQ(count("Showing") + count("Ad not ready"), 1) << "nothing else";
        EXPECT_EQ(ads().showing().has_value(), c.ready);
    }
}

TEST_F(AdPlacementsTest, DisableRemovesOnlyItsOwnListener) {
    unitSettings(true, false, false);
    manager();
    pw::SceneObject* o = e().create("AdBtn");
    o->setActive(false);
    pw::Button* btn = o->add<pw::Button>();
    Show_Ad* p = o->add<Show_Ad>();
    p->clickListener = true;
    int other = 0;
    btn->addListener([&] { ++other; });
    o->setActive(true);
    // The off and on again shows both mistakes: a listener left behind would make the count 3 and
    // show twice, while removing all of them would lose the other handler.
    o->setActive(false);
    o->setActive(true);
    EXPECT_EQ(btn->listenerCount(), 2u);
    pw::log::clear();
    btn->press();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(count("Showing"), 1) << "one show per press";
}

TEST_F(AdPlacementsTest, RewardedButtonClickableExactlyWhileAVideoIsReady) {
    unitSettings(false, true, false);
    pw::SceneObject* o = e().create("WatchBtn");
    pw::Button* btn = o->add<pw::Button>();
    o->add<adAvailable>();
    frames(2);
    EXPECT_FALSE(btn->interactable) << "no ad manager";

    pw::AdNetworkConfig cfg = quick();
    AdMediation* m = e().create("Ads")->add<AdMediation>();
    frames(1);
    ads().setConfig(cfg);
    // Frame by frame: clickable in the frames a video is ready, not while one plays.
    int readyFrames = 0;
    // 240 frames at 1/60 s are 4 s. The video is asked for at frame 90, 1.5 s in, and lasts 1 s,
    // so the loop sees loading, ready, playing and the time after.
    for (int i = 0; i < 240; ++i) {
        if (i == 90) m->ShowRewardedAd(*btn);
        frames(1);
        const bool ready = ads().isRewardedAdReady(kRewarded);
        readyFrames += ready;
        ASSERT_EQ(btn->interactable, ready) << "frame " << i;
    }
    // Both bounds are needed: a button that stayed on or off throughout would match a network that
    // never changed state.
    EXPECT_GT(readyFrames, 0);
    EXPECT_LT(readyFrames, 240);
}

}  // namespace
