// The play scene's screens on the quest manager: pause and resume, the revive offer, video
// rewards and their offers, the double reward, the text cut-scene player and its skip, the
// companion buttons, the care view and the final panel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "combat/attack_trigger_c.h"
#include "creatures/ai_friend_c.h"
#include "game/stored_keys.h"
#include "platform/sdk/ad_network.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "platform/ui/button.h"
#include "player/game_play.h"
#include "player/player_status.h"
#include "player/status_c.h"
#include "quest_fixture.h"
#include "services/ad_mediation.h"

using namespace quest_test;
using pw::SceneObject;

namespace {

// The scene's rewardedAdUnit, the loads in ads() and the ad manager's rewarded setting share this
// one value, so the video a test makes ready is the one the quest manager asks for.
constexpr const char* kAdUnit = "0123456789abcdef";

// Two quests and the screens' own panels: pause, the double-reward button on the success
// panel, the attack offer, the dialogue box, the care world, the companion and attack buttons
// (each with a pop-up child), and the dog's needs on their own object.
SceneSetup screensScene(const std::string& cutScenes = "[]", const std::string& manager = {}) {
    // Both parameters are raw JSON. cutScenes stands in as a whole array value, while manager is
    // pasted right after it, so it must be empty or start with a comma and hold further manager
    // fields.
    SceneSetup s;
    // Quest index 0 has no reward, index 1 has one. Tests that need a reward pending at the end of
    // a level therefore store "CurrentLevel" 2, which is index 1.
    s.quests = "[" + quest("Fight", 2, "@q0") + ", " + quest("Find", 1, "@q1", R"(, "CanGetReward": true, "RewardItem": "@bone")") + "]";
    // The text is appended to a list that already has entries, hence the leading comma. The "@id"
    // references use the id, while the tests look objects up by name, so renaming an object here
    // breaks findAny() and shown() but not the links between objects.
    s.objectsExtra = R"(, {"id": "q0", "name": "Quest0", "active": false}, {"id": "q1", "name": "Quest1", "active": false},
        {"id": "bone", "name": "Bone", "active": false},
        {"id": "pausepnl", "name": "PausePanel", "active": false},
        {"id": "dbl", "name": "DblRwrd", "components": [{"type": "Button"}]},
        {"id": "atkoffer", "name": "AtkWatchVideoPnl", "active": false},
        {"id": "dialog", "name": "DialogPnl", "active": false},
        {"id": "dialogtext", "name": "DialogueText", "components": [{"type": "Text"}]},
        {"id": "cs", "name": "CutSceneRoot", "active": false},
        {"id": "care", "name": "CareSystem", "active": false}, {"id": "carecanvas", "name": "CareCanvas", "active": false},
        {"id": "carebtn", "name": "CareBtn", "components": [{"type": "Button"}], "children": [
            {"name": "CareInfo", "active": false, "children": [{"name": "CareInfoText", "components": [{"type": "Text"}]}]}]},
        {"id": "clanbtn", "name": "ClanBtn", "components": [{"type": "Button"}], "children": [
            {"name": "ClanInfo", "active": false, "components": [{"type": "Text"}]}]},
        {"id": "petbtn", "name": "PetBtn", "components": [{"type": "Button"}], "children": [
            {"name": "PetInfo", "active": false, "components": [{"type": "Text"}]}]},
        {"id": "firebtn", "name": "FireBtn", "components": [{"type": "Button"}], "children": [
            {"name": "FireInfo", "active": false, "components": [{"type": "Text"}]}]},
        {"id": "needs", "name": "Needs", "components": [{"type": "PlayerStatus", "Stats": "@dog:StatusC",
            "CurrentEatStatus": 30, "CurrentDrinkStatus": 30}]})";
    // Ties the manager's fields to the objects above by id. The text ends without a closing brace
    // because the fixture wraps it in the rest of the manager.
    s.managerExtra = R"(, "pausePanel": "@pausepnl", "DblRwrd": "@dbl", "AtkWatchVideoPnl": "@atkoffer",
        "dialogPnl": "@dialog", "dialogueText": "@dialogtext", "MainCam": "@maincam", "OtherCam": "@othercam",
        "CareSystem": "@care", "careCanvas": "@carecanvas", "CareBtn": "@carebtn", "ClanBtn": "@clanbtn",
        "PetBtn": "@petbtn", "FireBallAttackBtn": "@firebtn", "rewardedAdUnit": ")" +
                       std::string(kAdUnit) + R"(", "CutScenes": )" + cutScenes + manager;
    return s;
}

// Every case plays on a new install with its own engine, so cases never share a scene.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // Ends the engine before the install it ran on, then builds the two in the opposite order. Raw
    // pointers taken before the call, such as a QuestManager*, point into the old scene and must
    // not be used afterwards; tests that loop over cases fetch them again.
    void fresh() {
        m_engine.reset();
        m_install.reset();
        m_install.emplace();
        m_engine = std::make_unique<pw::Engine>();
        pw::log::clear();
    }
    pw::Engine& e() { return *m_engine; }
    // Stages the scene first and commits it only if staging worked, so a broken scene is reported
    // with the loader's first error and the result is null. Callers assert on the result before
    // using it.
    QuestManager* load(const SceneSetup& s) {
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "screens test scene");
        if (!staged) {
            ADD_FAILURE() << (loader.errorTexts().empty() ? "scene does not load" : loader.errorTexts().front());
            return nullptr;
        }
        e().activateLoaded(loader.commit(*staged, e().sceneId()));
        // The frame lets the scene start up before the manager is handed out. Game time has
        // therefore already moved by 1/60 s, which the cut-scene timing test takes off again.
        frames(1);
        return QuestManager::ins;
    }
    // Goes past the briefing into play. Tests of a cut scene or of the final panel use load()
    // instead, since those come up with the scene, before StartGame().
    QuestManager* play(const SceneSetup& s = screensScene()) {
        QuestManager* q = load(s);
        if (q) q->StartGame();
        return q;
    }
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) e().frame(dt);
    }
    // The added half rounds to the nearest whole frame, so a product that falls just under a whole
    // number loses none: 1.6 s gives 96 frames and 0.3 s gives 18.
    void seconds(float s) { frames(int(s * 60.0f + 0.5f)); }
    // Frames of real time (the ad network's clock), whatever the time scale.
    void realSeconds(float s) { seconds(s); }
    // Skips destroyed objects but does not look at whether an object is active, so hidden panels
    // are found too. With several objects of one name the first in the engine's list wins; with
    // none the result is null, which most callers use without a check.
    SceneObject* findAny(std::string_view name) {
        for (const auto& o : e().objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }
    // Also false when a parent is inactive or when no object has the name, so a false result alone
    // does not prove that the object exists.
    bool shown(std::string_view name) {
        SceneObject* o = findAny(name);
        return o && o->activeInHierarchy();
    }
    std::string text(std::string_view name) { return pw::widget::text(pw::Ref<SceneObject>(findAny(name))); }
    // The local ad network, initialised, with short loads and videos and a video ready.
    pw::AdNetwork& ads() {
        // Only the first call in a case does the set-up; later calls just return the network. That
        // first call runs 78 frames (60 for the start, 18 for the load), so it has to come before
        // any state that those frames would change.
        pw::AdNetwork& a = pw::AdNetwork::get();
        if (!a.isInitialized()) {
            // Stored before initialize(), so that the key is there when the network starts.
            pw::Settings::setString(pw::AdNetwork::kSdkKeySetting, "test-key");
            pw::AdNetworkConfig c;
            c.initSeconds = 0.1f;
            c.loadSeconds = 0.2f;
            c.videoSeconds = 1.0f;
            a.initialize();  // takes the configured file's start-up time
            // Applied before the load and the first video, so both use the short times: a load
            // takes 0.2 s, which the 0.3 s wait below covers, and a video 1 s, which the tests
            // outwait with 1.2 s.
            a.setConfig(c);
            realSeconds(1.0f);
            a.loadRewardedAd(kAdUnit);
            realSeconds(0.3f);
        }
        return a;
    }
    // Looked up anew on each call, so the result belongs to the current scene. The scene must
    // contain the dog, as nothing here checks for null.
    StatusC* dogStatus() { return findAny("Dog")->get<StatusC>(); }
    PlayerStatus* needs() { return findAny("Needs")->get<PlayerStatus>(); }

private:
    // Declared before the engine so that it is destroyed after it, the same order that fresh()
    // keeps.
    std::optional<pw::test::FreshInstall> m_install;
    std::unique_ptr<pw::Engine> m_engine;
};

}  // namespace

// ---- Pause ----------------------------------------------------------------------------------

TEST_F(ScreensTest, ResumeRestoresWhatPauseFound) {
    struct Case {
        const char* name;
        float timeScale;  // before the pause (a super attack slows the game)
        bool controls;    // the controls and the minimap were shown
    };
    // The two slowed cases start with the controls hidden. A Resume that simply set the scale to 1
    // and showed the controls would pass the first case and fail these.
    const Case cases[] = {{"play", 1.0f, true}, {"targeting", 0.15f, false}, {"strike", 0.7f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        QuestManager* q = play();
        ASSERT_TRUE(q);
        // The scale and the panels are set before Pause(), since that is the state it has to save.
        pw::Time::setTimeScale(c.timeScale);
        pw::widget::show(q->GameBtns, c.controls);
        pw::widget::show(q->mapPnl, c.controls);
        q->Pause();
        EXPECT_TRUE(shown("PausePanel"));
        EXPECT_FLOAT_EQ(pw::Time::timeScale(), 0.0f);
        EXPECT_FALSE(shown("GameBtns"));
        EXPECT_FALSE(shown("mapPnl"));
        EXPECT_FALSE(pw::widget::clickable(q->pauseBtn));
        // By now the scale is 0 and the controls are hidden. If this press saved them again,
        // Resume() would leave the game frozen and without its controls.
        q->Pause();  // a second press keeps what the first one saved
        frames(3);
        q->Resume();
        EXPECT_FALSE(shown("PausePanel"));
        EXPECT_FLOAT_EQ(pw::Time::timeScale(), c.timeScale);
        EXPECT_EQ(shown("GameBtns"), c.controls);
        EXPECT_EQ(shown("mapPnl"), c.controls);
        EXPECT_TRUE(pw::widget::clickable(q->pauseBtn));
    }
}

TEST_F(ScreensTest, NoPauseOrResumeOverTheReviveFailureOrSuccessPanel) {
    struct Case {
        const char* name;
        std::function<void(QuestManager&)> open;
        float timeScale;
    };
    // The revive offer holds the game at scale 0, while the failure and success panels let it run
    // at 1. The scale is checked after Pause(), which must leave it as the panel set it.
    const Case cases[] = {
        {"revive", [](QuestManager& q) { q.QuestFail(true); }, 0.0f},
        {"failure", [](QuestManager& q) { q.QuestFail(false); }, 1.0f},
        {"success", [](QuestManager& q) { q.QuestCompleted(); }, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        QuestManager* q = play();
        ASSERT_TRUE(q);
        c.open(*q);
        q->Pause();
        EXPECT_FALSE(shown("PausePanel"));
        EXPECT_FLOAT_EQ(pw::Time::timeScale(), c.timeScale);

        // A panel that comes up over the pause keeps the game as it holds it.
        fresh();
        QuestManager* p = play();
        ASSERT_TRUE(p);
        p->Pause();
        c.open(*p);
        // Read after the panel has opened over the pause, so the test states no fixed values:
        // whatever the panel left is what Resume() has to leave alone.
        const bool clickable = pw::widget::clickable(p->pauseBtn);
        const float scale = pw::Time::timeScale();
        p->Resume();
        EXPECT_FLOAT_EQ(pw::Time::timeScale(), scale);
        EXPECT_EQ(pw::widget::clickable(p->pauseBtn), clickable);
        EXPECT_FALSE(shown("GameBtns"));
    }
}

// ---- Revive ---------------------------------------------------------------------------------

TEST_F(ScreensTest, ARevivePaysOrTakesAVideoAndBringsTheStarvedDogBack) {
    struct Case {
        const char* name;
        std::int64_t coins;
        bool paid;
        bool revived;
        std::int64_t coinsAfter;
        // Paying restores 70 percent of each maximum: 84 of 120, 42 of 60 and 21 of 30. The video
        // restores 40 percent: 48, 24 and 12. A refused payment leaves all three at 0.
        int health, mana, eat;  // of 120 health, 60 mana and a stomach of 30
    };
    // The price is 1000 coins. Holding exactly 1000 is enough and leaves 0, while 999 is refused
    // and nothing is taken.
    const Case cases[] = {
        {"paid with 1000", 1000, true, true, 0, 84, 42, 21},
        {"paid with 5000", 5000, true, true, 4000, 84, 42, 21},
        {"paid with 999", 999, true, false, 999, 0, 0, 0},
        {"video", 999, false, true, 999, 48, 24, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Set before the scene loads, so the manager starts from this balance; TotalScore is
        // compared with the wallet after the revive.
        ASSERT_TRUE(pw::Wallet::set("coins", c.coins));
        QuestManager* q = play();
        ASSERT_TRUE(q);
        // Done while the dog still lives, because getting the network ready runs frames of the
        // scene.
        if (!c.paid) ads();
        // Starved and then killed: the empty stomach and the death both stand.
        needs()->CurrentEatStatus = 0;
        // Two thirds of a second with the stomach empty, so the need has time to act before the
        // dog is killed.
        frames(40);
        // With mana and health at 0, the values checked after the revive can only come from the
        // revive itself.
        dogStatus()->mana = 0;
        dogStatus()->health = 0;
        dogStatus()->Death();
        ASSERT_TRUE(shown("RevivePanel"));
        ASSERT_FLOAT_EQ(pw::Time::timeScale(), 0.0f);

        if (c.paid) {
            q->RevivePlayer(true);
        } else {
            q->WatchVideoForReviveAndReward(1);
            ASSERT_TRUE(ads().showing());
            EXPECT_TRUE(shown("RevivePanel")) << "nothing before the video ends";
            // The video lasts 1 s and the wait is 1.2 s. The game stands at scale 0 meanwhile, yet
            // the video runs on, since the network counts real time.
            realSeconds(1.2f);
        }
        EXPECT_EQ(pw::Wallet::get("coins"), c.coinsAfter);
        EXPECT_EQ(q->TotalScore, c.coinsAfter);
        EXPECT_EQ(dogStatus()->health, c.health);
        EXPECT_EQ(int(dogStatus()->mana), c.mana);
        // A refused payment changes nothing: the offer stays up, the game stays held and the dog
        // stays dead. The checks below are for a dog that came back, so the case ends here.
        if (!c.revived) {
            EXPECT_TRUE(shown("RevivePanel"));
            EXPECT_FLOAT_EQ(pw::Time::timeScale(), 0.0f);
            EXPECT_TRUE(dogStatus()->dead);
            continue;
        }
        EXPECT_FLOAT_EQ(pw::Time::timeScale(), 1.0f);
        EXPECT_EQ(findAny("Dog")->tag(), "Player");
        EXPECT_TRUE(shown("GameBtns"));
        EXPECT_TRUE(shown("mapPnl"));
        EXPECT_TRUE(pw::widget::clickable(q->pauseBtn));
        EXPECT_FALSE(dogStatus()->dead);
        EXPECT_NEAR(needs()->CurrentEatStatus, float(c.eat), 0.1f);  // drained since for a moment
        EXPECT_FALSE(q->reward);
        // The needs run once more on the refilled stomach. If the revive had left it at 0, the
        // same starvation could bring a panel straight back.
        frames(1);
        EXPECT_FALSE(shown("RevivePanel")) << "the refilled need fails nothing";
        EXPECT_FALSE(shown("FailurePanel"));
        // A second death offers the revive again.
        dogStatus()->health = 0;
        dogStatus()->Death();
        EXPECT_TRUE(shown("RevivePanel"));
    }
}

// ---- Video rewards --------------------------------------------------------------------------

TEST_F(ScreensTest, AVideoRewardIsGrantedOnlyWhileItsOfferShows) {
    struct Case {
        const char* name;
        int kind;
        bool closeOffer;  // the offer closes while the video plays
        bool closeVideo;  // the player closes the video before its end
        bool granted;
    };
    // Kind 1 is the revive, 2 the double reward and 3 the attacks. Each kind runs once with its
    // offer open to the end and once with the offer closed during the video; the last case keeps
    // the offer but cuts the video short.
    const Case cases[] = {
        {"revive", 1, false, false, true},         {"revive declined meanwhile", 1, true, false, false},
        {"double", 2, false, false, true},         {"double, panel left", 2, true, false, false},
        {"attacks", 3, false, false, true},        {"attacks, offer closed", 3, true, false, false},
        {"revive, video closed early", 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        pw::Settings::setInt("DM_Progress", 1);  // a daily mission: its success adds no bonus
        QuestManager* q = play();
        ASSERT_TRUE(q);
        pw::AdNetwork& a = ads();
        // Attack 0 is emptied and selected, so that a granted video shows as a count of 3 and a
        // withheld one as 0.
        keys::AttackCount(0).set(0);
        findAny("Dog")->get<AttackTriggerC>()->currentAttackId = 0;
        // The score that a finished quest pays out: 250 coins on success, and 500 once the double
        // reward has been granted.
        q->currentScore = 250;
        if (c.kind == 1) q->QuestFail(true);
        if (c.kind == 2) q->QuestCompleted();
        if (c.kind == 3) {
            pw::widget::show(q->AtkWatchVideoPnl, true);
            q->TagPlayer(false);
        }
        // The request is honoured only under a visible offer, so the offer must be up first;
        // otherwise the case would test nothing.
        ASSERT_TRUE(q->videoOfferShows(c.kind));
        q->WatchVideoForReviveAndReward(c.kind);
        ASSERT_TRUE(a.showing());
        EXPECT_TRUE(q->reward);
        if (c.closeOffer) {
            // Each kind closes its offer in its own way. Declining the revive fails the quest for
            // good, which pays the score of 250, and that is why this one revive case expects
            // coins.
            if (c.kind == 1) q->QuestFail(false);
            if (c.kind == 2) pw::widget::show(q->SuccessPanel, false);
            if (c.kind == 3) findAny("Dog")->get<AttackTriggerC>()->closeVideoOffer();
        }
        if (c.closeVideo) {
            // Closes the video 0.3 s into its 1 s. The longer wait below then shows that no reward
            // arrives late, at the moment when the full video would have ended.
            realSeconds(0.3f);
            a.closeAd();
        }
        realSeconds(1.2f);
        EXPECT_FALSE(a.showing());
        // The dog may be tagged "Player" with no revive panel up in the other kinds as well, so
        // the comparison below counts this only for kind 1.
        const bool revived = findAny("Dog")->tag() == "Player" && !shown("RevivePanel");
        EXPECT_EQ(revived && c.kind == 1, c.granted && c.kind == 1);
        // Kind 2 has 250 from the success itself and 500 if doubled. Kind 1 has 250 only when the
        // offer was declined. The remaining cases end with an empty wallet.
        EXPECT_EQ(pw::Wallet::get("coins"), c.kind == 2 ? (c.granted ? 500 : 250) : (c.closeOffer && c.kind == 1 ? 250 : 0));
        EXPECT_EQ(keys::AttackCount(0).get(), c.kind == 3 && c.granted ? 3 : 0);
        if (c.kind == 2 && c.granted) {
            EXPECT_EQ(text("SuccessScore"), "500");
            EXPECT_FALSE(shown("DblRwrd"));
            // The offer has gone: another completion, or the operation itself, adds nothing.
            q->reward = true;
            // Puts back the state of a pending double-reward request, so only the hidden offer can
            // stop the second payment.
            q->ad = 2;
            q->videoWatched();
            q->DoubleReward();
            EXPECT_EQ(pw::Wallet::get("coins"), 500);
        }
        // Each request leaves the network once it is granted or over.
        EXPECT_EQ(a.rewarded.onRewardReceived.size(), 0u);
        EXPECT_EQ(a.rewarded.onHidden.size(), 0u);
        if (!c.closeVideo) {
            EXPECT_FALSE(q->reward);
        }
    }
}

TEST_F(ScreensTest, AVideoRequestEndsWithTheSceneAndWithoutAnOfferNothingIsAsked) {
    QuestManager* q = play();
    ASSERT_TRUE(q);
    pw::AdNetwork& a = ads();
    q->WatchVideoForReviveAndReward(1);  // no revive offer shows
    EXPECT_FALSE(a.showing());
    EXPECT_FALSE(q->reward);

    q->QuestFail(true);
    q->WatchVideoForReviveAndReward(1);
    ASSERT_TRUE(a.showing());
    EXPECT_EQ(a.rewarded.onRewardReceived.size(), 1u);
    // Destroying the manager while its video plays must take its listener off the network, which
    // outlives the scene objects. The frame after it lets the destruction take effect.
    pw::destroy(findAny("GameManager"));
    frames(1);
    EXPECT_EQ(a.rewarded.onRewardReceived.size(), 0u);
    realSeconds(1.2f);  // the completion reaches nobody
    // The dog lost its "Player" tag when the quest failed; still being untagged shows that the
    // finished video revived nobody.
    EXPECT_EQ(findAny("Dog")->tag(), "Untagged");
}

TEST_F(ScreensTest, ThroughTheAdManagerOnlyTheScenesOwnRequestIsPaid) {
    struct Case {
        const char* name;
        int kind;
        bool foreign;  // another screen's video plays instead, while the offer shows
        bool granted;
    };
    const Case cases[] = {
        {"revive", 1, false, true},
        {"double", 2, false, true},
        {"revive, another screen's video", 1, true, false},
        {"double, another screen's video", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // A daily mission again, so that success pays the bare score of 250.
        pw::Settings::setInt("DM_Progress", 1);
        pw::Settings::setString(pw::AdNetwork::kSdkKeySetting, std::string(86, 'k'));
        pw::Settings::setString(AdMediation::kRewardedSetting, kAdUnit);
        QuestManager* q = play();
        ASSERT_TRUE(q);
        // Created once the settings are stored, so they are in place when it starts; the frame
        // after it gives it that start before the short times are set.
        AdMediation* m = e().create("App")->add<AdMediation>();
        frames(1);
        pw::AdNetworkConfig cfg;
        cfg.initSeconds = 0.1f;
        cfg.loadSeconds = 0.2f;
        cfg.videoSeconds = 1.0f;
        pw::AdNetwork& a = pw::AdNetwork::get();
        a.setConfig(cfg);
        q->currentScore = 250;
        if (c.kind == 1) q->QuestFail(true);  // time scale 0 while the revive offer shows
        if (c.kind == 2) q->QuestCompleted();
        // Long enough for start and load, 0.3 s together. In the revive cases the game is at scale
        // 0 here, and the network still gets ready.
        realSeconds(1.0f);
        ASSERT_TRUE(a.isRewardedAdReady(kAdUnit));
        // The pet button stands for another screen that asks for a video. The quest manager made
        // no request, so the completion must not pay it although its offer is on show.
        if (c.foreign) m->ShowRewardedAd(*findAny("PetBtn")->get<pw::Button>());
        else q->WatchVideoForReviveAndReward(c.kind);
        ASSERT_TRUE(a.showing());
        realSeconds(1.2f);
        const bool revived = findAny("Dog")->tag() == "Player" && !shown("RevivePanel");
        EXPECT_EQ(revived && c.kind == 1, c.granted && c.kind == 1);
        EXPECT_EQ(pw::Wallet::get("coins"), c.kind == 2 && c.granted ? 500 : (c.kind == 2 ? 250 : 0));
        // The event is static and so outlives the scene. A listener left on it would be called for
        // videos of later scenes.
        EXPECT_EQ(AdMediation::onRewardedVideoAdCompletedEvent.size(), 0u) << "the request is over";
        pw::Settings::deleteKey(AdMediation::kRewardedSetting);
    }
}

// ---- Text cut scenes ------------------------------------------------------------------------

TEST_F(ScreensTest, ATextCutSceneTypesItsTextThenShowsTheBriefing) {
    struct Case {
        int level;      // stored "CurrentLevel": quest index + 1
        float frameStep;
        double briefingAt;
    };
    // Ten letters at 0.05 s each take 0.5 s, so the briefing comes 7 s after the typing in quest 0
    // and 4 s after it in quest 1. Each quest runs at two frame steps, so a delay that depended on
    // the frame rate would miss one of them.
    const Case cases[] = {{1, 1.0f / 60, 7.5}, {1, 0.05f, 7.5}, {2, 1.0f / 60, 4.5}, {2, 0.05f, 4.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quest " << c.level - 1 << ", step " << c.frameStep);
        fresh();
        pw::Settings::setInt("CurrentLevel", c.level);
        const std::string cs = R"([{"id": 4, "UseInLevel": )" + std::to_string(c.level - 1) +
                               R"(, "Dialogues": "0123456789", "CutScene": "@cs"}])";
        QuestManager* q = load(screensScene(cs));
        ASSERT_TRUE(q);
        const double begun = e().time().time - (1.0 / 60);  // the cut scene began with the scene
        // The briefing is recognised by its text, the objective of the current quest, rather than
        // by a panel.
        auto briefing = [&] { return pw::widget::text(q->InstructionalDiscription) == q->Quest[std::size_t(q->currentQuest)].QuestObjective; };
        bool typed = false;
        double shownAt = -1;
        // The limit of 10 s keeps a cut scene that never ends from looping for ever. shownAt then
        // stays at -1 and the check after the loop fails.
        while (e().time().time - begun < 10.0) {
            e().frame(c.frameStep);
            const double t = e().time().time - begun;
            if (!typed && text("DialogueText") == "0123456789") {
                typed = true;
                // The first letter stands at 0 s, so the tenth comes nine steps of 0.05 s later.
                // One frame of tolerance is needed because the text is looked at only once per
                // frame.
                EXPECT_NEAR(t, 0.45, c.frameStep + 1e-6);  // the tenth letter; its own 0.05 s follows
            }
            if (briefing()) {
                shownAt = t;
                break;
            }
            // Reached only while the briefing is not up, as the frame that shows it leaves the
            // loop first. The dog must stay out of play and the main camera off for the whole
            // scene.
            EXPECT_EQ(findAny("Dog")->tag(), "Untagged");
            EXPECT_TRUE(shown("CutSceneRoot"));
            EXPECT_TRUE(shown("DialogPnl"));
            EXPECT_FALSE(shown("MainCam"));
        }
        EXPECT_TRUE(typed);
        EXPECT_NEAR(shownAt, c.briefingAt, c.frameStep + 1e-6);
        EXPECT_FALSE(shown("CutSceneRoot"));
        EXPECT_FALSE(shown("DialogPnl"));
        EXPECT_FALSE(q->Player->compareTag("Player")) << "the briefing waits out of play";
    }
}

TEST_F(ScreensTest, ASkipEndsOnlyTheCutScene) {
    struct Case {
        const char* name;
        bool atEnd;
    };
    for (const Case& c : {Case{"start", false}, Case{"end with a reward pending", true}}) {
        SCOPED_TRACE(c.name);
        fresh();
        pw::Settings::setInt("CurrentLevel", 2);
        const std::string cs = std::string(R"([{"id": 1, "UseInLevel": 1, "Dialogues": "Find the pup!", "CutScene": "@cs", "UseAtLevelEnd": )") +
                               (c.atEnd ? "true" : "false") + "}]";
        QuestManager* q = load(screensScene(cs));
        ASSERT_TRUE(q);
        if (c.atEnd) {
            // For the level-end case the quest is played to its one target. The check then starts
            // the cut scene instead of completing the quest, so the reward item is still to come
            // when the skip happens.
            q->StartGame();
            q->TargetsAchieved = 1;
            q->CheckQuestProgress();
        }
        // Twelve frames are 0.2 s, enough for about five of the 13 letters. The skip therefore
        // arrives in the middle of the typing and has to fill in the rest itself.
        frames(12);
        ASSERT_TRUE(shown("DialogPnl"));
        ASSERT_NE(text("DialogueText"), "Find the pup!");
        q->MagicAttack(0);  // a pop-up whose hide is pending on the quest manager
        ASSERT_TRUE(shown("FireInfo"));
        q->SkipCutScene();
        EXPECT_EQ(text("DialogueText"), "Find the pup!");
        EXPECT_FALSE(shown("CutSceneRoot"));
        EXPECT_FALSE(shown("DialogPnl"));
        // At the end of a level the skip goes on to the reward item and gives the dog and its
        // controls back. At the start it goes on to the briefing.
        if (c.atEnd) {
            EXPECT_TRUE(shown("Bone"));
            EXPECT_TRUE(q->CS_Played);
            EXPECT_FALSE(q->inCutScene);
            EXPECT_TRUE(shown("GameBtns"));
            EXPECT_EQ(findAny("Dog")->tag(), "Player");
        } else {
            EXPECT_TRUE(shown("InstructionPanel"));
            EXPECT_EQ(pw::widget::text(q->InstructionalDiscription), "Objective Find");
        }
        // The pop-up must go away by itself within this time. A skip that stopped all pending work
        // on the quest manager, not just the cut scene, would leave it on screen.
        seconds(1.6f);
        EXPECT_FALSE(shown("FireInfo")) << "the pop-up's hide was not stopped";
        q->SkipCutScene();  // nothing plays: nothing happens
        EXPECT_EQ(q->isCompleted, false);
    }
}

// ---- Companions -----------------------------------------------------------------------------

TEST_F(ScreensTest, TheClanAndPetButtonsCallLivingCompanionsFromTheirLevel) {
    struct Case {
        const char* name;
        int level;      // the dog's stored level
        bool noPlayer;
        bool called;
    };
    // Level 10 is exactly the unlock level and is enough; 9 is not. With no dog the level is high
    // enough, yet the call is refused with the same text.
    const Case cases[] = {{"unlocked", 10, false, true}, {"locked", 9, false, false}, {"no dog", 10, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        pw::Settings::setInt("Level", c.level);
        SceneSetup s = screensScene("[]", R"(, "companions": ["@c1", "@c2", "@c3", "@gone"], "Pet": "@pet",
            "Unlock_Clan_At": 10, "Unlock_Pet_At": 35)");
        // The four list entries cover what the call must tell apart: a companion without a StatusC
        // counts as living, one with health is called, one marked dead stays hidden, and one is
        // destroyed before the call, so its entry refers to nothing.
        s.objectsExtra += R"(, {"id": "c1", "name": "Clan1", "active": false, "components": [{"type": "AIfriendC", "freeze": true}]},
            {"id": "c2", "name": "Clan2", "active": false, "components": [{"type": "StatusC", "maxHealth": 10, "health": 10}, {"type": "AIfriendC", "freeze": true}]},
            {"id": "c3", "name": "Clan3", "active": false, "components": [{"type": "StatusC", "dead": true}, {"type": "AIfriendC", "freeze": true}]},
            {"id": "gone", "name": "Gone", "active": false},
            {"id": "pet", "name": "PetDog", "active": false, "components": [{"type": "AIfriendC", "freeze": true}]},
            {"id": "master", "name": "Master"})";
        QuestManager* q = load(s);
        ASSERT_TRUE(q);
        q->StartGame();
        // Set by hand so that the test can see the called companions take over the dog's own
        // master, and not the dog.
        findAny("Dog")->get<GamePlay>()->Master = findAny("Master");
        pw::destroy(findAny("Gone"));
        frames(1);
        if (c.noPlayer) q->Player.reset();

        q->CallyourClan();
        EXPECT_EQ(shown("Clan1"), c.called);
        EXPECT_EQ(shown("Clan2"), c.called);
        EXPECT_FALSE(shown("Clan3")) << "a dead companion stays away";
        EXPECT_EQ(shown("ClanInfo"), !c.called);
        if (!c.called) {
            EXPECT_EQ(text("ClanInfo"), "You can't Call the Clan.");
        }
        if (c.called) {
            for (const char* name : {"Clan1", "Clan2"}) {
                auto* f = findAny(name)->get<AIfriendC>();
                EXPECT_FALSE(f->freeze);
                EXPECT_EQ(f->master.get(), findAny("Master"));
                // Called companions are moved next to the dog, at the fixed distance kBesideDog,
                // wherever they stood before.
                EXPECT_NEAR(glm::length(findAny(name)->transform().position() - findAny("Dog")->transform().position()),
                            GamePlay::kBesideDog, 1e-3f);
            }
            EXPECT_TRUE(q->withFriends);
            q->CallyourClan();  // they are out: the button goes
            EXPECT_FALSE(pw::widget::clickable(q->ClanBtn));
        }

        // The pet comes from level 35, which its locked text quotes.
        q->CallyourPet();
        EXPECT_FALSE(shown("PetDog"));
        EXPECT_TRUE(shown("PetInfo"));
        EXPECT_EQ(text("PetInfo"), "Unlocks at Level 35");
        seconds(1.6f);
        EXPECT_FALSE(shown("PetInfo"));
        EXPECT_FALSE(shown("ClanInfo"));
        // The pet and the return of the companions need the clan to be out, so the refused cases
        // stop here.
        if (!c.called) continue;
        // Raised on the running manager, which shows that the pet's unlock level is compared at
        // the time of the call.
        q->PlayerLevel = 35;
        q->CallyourPet();
        EXPECT_TRUE(shown("PetDog"));
        EXPECT_FALSE(findAny("PetDog")->get<AIfriendC>()->freeze);
        EXPECT_TRUE(q->withPet);
        // The called companions go and come back with the dog.
        q->TagPlayer(false);
        EXPECT_FALSE(shown("Clan1"));
        EXPECT_FALSE(shown("PetDog"));
        q->TagPlayer(true);
        EXPECT_TRUE(shown("Clan1"));
        EXPECT_TRUE(shown("PetDog"));
    }
}

// ---- Care view and the final panel ----------------------------------------------------------

TEST_F(ScreensTest, TheCareViewOpensOnlyInItsQuests) {
    struct Case {
        int quest;
        const char* info;  // the pop-up's text, "" for none
        bool opens, clickable;
    };
    // Quests 3 and 9 answer with a number in the pop-up and keep the button usable, quest 17
    // disables the button without a pop-up, and quests 5 and 15 open the view.
    const Case cases[] = {{3, "12", false, true}, {9, "25", false, true}, {17, "", false, false}, {5, "", true, true}, {15, "", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quest);
        fresh();
        QuestManager* q = play();
        ASSERT_TRUE(q);
        // Set directly, although the scene lists only two quests: opening the care view depends on
        // the number alone here. These cases must not go on to anything that looks the quest up in
        // the list.
        q->currentQuest = c.quest;
        q->OpenCloseCare(true);
        // Looks at the first character, so an empty text means that no pop-up is expected.
        EXPECT_EQ(shown("CareInfo"), *c.info != 0);
        EXPECT_EQ(text("CareInfoText"), c.info);
        EXPECT_EQ(pw::widget::clickable(q->CareBtn), c.clickable);
        EXPECT_EQ(shown("CareSystem"), c.opens);
        EXPECT_EQ(shown("CareCanvas"), c.opens);
        EXPECT_EQ(shown("Dog"), !c.opens);
        EXPECT_EQ(shown("mapPnl"), !c.opens);
        EXPECT_EQ(shown("MainCam"), !c.opens);
        // Closing is also tried where the view never opened, and has to leave the dog, the map and
        // the controls shown in either case.
        q->OpenCloseCare(false);
        EXPECT_FALSE(shown("CareSystem"));
        EXPECT_TRUE(shown("Dog"));
        EXPECT_TRUE(shown("mapPnl"));
        EXPECT_TRUE(shown("GameBtns"));
    }
}

TEST_F(ScreensTest, AStoredLevelBeyondTheListShowsTheFinalPanelUnpaid) {
    // Level 7 is quest index 6, while the scene has only indexes 0 and 1. The final panel must
    // come up on loading, so the test does not call StartGame().
    pw::Settings::setInt("CurrentLevel", 7);
    QuestManager* q = load(screensScene());
    ASSERT_TRUE(q);
    EXPECT_TRUE(shown("QuestEndPanel"));
    EXPECT_TRUE(q->GameEnd);
    q->QuestEndNext();
    frames(1);
    EXPECT_EQ(pw::Wallet::get("coins"), 0);
    EXPECT_TRUE(pw::log::contains("LevelSelection"));
}
