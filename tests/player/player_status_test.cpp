// The dog's needs: draining in scaled time while in play, failing the quest once on the displayed
// bar, never below zero, and the loading and growth of the stored statistics.
#include <gtest/gtest.h>

#include "platform/ui/image.h"
#include "play_scene.h"
#include "quest/quest_manager.h"

using namespace pw;
using namespace player_test;

namespace {

class NeedsTest : public PlayTest {
protected:
    // Seconds of play until the revive offer shows (the quest failed), at most `limit`.
    float secondsUntilFailure(float limit, float drinkAt = -1) {
        const float dt = 1.0f / 60.0f;
        float t = 0;
        bool drank = false;
        while (t < limit && !shown("RevivePanel")) {
            frames(1, dt);
            t += dt;
            if (!drank && drinkAt >= 0 && t >= drinkAt) {
                needs()->CurrentDrinkStatus = float(needs()->DrinkStatus);  // a drink
                drank = true;
            }
        }
        return t;
    }
    float fill(std::string_view bar) { return get<Image>(bar)->fillAmount; }
};

TEST_F(NeedsTest, AFullStomachRunsOutAfterAbout250SecondsAndTheQuestFailsOnce) {
    for (bool bars : {true, false}) {
        SCOPED_TRACE(bars ? "with bars" : "without bars: judged on the value");
        PlaySetup setup;
        setup.bars = bars;
        ASSERT_TRUE(play(setup));
        ASSERT_NEAR(needs()->CurrentEatStatus, 30.0f, 0.01f);  // full, less the frame since the start
        // Drinking at 200 s does not help hunger.
        const float t = secondsUntilFailure(300.0f, 200.0f);
        EXPECT_GT(t, 249.5f);
        EXPECT_LT(t, 251.0f);
        EXPECT_TRUE(shown("RevivePanel"));
        EXPECT_FLOAT_EQ(needs()->CurrentEatStatus, 0.0f);
        if (bars) {
            EXPECT_FLOAT_EQ(fill("EatBar"), 0.0f);
        }
        // Out of play now: nothing more drains and no second failure comes.
        const float drink = needs()->CurrentDrinkStatus;
        e.time().timeScale = 1;
        seconds(5);
        EXPECT_FLOAT_EQ(needs()->CurrentDrinkStatus, drink);
        EXPECT_FALSE(quest()->Failed);
        EXPECT_FALSE(shown("FailurePanel"));
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(NeedsTest, NeedsDrainOnlyInPlayAndNeverBelowZero) {
    struct Case {
        const char* what;
        int state;  // 0 in play, 1 out of play, 2 quest completed, 3 quest failed
        float eatAfter10s;
    } cases[] = {
        {"in play", 0, 30.0f - 1.2f},
        {"out of play", 1, 30.0f},
        {"completed", 2, 30.0f},
        {"failed", 3, 30.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuestManager* q = play();
        ASSERT_TRUE(q);
        needs()->CurrentEatStatus = 30;
        needs()->CurrentDrinkStatus = 30;
        if (c.state == 1) q->TagPlayer(false);
        if (c.state == 2) q->isCompleted = true;
        if (c.state == 3) q->Failed = true;
        seconds(10);
        EXPECT_NEAR(needs()->CurrentEatStatus, c.eatAfter10s, 0.01f);
        EXPECT_NEAR(needs()->CurrentDrinkStatus, c.state == 0 ? 30.0f - 0.7f : 30.0f, 0.01f);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }

    // An almost empty need stops at zero.
    PlaySetup noFail;
    ASSERT_TRUE(play(noFail));
    quest()->RevivePanel->setActive(true);  // an offer already stands: no failure report
    needs()->CurrentEatStatus = 0.05f;
    seconds(3);
    EXPECT_FLOAT_EQ(needs()->CurrentEatStatus, 0.0f);
}

TEST_F(NeedsTest, TheBarsTrailTheNeedsAndStartFull) {
    ASSERT_TRUE(play());
    EXPECT_FLOAT_EQ(fill("EatBar"), 1.0f);
    EXPECT_FLOAT_EQ(fill("DrinkBar"), 1.0f);
    needs()->CurrentEatStatus = 15;
    frames(1);
    const float first = fill("EatBar");
    EXPECT_LT(first, 1.0f);
    EXPECT_GT(first, 0.5f);  // eased, not jumped
    seconds(2);
    EXPECT_NEAR(fill("EatBar"), needs()->CurrentEatStatus / 30.0f, 0.003f);
}

TEST_F(NeedsTest, SetStatusLoadsTheStoredStatisticsAndALevelUpGrowsTheNeeds) {
    Settings::setInt("HP", 90);
    Settings::setInt("MP", 40);
    Settings::setInt("MaxExp", 70);
    Settings::setInt("Exp", 12);
    Settings::setInt("Level", 3);
    Settings::setInt("EatStat", 45);
    ASSERT_TRUE(play());
    StatusC* s = stats();
    EXPECT_EQ(s->maxHealth, 90);
    EXPECT_EQ(s->health, 90);
    EXPECT_EQ(s->maxMana, 40);
    EXPECT_FLOAT_EQ(s->mana, 40.0f);
    EXPECT_EQ(s->maxExp, 70);
    EXPECT_EQ(s->exp, 12);
    EXPECT_EQ(s->level, 3);
    EXPECT_EQ(quest()->PlayerLevel, 3);
    EXPECT_EQ(needs()->EatStatus, 45);
    EXPECT_EQ(needs()->DrinkStatus, 30);
    EXPECT_NEAR(needs()->CurrentEatStatus, 45.0f, 0.01f);

    needs()->CurrentEatStatus = 3;
    needs()->setStatus(true);  // keeps the current needs
    EXPECT_FLOAT_EQ(needs()->CurrentEatStatus, 3.0f);

    needs()->UpgradeStatus();
    EXPECT_EQ(needs()->EatStatus, 55);
    EXPECT_EQ(needs()->DrinkStatus, 40);
    EXPECT_EQ(Settings::getInt("EatStat"), 55);
    EXPECT_EQ(Settings::getInt("DrinkStat"), 40);
    EXPECT_FLOAT_EQ(needs()->CurrentEatStatus, 55.0f);
    EXPECT_FLOAT_EQ(needs()->CurrentDrinkStatus, 40.0f);
    EXPECT_FLOAT_EQ(fill("EatBar"), 1.0f);
}

}  // namespace
