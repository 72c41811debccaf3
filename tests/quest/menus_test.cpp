// The menus: the start-up loader's bar, the hub's free mode, wardrobe and videos, the scene flow
// of its buttons, and the daily-mission button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/preferences.h"
#include "game/stored_keys.h"
#include "platform/audio/audio_service.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/kits/calendar.h"
#include "platform/sdk/ad_network.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "platform/ui/button.h"
#include "platform/ui/widgets.h"
#include "quest/daily_mission_timer.h"
#include "quest/inappurchase.h"
#include "quest/level_progress.h"
#include "quest/scene_flow.h"
#include "services/ad_mediation.h"
#include "test_data_dir.h"

namespace {

// The same text stands as rewardedAdUnit in the menu below, and the two must stay equal: the tests
// load videos for this unit and expect the hub to find them ready.
const std::string kUnit = "0123456789abcdef";

// The hub with its panels, one wardrobe character (textures 0/300/600, hats 0/500, glasses
// 0/250) and a daily-mission button.
const char* kMenu = R"({"objects": [
    {"id": "wdog", "name": "WardrobeDog", "active": false, "components": [{"type": "MeshRenderer"}], "children": [
        {"id": "hat0", "name": "Hat0", "active": false}, {"id": "hat1", "name": "Hat1", "active": false},
        {"id": "gl0", "name": "Glasses0", "active": false}, {"id": "gl1", "name": "Glasses1", "active": false}]},
    {"id": "buyy", "name": "buyy"}, {"id": "buypnl", "name": "BuyPnl", "active": false},
    {"id": "exit", "name": "ExitPnl", "active": false}, {"id": "choose", "name": "ChooseGamePnl", "active": false},
    {"id": "playbtn", "name": "playbtn", "active": false},
    {"id": "unlock", "name": "UnlockFM_Btn"}, {"id": "fm", "name": "FM_Btn"},
    {"id": "left", "name": "FM_AdsLeft", "components": [{"type": "Text"}]},
    {"id": "coins", "name": "scoretxt", "components": [{"type": "Text"}]},
    {"id": "price", "name": "Playerprice", "components": [{"type": "Text"}]},
    {"id": "video", "name": "watchVideoPanel", "active": false},
    {"id": "stunts", "name": "StuntsBtn", "components": [{"type": "Button"}]},
    {"id": "daily", "name": "DailyBtn", "components": [{"type": "Button"}]},
    {"name": "Hub", "components": [{"type": "inappurchase", "buyy": "@buyy", "BuyPnl": "@buypnl", "ExitPnl": "@exit",
        "ChooseGamePnl": "@choose", "playbtn": "@playbtn", "UnlockFM_Btn": "@unlock", "FM_Btn": "@fm",
        "scoretxt": "@coins", "FM_AdsLeft": "@left", "Playerprice": "@price", "watchVideoPanel": "@video",
        "StuntsBtn": "@stunts", "rewardedAdUnit": "0123456789abcdef",
        "playerData": [{"Player": "@wdog", "PlayerBody": "@wdog:MeshRenderer",
            "P_BodyTexture": ["wardrobe_sand", "wardrobe_snow", "wardrobe_night"],
            "Hats": ["@hat0", "@hat1"], "Glasses": ["@gl0", "@gl1"],
            "texturePrices": [0, 300, 600], "HatsPrices": [0, 500], "GlassesPrices": [0, 250]}]}]},
    {"name": "Daily", "components": [{"type": "DailyMissionTimer", "DailyMissionButton": "@daily"}]}
]})";

// The game's content folder (scenes, materials) for an engine.
void useContent(pw::Engine& engine) {
    // Without the variable the engine keeps its own content folder, and tests that move on to
    // another scene by name then lack its file.
    if (const char* dir = std::getenv("PAWPRINT_CONTENT")) engine.setContentDir(dir);
}

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        pw::log::clear();
        useContent(e);
    }
    // Puts a scene in place but runs no frame, so callers step time themselves. It can be called
    // again within a test to visit the menu anew. A failed assertion leaves this helper, not the
    // test.
    void load(const std::string& json) {
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(json), "menu test scene");
        ASSERT_TRUE(staged) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
        e.activateLoaded(loader.commit(*staged, e.sceneId()));
    }
    // Read afresh on each call, so after a second load the tests talk to the new hub and not to
    // one kept from the earlier scene.
    inappurchase* hub() { return inappurchase::ins; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
    }
    // Adding a half rounds to the nearest frame, since a float product can land just under a whole
    // number. So 0.45 s gives 27 frames and 9.8 s gives 588.
    void seconds(float s) { frames(int(s * 60.0f + 0.5f)); }
    pw::SceneObject* obj(std::string_view name) {
        // Gives the first living object with that name, or null; objects already destroyed may
        // still be in the list.
        for (const auto& o : e.objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }
    bool shown(std::string_view name) { return pw::widget::shown(pw::Ref<pw::SceneObject>(obj(name))); }
    bool clickable(std::string_view name) { return pw::widget::clickable(pw::Ref<pw::SceneObject>(obj(name))); }
    std::string text(std::string_view name) { return pw::widget::text(pw::Ref<pw::SceneObject>(obj(name))); }

    // Declared before the engine, so the clean install exists when the engine starts and is taken
    // down after it.
    pw::test::FreshInstall fresh;
    pw::Engine e;
};

// ---- Start-up loader ------------------------------------------------------------------------

TEST_F(MenusTest, TheLoaderBarFillsForNinePointNineSecondsThenTheMainMenuComesIn) {
    load(R"({"objects": [{"id": "bar", "name": "Bar", "components": [{"type": "Image", "imageType": "Filled"}]},
        {"name": "Loader", "components": [{"type": "LoadingScene", "imgLoadingFill": "@bar"}]}]})");
    auto* loader = obj("Loader")->get<LoadingScene>();
    seconds(9.8f);
    EXPECT_FALSE(loader->loadingComplete);
    EXPECT_NEAR(pw::widget::fill(pw::Ref<pw::SceneObject>(obj("Bar"))), 0.98f, 0.01f);
    EXPECT_NE(e.sceneName(), "MainMenu");
    // Nine more frames bring the total to 9.95 s, just past the 9.9 s of the bar. The loader
    // pointer is not used after this, as its scene has been replaced.
    seconds(0.15f);
    EXPECT_EQ(e.sceneName(), "MainMenu");  // the second scene of the list
    EXPECT_TRUE(inappurchase::ins);
}

// ---- Free mode and videos -------------------------------------------------------------------

TEST_F(MenusTest, FourVideosShowFourOfFiveAndTheFifthOpensFreeModeForGood) {
    // One short of the five needed, and stored before the load so that the hub starts from it.
    keys::FM_Ads.set(4);
    load(kMenu);
    EXPECT_EQ(text("FM_AdsLeft"), "4 / 5");
    EXPECT_TRUE(shown("UnlockFM_Btn"));
    EXPECT_FALSE(shown("FM_Btn"));

    // The video comes through the ad network, for this hub's own request.
    pw::Settings::setString(pw::AdNetwork::kSdkKeySetting, std::string(40, 'k'));
    pw::AdNetwork& ads = pw::AdNetwork::get();
    ads.initialize();
    ads.setConfig(pw::AdNetworkConfig{1.0f, 0.1f, 1.0f, 0.1f, {pw::AdErrorCode::NoFill}, 0.0});
    // Starting the network and loading a video both take simulated time, so frames must run before
    // each can be asserted.
    seconds(0.7f);
    ASSERT_TRUE(ads.isInitialized());
    ads.loadRewardedAd(kUnit);
    seconds(0.2f);
    ASSERT_TRUE(ads.isRewardedAdReady(kUnit));
    // With 1 the video counts towards free mode; with 0, as in the next test, it pays coins. The
    // hub's `ad` flag is up while its own request is running and down again once that has
    // finished.
    hub()->watchVideo(1);
    EXPECT_TRUE(hub()->ad);
    seconds(1.5f);
    EXPECT_FALSE(hub()->ad);
    EXPECT_EQ(keys::FM_Ads.get(), 5);
    EXPECT_FALSE(shown("UnlockFM_Btn"));
    EXPECT_TRUE(shown("FM_Btn"));

    // Another screen's video after that grants nothing here.
    ads.loadRewardedAd(kUnit);
    seconds(0.2f);
    // Shown directly through the network, with the hub's flag down, so the count must stay at 5.
    ads.showRewardedAd(kUnit);
    seconds(1.5f);
    EXPECT_EQ(keys::FM_Ads.get(), 5);
    pw::Settings::deleteKey(pw::AdNetwork::kSdkKeySetting);

    // The next visit of the menu keeps it open.
    e.loadSceneNow("Loading");
    // This is a new hub, so the open free mode can come from nothing but the stored count.
    load(kMenu);
    EXPECT_TRUE(shown("FM_Btn"));
    EXPECT_FALSE(shown("UnlockFM_Btn"));
}

TEST_F(MenusTest, WithTheAdManagerTheHubIsPaidForItsOwnVideosOnly) {
    pw::Settings::setString(pw::AdNetwork::kSdkKeySetting, std::string(86, 'k'));
    pw::Settings::setString(AdMediation::kRewardedSetting, kUnit);
    // The ad manager and its settings are in place before the menu loads, so the hub finds them
    // when it starts.
    AdMediation* mediation = e.create("App")->add<AdMediation>();
    load(kMenu);
    frames(1);
    pw::AdNetwork& ads = pw::AdNetwork::get();
    ads.setConfig(pw::AdNetworkConfig{1.0f, 0.1f, 1.0f, 0.1f, {pw::AdErrorCode::NoFill}, 0.0});
    seconds(0.7f);
    // The test itself calls neither initialize nor loadRewardedAd here, so a ready video shows
    // that the scene's own components did both.
    ASSERT_TRUE(ads.isRewardedAdReady(kUnit));

    // Payment is measured as a difference, so the test does not depend on the starting balance.
    const std::int64_t before = pw::Wallet::get("coins");
    hub()->watchVideo(0);
    seconds(1.5f);
    const std::int64_t paid = pw::Wallet::get("coins") - before;
    EXPECT_GT(paid, 0);

    // Another screen's video: the hub gets nothing.
    seconds(0.3f);
    mediation->ShowRewardedAd(*obj("StuntsBtn")->get<pw::Button>());
    seconds(1.5f);
    EXPECT_EQ(pw::Wallet::get("coins") - before, paid);
    // Shows that the other screen's reward did arrive, so the unchanged balance is not simply the
    // result of a video that failed.
    EXPECT_TRUE(pw::log::contains("Rewarded ad received reward"));
    pw::Settings::deleteKey(pw::AdNetwork::kSdkKeySetting);
    pw::Settings::deleteKey(AdMediation::kRewardedSetting);
}

// ---- Wardrobe -------------------------------------------------------------------------------

TEST_F(MenusTest, AHatIsBoughtOnlyWithEnoughCoinsElseAVideoIsOffered) {
    struct Case {
        int coins;
        bool bought;
    };
    // The two sides of the limit: the hat at index 1 costs 500, so 499 coins are one too few and
    // 500 are just enough.
    for (const Case& c : {Case{499, false}, Case{500, true}}) {
        pw::test::FreshInstall install;
        pw::Engine engine;
        useContent(engine);
        ASSERT_TRUE(pw::Wallet::set("coins", c.coins));
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(kMenu), "menu");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        inappurchase* h = inappurchase::ins;
        h->ChooseHat(1);
        EXPECT_TRUE(pw::widget::shown(h->buyy)) << c.coins;
        EXPECT_EQ(pw::widget::text(h->Playerprice), "500");
        h->openBuyPnl();
        // This call makes the purchase, or offers the video when the coins do not suffice;
        // openBuyPnl before it takes no money. Either way the panel has to close.
        h->openbuyy();
        EXPECT_EQ(pw::widget::shown(h->watchVideoPanel), !c.bought) << c.coins;
        EXPECT_FALSE(pw::widget::shown(h->BuyPnl));
        // Ownership is stored under the hat object's name, and the hat worn is stored as its
        // index. A refused purchase must change neither, nor take a part of the coins.
        EXPECT_EQ(keys::wardrobeItem("Hat1").get(), c.bought ? 1 : 0);
        EXPECT_EQ(keys::setHat.get(), c.bought ? 1 : 0);
        EXPECT_EQ(pw::Wallet::get("coins"), c.bought ? 0 : 499);
        EXPECT_EQ(pw::widget::shown(h->playbtn), c.bought);
    }
}

TEST_F(MenusTest, TheSoundButtonMutesAndBringsBackThePlayersOwnVolume) {
    pw::test::FreshInstall install;
    pw::Engine engine;
    useContent(engine);
    // A volume below 1 is needed here: starting from 1, a button that always went back to full
    // volume would pass unnoticed.
    prefs::set(prefs::MasterVolume, 0.6f);
    pw::Loader loader;
    auto staged = loader.stageScene(pw::Json::parse(kMenu), "menu");
    ASSERT_TRUE(staged);
    engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
    auto& audio = engine.service<pw::AudioService>();
    audio.setMasterVolume(0.6f);
    inappurchase::ins->triggerAudio();
    EXPECT_FLOAT_EQ(audio.masterVolume(), 0.0f);
    inappurchase::ins->triggerAudio();
    EXPECT_FLOAT_EQ(audio.masterVolume(), 0.6f) << "not full volume";
}

// One choice is up for sale at a time, and the latest replaces the one before. Of 1000 coins 400
// remain, which is the texture's price of 600 taken once; the glasses would have cost 250 and stay
// unowned.
TEST_F(MenusTest, GlassesThenATextureChargesTheTexture) {
    ASSERT_TRUE(pw::Wallet::set("coins", 1000));
    load(kMenu);
    hub()->ChooseGlasses(1);
    EXPECT_TRUE(shown("buyy"));
    hub()->ChooseTexture(2);
    EXPECT_FALSE(shown("buyy"));  // hidden while the turntable turns
    seconds(0.45f);
    EXPECT_TRUE(shown("buyy"));
    EXPECT_EQ(text("Playerprice"), "600");
    hub()->openbuyy();
    EXPECT_EQ(pw::Wallet::get("coins"), 400);
    EXPECT_EQ(keys::wardrobeItem("wardrobe_night").get(), 1);
    EXPECT_EQ(keys::wardrobeItem("Glasses1").get(), 0);
    EXPECT_EQ(keys::setTexture.get(), 2);
    // Textures are owned under their material's name, unlike hats and glasses, which go by object
    // name. The dog must really be wearing the material bought.
    EXPECT_EQ(obj("WardrobeDog")->get<pw::MeshRenderer>()->sharedMaterial(0)->name, "wardrobe_night");
    // Next wraps past the last texture to the first, which is owned from the start.
    hub()->Next();
    seconds(0.45f);
    EXPECT_EQ(hub()->textureNo, 0);
    EXPECT_FALSE(shown("buyy"));
}

// ---- Scene flow -----------------------------------------------------------------------------

TEST_F(MenusTest, PlayGoesToTheLoadingSceneOrToTheGridForALockedLevel) {
    struct Case {
        int level;
        int won;  // levels won before, in the stored village progress
        const char* scene;
    };
    // Winning levels 1 and 2 opens level 3, so 3 leads to play while 4 is still locked. With
    // nothing won, level 1 alone is open.
    for (const Case& c : {Case{1, 0, "Loading"}, Case{3, 0, "LevelSelection"}, Case{3, 2, "Loading"},
                          Case{4, 2, "LevelSelection"}}) {
        SCOPED_TRACE(c.level);
        pw::test::FreshInstall install;
        pw::Engine engine;
        useContent(engine);
        if (c.won > 0) {
            LevelProgress::get().open("Village", 5);
            for (int l = 1; l <= c.won; ++l) LevelProgress::get().completeLevel(l, 3);
        }
        // Left over from a daily mission; pressing play must clear it whichever scene follows.
        keys::DM_Progress.set(1);
        keys::CurrentLevel.set(c.level);
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(kMenu), "menu");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        // Emptied just before the press, so the message looked for below can come from nothing
        // earlier.
        pw::log::clear();
        inappurchase::ins->play();
        EXPECT_EQ(keys::DM_Progress.get(), 0);
        // A scene change asked for by a button takes effect in the next frame, so the name is
        // checked after it.
        engine.frame(1.0f / 60);
        // The level grid is another scene file; its request shows in the log either way.
        if (std::string(c.scene) == "Loading") {
            EXPECT_EQ(engine.sceneName(), "Loading");
        } else {
            EXPECT_TRUE(pw::log::contains("opening the level grid")) << c.level;
        }
    }
}

// The world buttons: the stored world is one of the two whatever the button says, free mode is
// cleared and that world's level grid opens.
TEST_F(MenusTest, TheWorldButtonsStoreTheWorldAndOpenItsGrid) {
    struct Case {
        const char* button;
        const char* mode;
    };
    // The lower-case name counts as unknown and gives the village, as does an empty one.
    for (const Case& c : {Case{"City", "City"}, Case{"Village", "Village"}, Case{"city", "Village"}, Case{"", "Village"}}) {
        SCOPED_TRACE(c.button);
        pw::test::FreshInstall install;
        pw::Engine engine;
        useContent(engine);
        keys::FreeMode.set(1);
        // Neither world's name, so the check below passes only if the button really stored a new
        // value.
        keys::Mode.set("Elsewhere");
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(kMenu), "menu");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        inappurchase::ins->ChooseMode(c.button);
        EXPECT_EQ(keys::Mode.get(), c.mode);
        EXPECT_EQ(keys::FreeMode.get(), 0);
        engine.frame(1.0f / 60);
        EXPECT_EQ(engine.sceneName(), "LevelSelection");
    }
}

TEST_F(MenusTest, WorldOneWithoutItsSceneIsOffAndLoadsNothing) {
    load(kMenu);
    EXPECT_FALSE(clickable("StuntsBtn"));
    hub()->chooseWorld(1);
    // Gives a scene request the frame it would need, so that a menu still standing afterwards
    // means none was made.
    frames(1);
    EXPECT_TRUE(inappurchase::ins);  // still the menu
    // The choice of world is stored even though there is no scene to go to.
    EXPECT_EQ(keys::World.get(), 1);
    EXPECT_EQ(keys::FreeMode.get(), 0);
}

// ---- Daily-mission button -------------------------------------------------------------------

TEST_F(MenusTest, TheDailyButtonOpensAfterTheTutorialOnceADay) {
    struct Case {
        int tutorial;
        int progress;
        const char* stamp;  // stored "C_Date"; nullptr: absent
        bool on;
        int progressAfter;
    };
    const char* today = "2031-05-20";
    // Progress 2 means done for the day and turns the button off; 0 and 1 leave it on. A stamp
    // from an earlier day, a missing one and one in another format all put 2 back to 0. A stamp
    // from tomorrow does not, so setting the clock back wins no extra mission. Before the tutorial
    // the button stays off and progress is not touched.
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, today, false, 0},        {0, 2, "2031-05-19", false, 2},  // no day change before the tutorial
             {1, 0, today, true, 0},         {1, 1, today, true, 1},
             {1, 2, today, false, 2},        {1, 2, "2031-05-19", true, 0},
             {1, 2, nullptr, true, 0},       {1, 2, "05/19/2031", true, 0},
             {1, 2, "2031-05-21", false, 2}}) {
        pw::test::FreshInstall install;
        pw::Engine engine;
        useContent(engine);
        // Pins the calendar's date, so the rows do not depend on the day the tests run.
        pw::Settings::setString(pw::Calendar::kTodaySetting, today);
        keys::Tutorial.set(c.tutorial);
        keys::DM_Progress.set(c.progress);
        if (c.stamp) keys::C_Date.set(c.stamp);
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(kMenu), "menu");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        auto* timer = engine.findObjectOfType<DailyMissionTimer>();
        const std::string label = std::to_string(c.tutorial) + " " + std::to_string(c.progress) + " " +
                                  (c.stamp ? c.stamp : "absent");
        EXPECT_EQ(pw::widget::clickable(timer->DailyMissionButton), c.on) << label;
        EXPECT_EQ(keys::DM_Progress.get(), c.progressAfter) << label;
        // True for the three rows where the day is started over. The stamp must then become today,
        // or the next visit would start the day over again.
        if (c.progressAfter == 0 && c.tutorial == 1 && c.progress == 2) {
            EXPECT_EQ(keys::C_Date.get(), today) << label;
        }
    }
}

TEST_F(MenusTest, TheDailyButtonKeepsOnlyMissionNumbersZeroToFive) {
    struct Case {
        int stored;
        int kept;
    };
    // The values around both ends of the range: -1 and 6 fall outside and become 0, while 5 is
    // still kept.
    for (const Case& c : {Case{7, 0}, Case{-1, 0}, Case{3, 3}, Case{5, 5}, Case{6, 0}}) {
        load(kMenu);
        keys::Current_DM.set(c.stored);
        e.findObjectOfType<DailyMissionTimer>()->PlayDailyMission();
        EXPECT_EQ(keys::Current_DM.get(), c.kept) << c.stored;
        // From 0 to 1 marks a daily mission as under way; ordinary play below has to take it back
        // to 0.
        EXPECT_EQ(keys::DM_Progress.get(), 1);
        frames(1);
        EXPECT_EQ(e.sceneName(), "Loading");
        // The menu's ordinary play after it is no daily mission.
        load(kMenu);
        hub()->play();
        EXPECT_EQ(keys::DM_Progress.get(), 0);
        // Lets the scene change asked for by play happen now, before the next row loads the menu
        // again.
        frames(1);
    }
}

}  // namespace
