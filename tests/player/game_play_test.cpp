// The dog's contacts and actions: water, check points of every kind, rewards, the eat button and
// eating capped at capacity, drinking, and the level-up show.
#include <gtest/gtest.h>

#include "creatures/ai_set_c.h"
#include "creatures/follow_player.h"
#include "creatures/herding_animal.h"
#include "platform/anim/animator.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/storage/wallet.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "play_scene.h"
#include "player/character_motor_c.h"
#include "world/map_marker.h"
#include "world/spawn_system.h"

using namespace pw;
using namespace player_test;

namespace {

// Runs the dog through a small loaded scene and checks what its contacts and actions leave behind.
// Each test fills a PlaySetup, calls play() to load the scene and put the dog in play, then lets
// time pass with seconds() or frames() and reads the results from the dog's components, the quest
// manager and the HUD objects. The "Player" tag is the sign used throughout for the dog being in
// play: it goes when a timed action starts and returns when the action ends. Tests that loop over
// cases destroy the whole scene after each one, because objects are looked up by name.
class GamePlayTest : public PlayTest {
protected:
    CharacterMotorC* motor() { return get<CharacterMotorC>("Dog"); }
    bool tagged() { return find("Dog")->compareTag("Player"); }
    // Compares whole lines, so a longer message that merely contains the text is not counted.
    int logCount(std::string_view text) {
        int n = 0;
        for (const auto& l : log::lines()) n += l.text == text;
        return n;
    }
    // Returns JSON that starts with a comma, because it is appended to a list of scene objects
    // that already has entries. The position is pasted in as array text, such as "[0, 0.4, 1.4]".
    // Passing false for body leaves out the Rigidbody and keeps the rest the same.
    static std::string carcass(const char* position, bool body = true) {
        return std::string(R"(, {"name": "Carcass", "tag": "DeathBody", "position": )") + position +
               R"(, "components": [{"type": "BoxCollider", "size": [0.6, 0.6, 0.6]})" +
               (body ? R"(, {"type": "Rigidbody"})" : "") + "]}";
    }
};

// ---- Eating ---------------------------------------------------------------------------------

TEST_F(GamePlayTest, EatingTakesFiveSecondsAndIsCappedAtCapacity) {
    // A meal is worth 10 and the capacity is 30: 10 becomes 20, 25 would become 35 and stops at
    // 30, and a full dog stays at 30 but still goes through the whole meal.
    struct Case {
        float before, after;
    } cases[] = {{25, 30}, {10, 20}, {30, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        PlaySetup setup;
        setup.objects = carcass("[0, 0.4, 1.4]");
        QuestManager* q = play(setup);
        ASSERT_TRUE(q);
        // The eat button is inactive in the scene's JSON, so it takes running frames near the food
        // before it can show.
        seconds(0.5f);
        ASSERT_TRUE(shown("EatBtn"));
        // Both values are set after the half second of waiting, so the drain during that time does
        // not enter the sums below.
        stats()->health = 50;
        needs()->CurrentEatStatus = c.before;
        // Called directly, since this scene gives the eat button no click handler.
        q->EatAnAnimal();
        EXPECT_TRUE(gp()->inAction);
        EXPECT_EQ(gp()->Eatable.get(), find("Carcass"));
        EXPECT_FALSE(get<Rigidbody>("Carcass")->useGravity);  // held
        EXPECT_FALSE(tagged());
        EXPECT_FALSE(shown("MainCam"));
        EXPECT_TRUE(shown("OtherCam"));
        EXPECT_TRUE(get<Animator>("Dog")->getBool("isEating"));
        seconds(2.0f);
        // The ring must be between 0.449 and 0.551 here. It is therefore not simply the elapsed
        // share of the five seconds, which would be 2 / 5 = 0.4.
        EXPECT_NEAR(get<Image>("EatRing")->fillAmount, 0.5f, 0.051f);
        EXPECT_FALSE(get<Button>("EatBtn")->interactable);
        // Brackets the moment of the meal: 2.0 + 2.9 = 4.9 s is still too early, and the next 0.2
        // s brings it to 5.1 s.
        seconds(2.9f);
        EXPECT_EQ(gp()->meals, 0);
        seconds(0.2f);
        EXPECT_EQ(gp()->meals, 1);
        EXPECT_NEAR(needs()->CurrentEatStatus, c.after, 0.02f);  // a frame of drain since
        // A meal heals 15: 50 + 15 = 65, well under the maximum of 100, so no cap hides the
        // amount.
        EXPECT_EQ(stats()->health, 65);
        EXPECT_FALSE(gp()->inAction);
        EXPECT_TRUE(tagged());
        EXPECT_TRUE(shown("MainCam"));
        EXPECT_FALSE(shown("OtherCam"));
        EXPECT_TRUE(get<Rigidbody>("Carcass")->useGravity);  // dropped
        EXPECT_FALSE(get<Animator>("Dog")->getBool("isEating"));
        EXPECT_FLOAT_EQ(get<Image>("EatRing")->fillAmount, 0.0f);
        // The experience for a meal is checked as a range, 25 up to but not including 50, rather
        // than as one number.
        EXPECT_GE(q->pendingExp, 25);
        EXPECT_LT(q->pendingExp, 50);
        // The next case loads another scene with the same object names into the same engine. The
        // old objects go first and a frame runs, so that find("Carcass") cannot return the one
        // from this case.
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(GamePlayTest, TheEatButtonShowsOnlyWithFoodWithinBiteReach) {
    struct Case {
        const char* what;
        std::string food;
        bool shows;
    } cases[] = {
        {"carcass at 1.4", carcass("[0, 0.4, 1.4]"), true},
        {"carcass at 3", carcass("[0, 0.4, 3]"), false},
        {"no rigid body", carcass("[0, 0.4, 1.4]", false), false},
        {"no food", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaySetup setup;
        setup.objects = c.food;
        QuestManager* q = play(setup);
        ASSERT_TRUE(q);
        seconds(0.5f);
        EXPECT_EQ(shown("EatBtn"), c.shows);
        if (!c.shows) {
            // Nothing to eat: the press changes nothing, and the dog stays in play.
            q->EatAnAnimal();
            EXPECT_FALSE(gp()->inAction);
            EXPECT_TRUE(tagged());
            EXPECT_TRUE(shown("MainCam"));
            EXPECT_TRUE(shown("GameBtns"));
            // Waits a further second so that an action which started late would also be noticed by
            // its effect on the tag.
            seconds(1.0f);
            EXPECT_TRUE(tagged());
        }
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(GamePlayTest, SubmitPressesTheFeedingButtonShown) {
    PlaySetup setup;
    // The pond is centred on the dog's starting point and the carcass is within reach, so both
    // feeding buttons are up at once and the key has to choose between them.
    setup.objects = carcass("[0, 0.4, 1.4]") +
                   R"(, {"name": "Pond", "tag": "Swim", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 6]}]})";
    QuestManager* q = play(setup);
    ASSERT_TRUE(q);
    // The eat button's press goes to the quest manager, as the scene binds it.
    get<Button>("EatBtn")->onClick.push_back({Ref<Handled>(q), "EatAnAnimal", {}});
    seconds(0.5f);
    ASSERT_TRUE(shown("EatBtn"));
    ASSERT_TRUE(shown("DrinkBtn"));
    input().holdKey(Key::Return, 0.02f);
    frames(2);
    EXPECT_TRUE(gp()->inAction);  // eating comes first
    // The counts show that one key press reaches one button only: it neither repeats on the eat
    // button nor passes on to the drink button.
    EXPECT_EQ(get<Button>("EatBtn")->pressCount(), 1);
    EXPECT_EQ(get<Button>("DrinkBtn")->pressCount(), 0);
}

// ---- Water and drinking -----------------------------------------------------------------------

TEST_F(GamePlayTest, WaterSwitchesSwimmingOnceAndLeavingAnyPondEndsIt) {
    // The ponds overlap. A covers z = 2 to 6 and B covers z = 5 to 9, so the dog enters B while
    // still in A, and leaves A while still in B.
    PlaySetup setup;
    setup.objects =
        R"(, {"name": "Pond A", "tag": "Swim", "position": [0, 0.5, 4], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 4]}]},
             {"name": "Pond B", "tag": "Swim", "position": [0, 0.5, 7], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 4]}]})";
    ASSERT_TRUE(play(setup));
    CharacterMotorC* m = motor();
    // The direction stays set for the rest of the test. The loops below wait for the dog to reach
    // a position, not for a time, so they depend on it walking all along.
    m->inputMoveDirection = Vec3(0, 0, 1);
    // Into pond A (from z = 2).
    while (find("Dog")->transform().position().z < 2.8f) frames(1);
    frames(2);
    EXPECT_TRUE(gp()->swimming());
    EXPECT_TRUE(get<Animator>("Dog")->getBool("Swiming"));
    // With gravity and fall speed both at zero the water holds the dog up. Both must come back on
    // leaving, which is checked further down as 10 and 20.
    EXPECT_FLOAT_EQ(m->movement.gravity, 0.0f);
    EXPECT_FLOAT_EQ(m->movement.maxFallSpeed, 0.0f);
    EXPECT_EQ(logCount("in water"), 1);
    EXPECT_TRUE(shown("DrinkBtn"));
    // Into pond B as well: nothing more. Out of pond A (z > 6): swimming ends.
    while (find("Dog")->transform().position().z < 6.8f) frames(1);
    frames(2);
    EXPECT_EQ(logCount("in water"), 1);
    EXPECT_EQ(logCount("out water"), 1);
    // At z = 6.8 the dog is still inside pond B, yet swimming is over, because leaving one pond
    // ends it whatever other water the dog is in.
    EXPECT_FALSE(gp()->swimming());
    EXPECT_FLOAT_EQ(m->movement.gravity, 10.0f);
    EXPECT_FLOAT_EQ(m->movement.maxFallSpeed, 20.0f);
    EXPECT_FALSE(shown("DrinkBtn"));
    // Out of pond B: still nothing.
    while (find("Dog")->transform().position().z < 9.8f) frames(1);
    frames(2);
    // Leaving B at z = 9 finds the dog already out of the swimming state, so there is no second
    // message, and the whole walk counts as one swim.
    EXPECT_EQ(logCount("out water"), 1);
    EXPECT_EQ(gp()->swims, 1);
}

// The quest manager passes the dog's swim on to the wave spawner: going in removes the spawner's
// own pooled enemies (its tag and "_Pooled" together), coming out asks for a top-up.
TEST_F(GamePlayTest, SwimmingClearsTheWaveAndLeavingTheWaterTopsItUp) {
    // Of the three creatures only one has both the spawner's tag and "_Pooled" in its name. Each
    // of the others lacks one of the two, so a check on the tag alone or the name alone would
    // remove too much. They stand at x = 20 and beyond, away from the pond and the dog's path.
    PlaySetup setup;
    setup.objects =
        R"(, {"name": "Pond", "tag": "Swim", "position": [0, 0.5, 4], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 4]}]},
             {"name": "Spawner", "components": [{"type": "SpawnSystem", "SpawnerTag": "Enemy"}]},
             {"name": "Wolf_Pooled", "tag": "Enemy", "position": [20, 0, 0]},
             {"name": "Wolf", "tag": "Enemy", "position": [22, 0, 0]},
             {"name": "Sheep_Pooled", "tag": "Animals", "position": [24, 0, 0]})";
    ASSERT_TRUE(play(setup));
    auto* spawner = get<SpawnSystem>("Spawner");
    ASSERT_TRUE(spawner);
    motor()->inputMoveDirection = Vec3(0, 0, 1);
    while (find("Dog")->transform().position().z < 2.8f) frames(1);
    frames(2);
    ASSERT_TRUE(gp()->swimming());
    EXPECT_EQ(find("Wolf_Pooled"), nullptr) << "the spawner's copy goes";
    EXPECT_NE(find("Wolf"), nullptr) << "an enemy the spawner did not make stays";
    EXPECT_NE(find("Sheep_Pooled"), nullptr) << "another tag stays";
    // Going in must only clear. A top-up requested here would refill the wave while the dog is
    // still swimming.
    EXPECT_EQ(spawner->topUpRequests, 0);
    while (find("Dog")->transform().position().z < 6.8f) frames(1);
    frames(2);
    ASSERT_FALSE(gp()->swimming());
    EXPECT_EQ(spawner->topUpRequests, 1);
}

TEST_F(GamePlayTest, DrinkingTakesFourSecondsRefillsThirstCappedAndHeals) {
    PlaySetup setup;
    setup.objects = R"(, {"name": "Pond", "tag": "Swim", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 6]}]})";
    QuestManager* q = play(setup);
    ASSERT_TRUE(q);
    seconds(0.2f);
    ASSERT_TRUE(shown("DrinkBtn"));
    // Set after the button has appeared and just before the drink, so the result depends only on
    // the drink and the little drain during it.
    needs()->CurrentDrinkStatus = 15;
    stats()->health = 40;
    q->DrinkWater();
    EXPECT_FALSE(tagged());
    EXPECT_FALSE(shown("GameBtns"));
    // Brackets the four seconds: nothing is credited at 3.9 s, and the drink has counted by 4.1 s.
    seconds(3.9f);
    EXPECT_EQ(gp()->drinks, 0);
    seconds(0.2f);
    EXPECT_EQ(gp()->drinks, 1);
    EXPECT_NEAR(needs()->CurrentDrinkStatus, 30.0f, 0.02f);  // 15 + 20, capped at 30
    // A drink heals 10, from 40 to 50.
    EXPECT_EQ(stats()->health, 50);
    EXPECT_TRUE(tagged());
    EXPECT_TRUE(shown("GameBtns"));
    EXPECT_TRUE(get<Button>("DrinkBtn")->interactable);
}

// ---- Check points and rewards -----------------------------------------------------------------

TEST_F(GamePlayTest, CheckPointsCountForTheQuestTypeTheyCredit) {
    // Every volume sits around z = 3 on the dog's path. The second and third rows have the same
    // volume and differ only in the quest type, which shows that a herd animal is credited to a
    // scare quest and not to a find quest.
    struct Case {
        const char* what;
        const char* questType;
        std::string volume;  // the check point object at z = 3 (id "cp")
        int counted;
    } cases[] = {
        {"plain, find quest", "Find",
         R"({"id": "cp", "name": "CP", "tag": "CheckPoint", "position": [0, 0.5, 3], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}],
             "children": [{"name": "CP Marker", "components": [{"type": "MapMarker"}]}]})",
         1},
        {"herd animal, scare quest", "Scare",
         R"({"id": "cp", "name": "CP", "tag": "CheckPoint", "position": [0, 0.5, 3], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}],
             "children": [{"name": "Sheep", "components": [{"type": "HerdingAnimal", "enabled": false}]}]})",
         1},
        {"herd animal, find quest", "Find",
         R"({"id": "cp", "name": "CP", "tag": "CheckPoint", "position": [0, 0.5, 3], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}],
             "children": [{"name": "Sheep", "components": [{"type": "HerdingAnimal", "enabled": false}]}]})",
         0},
        {"follower", "Find",
         R"({"id": "cp", "name": "CP", "tag": "CheckPoint", "position": [0, 0.5, 3], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}],
             "children": [{"name": "Pup", "components": [{"type": "FollowPlayer", "enabled": false}]}]})",
         1},
        {"hidden creature", "Find",
         R"({"name": "Cat", "position": [0, 0, 3], "components": [{"type": "AIsetC", "enabled": false}],
             "children": [{"id": "cp", "name": "CP", "tag": "CheckPoint", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}]}]})",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaySetup setup;
        setup.questType = c.questType;
        setup.objects = std::string(", ") + c.volume;
        QuestManager* q = play(setup);
        ASSERT_TRUE(q);
        motor()->inputMoveDirection = Vec3(0, 0, 1);
        seconds(0.8f);
        // The dog's own count goes up for every check point touched, while the quest's count
        // depends on the type. For the herd animal in a find quest they are 1 and 0.
        EXPECT_EQ(gp()->checkPoints, 1);
        EXPECT_EQ(q->TargetsAchieved, c.counted);
        // The score also rises when the quest does not count the check point, by at least 20 and
        // less than 60.
        EXPECT_GE(q->currentScore, 20);
        EXPECT_LT(q->currentScore, 60);
        EXPECT_FALSE(find("CP")->activeSelf());
        EXPECT_FALSE(get<BoxCollider>("CP")->enabled());
        // This block and the three after it apply only to the cases whose scene contains the named
        // object; in the others the lookup gives null and the block is skipped.
        if (auto* marker = get<MapMarker>("CP Marker")) {
            EXPECT_FALSE(marker->isVisible());
        }
        // The check point object is switched off once touched, and its children would go inactive
        // with it. The animal has to be detached first to stay in the world, and this happens even
        // when the quest gives no credit.
        if (SceneObject* sheep = find("Sheep")) {
            EXPECT_EQ(sheep->parent(), nullptr);
            EXPECT_TRUE(sheep->get<HerdingAnimal>()->enabled());
        }
        if (SceneObject* pup = find("Pup")) {
            EXPECT_EQ(pup->parent(), nullptr);
            EXPECT_TRUE(pup->activeInHierarchy());
            EXPECT_TRUE(pup->get<FollowPlayer>()->enabled());
        }
        // Here the nesting is the other way round: the check point is a child of the cat, so
        // nothing is detached and only the cat's disabled component is switched on.
        if (SceneObject* cat = find("Cat")) {
            EXPECT_TRUE(cat->get<AIsetC>()->enabled());
        }
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(GamePlayTest, ARewardPickUpIsCollectedOnce) {
    PlaySetup setup;
    setup.objects = R"(, {"name": "Bone", "tag": "Reward", "position": [0, 0.5, 3], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}]})";
    QuestManager* q = play(setup);
    ASSERT_TRUE(q);
    motor()->inputMoveDirection = Vec3(0, 0, 1);
    // One second takes the dog into the volume, which begins at z = 2.5. The collider being off
    // afterwards keeps the same reward from being touched again.
    seconds(1.0f);
    EXPECT_EQ(gp()->rewards, 1);
    EXPECT_TRUE(q->RewardCollected);
    EXPECT_GE(q->currentScore, 50);
    EXPECT_LT(q->currentScore, 100);
    EXPECT_FALSE(get<BoxCollider>("Bone")->enabled());
}

// ---- Level-up show --------------------------------------------------------------------------

TEST_F(GamePlayTest, TheLevelUpShowTakesItsTimeAndEndsByCompletingOrRestartingTheQuest) {
    // Without banners the show lasts 2.5 s. With them it has three more waits in front: 0.5 + 1.5
    // + 1.0 + 2.5 = 5.5 s.
    struct Case {
        const char* what;
        bool banners;
        bool expGained;
        float length;  // seconds until the dog is back in play
    } cases[] = {
        {"no banners, restart", false, false, 2.5f},
        {"no banners, completes", false, true, 2.5f},
        {"banners, completes", true, true, 0.5f + 1.5f + 1.0f + 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaySetup setup;
        if (c.banners) {
            setup.gamePlayFields = R"(, "LevelUpPopUp": "@lvl", "HpEffext": "@hp", "MpEffect": "@mp", "C_Effect": "@fx")";
            setup.objects = R"(, {"id": "lvl", "name": "LevelUp", "active": false},
                {"id": "hp", "name": "HpGain", "active": false, "components": [{"type": "Text"}]},
                {"id": "mp", "name": "MpGain", "active": false, "components": [{"type": "Text"}]},
                {"id": "fx", "name": "Sparkles", "active": false})";
        }
        QuestManager* q = play(setup);
        ASSERT_TRUE(q);
        // Starts from a value other than zero so that the reset at the start of the show can be
        // seen.
        q->TargetsAchieved = 2;
        q->expGained = c.expGained;
        Wallet::set("coins", 0);
        ASSERT_TRUE(q->call("LevelUpShow"));
        EXPECT_TRUE(q->inLevelUp);
        EXPECT_EQ(q->TargetsAchieved, 0);
        EXPECT_FALSE(tagged());
        if (c.banners) {
            EXPECT_TRUE(shown("Sparkles"));
            // Just past the first two waits, 0.5 + 1.5 = 2.0 s, when the health banner is up.
            seconds(2.1f);
            EXPECT_EQ(get<Text>("HpGain")->text, "Health +5");
            EXPECT_TRUE(shown("HpGain"));
            // Runs to 0.1 s before the end, as the other branch does: 5.5 - 2.1 - 0.1 = 3.3 s. The
            // 0.2 s step below then crosses the end in every case.
            seconds(c.length - 2.1f - 0.1f);
        } else {
            seconds(c.length - 0.1f);
        }
        EXPECT_TRUE(q->inLevelUp);
        EXPECT_FALSE(tagged());
        seconds(0.2f);
        EXPECT_FALSE(q->inLevelUp);
        EXPECT_TRUE(tagged());
        if (c.banners) {
            EXPECT_EQ(get<Text>("MpGain")->text, "Stamina +3");
            EXPECT_FALSE(shown("Sparkles"));
        }
        // The tag first returns in every case. What follows the show comes a little later, so the
        // two endings can only be told apart after this wait.
        seconds(0.5f);
        if (c.expGained) {
            EXPECT_FALSE(q->expGained);  // QuestCompleted ran
            EXPECT_TRUE(tagged());
        } else {
            EXPECT_FALSE(tagged());  // the quest's briefing again: out of play
        }
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

}  // namespace
