// The super attack on a row of wolves: targeting, picks by tap through the camera, the strike's
// timing and kills, a fifth tap, later strikes, cancel, the offer and its video refill.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "combat_fixture.h"
#include "creatures/patrolling_ai_c.h"
#include "game/stored_keys.h"
#include "platform/sdk/ad_network.h"
#include "platform/storage/settings.h"

using namespace combat_test;


// Drives the super attack through whole rounds and checks what the player would see and what is
// stored. A round runs from play() through GetTargets() and taps to BeginSuperAttack() or
// CancelAttack(), and mostly waits until the game buttons show again. The number of strikes left
// is kept in the "S_Atk" setting, so tests that need another number store it before play(). Kills
// are read from the quest manager, wolves' markers and rings from their child objects.
class StrikeTest : public FightTest {
protected:
    // A wolf no longer in the scene counts as not dead here, so a true result also proves that its
    // object still exists.
    bool dead(std::string_view wolf) {
        pw::SceneObject* w = find(wolf);
        return w && w->get<StatusC>()->dead;
    }
    // Relies on wolfJson listing the marker first and the ring second, and on the wolf existing,
    // since find() is not checked.
    bool marked(std::string_view wolf) { return find(wolf)->transform().child(0)->object().activeSelf(); }
    bool ringed(std::string_view wolf) { return find(wolf)->transform().child(1)->object().activeSelf(); }
    int killsCounted() { return quest()->TargetsAchieved; }
};

TEST_F(StrikeTest, TwoPicksDieInTurnAndTheHudComesBackAfterwards) {
    ASSERT_TRUE(play());
    strike()->GetTargets();
    // Time runs at 0.15 while targeting, at 0.7 during the strike and at 1 again afterwards.
    EXPECT_FLOAT_EQ(pw::Time::timeScale(), 0.15f);
    for (const char* w : {"Wolf0", "Wolf1", "Wolf2", "Wolf3", "Wolf4"}) EXPECT_TRUE(marked(w)) << w;
    EXPECT_FALSE(shown("GameBtns"));
    EXPECT_EQ(find("Dog")->tag(), "Untagged");
    EXPECT_FALSE(shown("Confirm"));

    tap("Wolf1");
    EXPECT_EQ(strike()->noOfEnemies, 1);
    EXPECT_FALSE(marked("Wolf1"));
    EXPECT_TRUE(ringed("Wolf1"));
    EXPECT_TRUE(shown("Confirm"));
    tap("Wolf1");  // its marker is gone: a second tap is ignored
    EXPECT_EQ(strike()->noOfEnemies, 1);
    tap("Wolf3");
    EXPECT_EQ(strike()->noOfEnemies, 2);

    strike()->BeginSuperAttack();
    // Read before another frame runs, so the times below count from the confirm. They are game
    // time: at scale 0.7 a frame adds 0.7/60, about 0.0117 seconds.
    const float confirmed = pw::Time::time();
    // The strike is spent at the confirm, before any wolf has died.
    EXPECT_EQ(keys::S_Atk.get(), 0);
    EXPECT_FLOAT_EQ(pw::Time::timeScale(), 0.7f);
    EXPECT_FALSE(shown("Confirm"));
    EXPECT_TRUE(shown("Glow"));

    std::map<std::string, float> diedAt;
    float hudBack = -1;
    runUntil([&] {
        // Keeps the first frame in which each wolf is seen dead; later calls leave the entry
        // alone.
        for (const char* w : {"Wolf1", "Wolf3"})
            if (!diedAt.count(w) && dead(w)) diedAt[w] = pw::Time::time() - confirmed;
        if (hudBack < 0 && shown("GameBtns")) hudBack = pw::Time::time() - confirmed;
        return hudBack >= 0;
    }, 8);
    // The first pick dies 2 seconds after the confirm, the next half a second later, and the HUD
    // returns 1 second after the last. The tolerance is one and a half frames, 0.0175 seconds. 3.5
    // game seconds take 5 seconds of run time, within the limit of 8. A wolf that never died would
    // read as 0 and fail.
    EXPECT_NEAR(diedAt["Wolf1"], 2.0f, 0.7f / 60 * 1.5f);
    EXPECT_NEAR(diedAt["Wolf3"], 2.5f, 0.7f / 60 * 1.5f);
    EXPECT_NEAR(hudBack, 3.5f, 0.7f / 60 * 1.5f);
    EXPECT_FLOAT_EQ(pw::Time::timeScale(), 1.0f);
    EXPECT_EQ(find("Dog")->tag(), "Player");
    EXPECT_FALSE(shown("Glow"));
    EXPECT_EQ(text("StrikeLeft"), "0");
    EXPECT_FALSE(dead("Wolf0") || dead("Wolf2") || dead("Wolf4"));
    for (const char* w : {"Wolf0", "Wolf2", "Wolf4"}) EXPECT_FALSE(marked(w)) << "markers hidden at the end";
    EXPECT_EQ(killsCounted(), 2) << "a \"Kill\" fight quest counts each strike kill once";

    // None left: the next start offers a video instead of targeting.
    strike()->GetTargets();
    EXPECT_TRUE(shown("WatchVideoMsg"));
    EXPECT_FALSE(strike()->GetTarget);
    EXPECT_FLOAT_EQ(pw::Time::timeScale(), 1.0f);
    EXPECT_EQ(find("Dog")->tag(), "Untagged");
    strike()->closeVideoOffer();
    EXPECT_FALSE(shown("WatchVideoMsg"));
    EXPECT_TRUE(shown("GameBtns"));
    EXPECT_EQ(find("Dog")->tag(), "Player");
}

// Four is the most a strike takes. The fourth pick leaves targeting on; the fifth tap ends it
// without picking its wolf, and the count stays at four.
TEST_F(StrikeTest, AFifthTapEndsTargetingAndTheFourPickedDie) {
    ASSERT_TRUE(play());
    strike()->GetTargets();
    for (const char* w : {"Wolf0", "Wolf1", "Wolf2", "Wolf3"}) tap(w);
    EXPECT_EQ(strike()->noOfEnemies, 4);
    EXPECT_TRUE(strike()->GetTarget);
    tap("Wolf4");
    EXPECT_FALSE(strike()->GetTarget);
    EXPECT_FALSE(marked("Wolf4"));
    EXPECT_FALSE(ringed("Wolf4"));
    EXPECT_TRUE(shown("Confirm")) << "the confirm stays for the four";
    strike()->BeginSuperAttack();
    runUntil([&] { return shown("GameBtns"); }, 10);
    for (const char* w : {"Wolf0", "Wolf1", "Wolf2", "Wolf3"}) EXPECT_TRUE(dead(w)) << w;
    EXPECT_FALSE(dead("Wolf4"));
    EXPECT_EQ(killsCounted(), 4);
}

TEST_F(StrikeTest, ALaterStrikeKillsOnlyItsOwnPicks) {
    // Two strikes are needed, as each confirm spends one: 2, then 1, then 0.
    pw::Settings::setInt("S_Atk", 2);
    ASSERT_TRUE(play());
    strike()->GetTargets();
    for (const char* w : {"Wolf0", "Wolf1", "Wolf2"}) tap(w);
    strike()->BeginSuperAttack();
    runUntil([&] { return shown("GameBtns"); }, 10);
    ASSERT_EQ(killsCounted(), 3);

    // This round picks one wolf where the last picked three, so picks left over in the second and
    // third places would show up in the checks below.
    strike()->GetTargets();
    tap("Wolf4");
    strike()->BeginSuperAttack();
    runUntil([&] { return shown("GameBtns"); }, 10);
    EXPECT_TRUE(dead("Wolf4"));
    EXPECT_FALSE(dead("Wolf3"));
    EXPECT_EQ(killsCounted(), 4) << "exactly one more: no earlier pick dies or counts twice";
    EXPECT_EQ(keys::S_Atk.get(), 0);
}

TEST_F(StrikeTest, APickThatDiesBeforeItsTurnIsSkipped) {
    ASSERT_TRUE(play());
    strike()->GetTargets();
    tap("Wolf0");
    tap("Wolf1");
    strike()->BeginSuperAttack();
    // Kills the first pick between the confirm and its turn. That death counts for the quest at
    // once, so the total must end at 2; a 3 would mean the strike counted Wolf0 again.
    find("Wolf0")->get<StatusC>()->Death();
    EXPECT_EQ(killsCounted(), 1);
    runUntil([&] { return shown("GameBtns"); }, 10);
    EXPECT_TRUE(dead("Wolf1"));
    EXPECT_EQ(killsCounted(), 2);
}

TEST_F(StrikeTest, CancelRestoresTimeHidesMarkersAndRingsAndPutsTheDogBack) {
    ASSERT_TRUE(play());
    strike()->GetTargets();
    tap("Wolf2");
    // Cancels with one wolf picked, so both a ring and the remaining markers have to be cleared.
    strike()->CancelAttack();
    EXPECT_FLOAT_EQ(pw::Time::timeScale(), 1.0f);
    EXPECT_FALSE(strike()->GetTarget);
    EXPECT_EQ(strike()->noOfEnemies, 0);
    EXPECT_FALSE(shown("Confirm"));
    EXPECT_TRUE(shown("GameBtns"));
    EXPECT_TRUE(shown("mapPnl"));
    EXPECT_EQ(find("Dog")->tag(), "Player");
    for (const char* w : {"Wolf0", "Wolf1", "Wolf2", "Wolf3", "Wolf4"}) {
        EXPECT_FALSE(marked(w)) << w;
        EXPECT_FALSE(ringed(w)) << w;
    }
    EXPECT_EQ(keys::S_Atk.get(), 1) << "a cancelled targeting spends nothing";
    // The slots were cleared: a confirm now strikes nobody.
    strike()->BeginSuperAttack();
    runUntil([&] { return shown("GameBtns"); }, 10);
    EXPECT_FALSE(dead("Wolf2"));
}

TEST_F(StrikeTest, TapsOnTheGroundOrAnEnemyWithoutMarkerDoNothing) {
    ASSERT_TRUE(play());
    // Two ways to have no marker: Wolf0 keeps its PatrollingAiC but loses the reference, Wolf1
    // loses the component itself. The frame that follows lets the destruction take effect before
    // targeting starts.
    find("Wolf0")->get<PatrollingAiC>()->Target.reset();
    find("Wolf1")->get<PatrollingAiC>()->setEnabled(false);
    pw::destroy(find("Wolf1")->get<PatrollingAiC>());
    frames(1);
    strike()->GetTargets();
    tap("Wolf0");
    tap("Wolf1");
    // The floor box is 1 high and centred at y = -0.5, so its top is at y = 0 and this point lies
    // on it, between the dog and the row of wolves.
    const pw::Vec3 ground = pw::Camera::main()->worldToScreenPoint(pw::Vec3(0, 0, 0));
    input().touchAt(pw::Vec2(ground.x, ground.y));
    frames(3);
    EXPECT_EQ(strike()->noOfEnemies, 0);
    EXPECT_FALSE(shown("Confirm"));
}

TEST_F(StrikeTest, TheOffersVideoGrantsOneMoreOnlyWhenWatchedWhileTheOfferShows) {
    pw::Settings::setInt("S_Atk", 0);
    pw::Settings::setString(pw::AdNetwork::kSdkKeySetting, "test-key");
    ASSERT_TRUE(play());
    pw::AdNetwork& ads = pw::AdNetwork::get();
    pw::AdNetworkConfig c;
    // Short times keep the waits below small: 1 second covers the 0.1 of initialization, 0.4 the
    // 0.2 of loading, and 1.3 the 1 second of video.
    c.initSeconds = 0.1f;
    c.loadSeconds = 0.2f;
    c.videoSeconds = 1.0f;
    ads.initialize();
    ads.setConfig(c);
    seconds(1.0f);
    ASSERT_TRUE(ads.isInitialized());

    // Without the offer on screen nothing is asked or granted.
    strike()->watchVideo();
    EXPECT_FALSE(ads.showing());

    strike()->GetTargets();  // none left: the offer, and a video loads for it
    ASSERT_TRUE(shown("WatchVideoMsg"));
    seconds(0.4f);
    ASSERT_TRUE(ads.isRewardedAdReady(strike()->rewardedAdUnit));
    strike()->watchVideo();
    ASSERT_TRUE(ads.showing());
    EXPECT_EQ(strike()->AttackLeft, 0) << "no reward before the video ends";
    seconds(1.3f);
    EXPECT_EQ(strike()->AttackLeft, 1);
    EXPECT_EQ(keys::S_Atk.get(), 1);
    EXPECT_EQ(text("StrikeLeft"), "1");
    EXPECT_FALSE(shown("WatchVideoMsg"));
    EXPECT_TRUE(shown("GameBtns"));
    EXPECT_EQ(find("Dog")->tag(), "Player");

    // A video closed early grants nothing.
    strike()->UpdateAttacks(-1);
    strike()->GetTargets();
    seconds(0.4f);
    strike()->watchVideo();
    ASSERT_TRUE(ads.showing());
    // Closes the video before a single frame of it has run. The offer then stays up, so the player
    // can try again.
    ads.closeAd();
    seconds(0.2f);
    EXPECT_EQ(strike()->AttackLeft, 0);
    EXPECT_TRUE(shown("WatchVideoMsg"));
}

TEST_F(StrikeTest, AStrikeKillThatEndsTheQuestLeavesTheControlsToTheQuest) {
    FightSetup s;
    s.targets = 1;
    ASSERT_TRUE(play(s));
    strike()->GetTargets();
    tap("Wolf2");
    strike()->BeginSuperAttack();
    // Waits for normal time instead of the game buttons, which stay hidden once the quest is
    // complete; waiting for them would run to the limit.
    runUntil([&] { return pw::Time::timeScale() == 1.0f; }, 8);
    EXPECT_TRUE(quest()->isCompleted);
    EXPECT_FALSE(shown("GameBtns"));
    EXPECT_FALSE(shown("mapPnl"));
    // After an ordinary strike the dog is tagged "Player" again; here the completed quest keeps it
    // untagged, while the time scale still returns to 1.
    EXPECT_EQ(find("Dog")->tag(), "Untagged");
    EXPECT_FLOAT_EQ(pw::Time::timeScale(), 1.0f);
}
