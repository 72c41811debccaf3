/*
 * Checks the care controller's rules and timing: which drops it accepts, when a sequence uses up
 * its item and ends, and how gauges, counters, hints and the guide follow. Tests load the small
 * scene, set counts and gauges on the live objects, call the controller directly and step the
 * engine by a fixed number of frames. An accepted drop hides its item and sets `inAction`, which
 * blocks further drops until the sequence ends, so tests that chain actions must wait long enough
 * between them. Stored keys are read at start-up and have to be written before loading.
 */
#include "care/kid_care_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "care_fixture.h"
#include "game/stored_keys.h"
#include "platform/core/log.h"

using care_test::CareTest;

namespace {

// One drop with the state it meets. Hunger decides for bones and Mood for toys and washes; the
// other gauge is left at half.
struct DropCase {
    const char* label;
    Item_Type kind;
    const char* itemName;
    float hunger, mood;
    int bones;          // BonesCount set before the drop
    bool busy;          // a sequence already running
    bool accepted;
};

}  // namespace

TEST_F(CareTest, DropsAreAcceptedOnlyWithItemsLeftRoomOnTheGaugeAndNoActionRunning) {
    const DropCase cases[] = {
        {"wash at Mood 0.99", Item_Type::Wash, "WashItem", 0.5f, 0.99f, 0, false, true},
        {"wash at Mood 1", Item_Type::Wash, "WashItem", 0.5f, 1.0f, 0, false, false},
        {"toy at Mood 1", Item_Type::Toy, "ToyItem", 0.5f, 1.0f, 0, false, false},
        {"toy at Mood 0.5", Item_Type::Toy, "ToyItem", 0.5f, 0.5f, 0, false, true},
        {"bone with none left", Item_Type::Bones, "BoneItem", 0.5f, 0.5f, 0, false, false},
        {"bone with one left", Item_Type::Bones, "BoneItem", 0.5f, 0.5f, 1, false, true},
        {"bone at Hunger 1", Item_Type::Bones, "BoneItem", 1.0f, 0.5f, 1, false, false},
        {"toy while in action", Item_Type::Toy, "ToyItem", 0.5f, 0.5f, 0, true, false},
        {"cake", Item_Type::Cake, "CakeItem", 0.5f, 0.5f, 0, false, false},
        {"milk", Item_Type::Milk, "MilkItem", 0.5f, 0.5f, 0, false, false},
        {"none", Item_Type::None, "CakeItem", 0.5f, 0.5f, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new engine for each case, so a sequence begun by an accepted drop cannot make the next
        // one look busy.
        fresh();
        KidCareSystem* kc = load();
        ASSERT_NE(kc, nullptr);
        // State is set after load(), whose frame would otherwise let the gauges sink. No frame
        // runs before the drop, so a gauge set to 1 is still exactly full.
        kc->BonesCount = c.bones;
        kc->inAction = c.busy;
        setFill("Hunger", c.hunger);
        setFill("Mood", c.mood);
        kc->PerformAction(c.kind, item(c.itemName));
        // A refused drop must not clear the flag of a sequence already running, which is why
        // `busy` counts here too.
        EXPECT_EQ(kc->inAction, c.accepted || c.busy);
        // An accepted item disappears at once; a refused one stays in view, the toy offered during
        // another action included.
        EXPECT_EQ(shown(c.itemName), !c.accepted);
    }
}

TEST_F(CareTest, SequencesUseTheirItemOnTimeAndEndIdle) {
    struct Case {
        Item_Type kind;
        const char* itemName;
        // Seconds after the drop: when the item is taken off its count, and when the controller is
        // free again.
        float countAt, idleAt;
    };
    const Case cases[] = {
        {Item_Type::Bones, "BoneItem", 1.0f, 1.0f},
        {Item_Type::Toy, "ToyItem", 2.5f, 4.7f},
        {Item_Type::Wash, "WashItem", 2.5f, 5.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemName);
        fresh();
        KidCareSystem* kc = load();
        ASSERT_NE(kc, nullptr);
        // Only the bone case needs this; the scene already has two toys and two washes.
        kc->BonesCount = 1;
        // Reads the live counter of the case's kind at each call, so the same checks serve all
        // three.
        auto count = [&] { return c.kind == Item_Type::Bones ? kc->BonesCount : c.kind == Item_Type::Toy ? kc->ToysCount : kc->washCount; };
        const int before = count();
        kc->PerformAction(c.kind, item(c.itemName));
        ASSERT_TRUE(kc->inAction);
        // Steps the clock to `t` seconds after the drop.
        int done = 0;
        // Times are counted from the drop and turned into whole frames, and only the frames not
        // yet run are added. After at(1.05) has run 63 frames, at(2.95) adds 114 to reach 177.
        // Adding up separate waits could gather a rounding error with each one.
        auto at = [&](float t) {
            const int target = int(t * 60.0f + 0.5f);
            frames(target - done);
            done = std::max(done, target);
        };
        // Looks 0.05 s, or three frames, to either side of the expected moment, which pins it
        // without depending on the exact frame.
        at(c.countAt - 0.05f);
        EXPECT_EQ(count(), before);
        at(c.countAt + 0.05f);
        EXPECT_EQ(count(), before - 1);
        // A bone is used and the controller freed at the same moment, so there is no busy time in
        // between to check.
        if (c.idleAt > c.countAt) {
            at(c.idleAt - 0.05f);
            EXPECT_TRUE(kc->inAction);
        }
        at(c.idleAt + 0.05f);
        EXPECT_FALSE(kc->inAction);
        // The dropped item comes back to its place 3 s after the drop.
        if (c.idleAt < 2.9f) {
            // For the bone the controller is idle long before the item returns, so the item must
            // still be hidden here.
            at(2.95f);
            EXPECT_FALSE(shown(c.itemName));
        }
        // Toy and wash run past 3 s, and their clock already stands beyond 3.05. The maximum keeps
        // the target from lying behind the frames already run.
        at(std::max(3.05f, c.idleAt + 0.05f));
        EXPECT_TRUE(shown(c.itemName));
        EXPECT_FALSE(animBool("Eat") || animBool("Happy") || animBool("Drink"));
    }
}

TEST_F(CareTest, FinishedActionsRaiseTheirGaugeByAQuarterAndGaugesFallWhileOpen) {
    KidCareSystem* kc = load();
    ASSERT_NE(kc, nullptr);
    kc->PerformAction(Item_Type::Toy, item("ToyItem"));
    // Stops just short of 2.5 s, when the toy takes effect, so that only the steady fall of 0.01
    // per second shows: 0.5 down to about 0.4755.
    seconds(2.45f);
    const float before = fill("Mood");
    EXPECT_NEAR(before, 0.5f - 0.01f * 2.45f, 1e-3f);
    seconds(0.1f);
    // Across the 0.1 s the gauge also sinks by 0.001, so the net rise is 0.249; the tolerance
    // covers that.
    EXPECT_NEAR(fill("Mood") - before, 0.25f, 2e-3f);
    EXPECT_TRUE(animBool("Happy") == false);

    // Capped at 1; a full gauge shows the joy effect until it falls below full.
    setFill("Hunger", 0.9f);
    kc->BonesCount = 1;
    // The toy sequence began 2.55 s ago and lasts 4.7 s. The bone would be refused before it ends.
    seconds(3.0f);
    kc->PerformAction(Item_Type::Bones, item("BoneItem"));
    frames(1);
    EXPECT_TRUE(animBool("Eat"));
    seconds(1.0f);
    // Hunger is still close to 0.9 after the wait, and a quarter more would take it past 1, so the
    // cap has to hold it.
    EXPECT_LE(fill("Hunger"), 1.0f);
    EXPECT_GT(fill("Hunger"), 0.99f);
}

TEST_F(CareTest, CountersReadUsedAgainstTotalAndRewardsReachTheScreenAtOnce) {
    // Written before loading, as the controller adds the stored stock to the scene's own counts
    // when it starts.
    keys::Bone.set(2);
    keys::Toy.set(1);
    KidCareSystem* kc = load();
    ASSERT_NE(kc, nullptr);
    EXPECT_EQ(kc->BonesCount, 2);
    EXPECT_EQ(kc->ToysCount, 3);  // the scene's 2 and the stored 1
    EXPECT_EQ(text("ToysLeft"), "0 : 3");
    EXPECT_EQ(text("WashLeft"), "0 : 2");

    // A reward is four items: bones go from 2 to 6 in the store and on the controller together,
    // without a frame in between.
    kc->GiveReward(1);
    EXPECT_EQ(keys::Bone.get(), 6);
    EXPECT_EQ(kc->BonesCount, 6);
    EXPECT_EQ(text("BonesLeft"), "0 : 6");
    // Four toys: the store goes from 1 to 5, while the count, which includes the scene's two, goes
    // from 3 to 7.
    kc->GiveReward(3);
    EXPECT_EQ(keys::Toy.get(), 5);
    EXPECT_EQ(kc->ToysCount, 7);

    // A used bone and toy come off the stock.
    kc->PerformAction(Item_Type::Bones, item("BoneItem"));
    seconds(1.1f);
    EXPECT_EQ(keys::Bone.get(), 5);
    // The right-hand number is the total and stays at 6; the bone used shows on the left.
    EXPECT_EQ(text("BonesLeft"), "1 : 6");
    kc->PerformAction(Item_Type::Toy, item("ToyItem"));
    seconds(2.6f);
    EXPECT_EQ(keys::Toy.get(), 4);
    EXPECT_EQ(text("ToysLeft"), "1 : 7");

    // Ids outside 0-3: the id is logged, nothing stored.
    for (int id : {-1, 4}) {
        // Emptied for each id, so the number found must come from this call.
        pw::log::clear();
        kc->GiveReward(id);
        EXPECT_TRUE(pw::log::contains(std::to_string(id)));
    }
    kc->GiveReward(0);
    kc->watchVideoToGetItems(2);
    EXPECT_EQ(keys::Cake.get(), 4);
    EXPECT_EQ(keys::Milk.get(), 4);
    // Six less the one eaten: the last two rewards went to cake and milk and left the bones alone.
    EXPECT_EQ(kc->BonesCount, 5);
}

TEST_F(CareTest, PickingUpShowsTheDropHighlightOrTheBoneHintOnce) {
    KidCareSystem* kc = load();
    ASSERT_NE(kc, nullptr);
    // No bones at start-up: the bone hint shows for 1.5 s, and a second pick does not restart it.
    kc->CheckWhatIsPickedOrDropped(Item_Type::Bones, false);
    EXPECT_TRUE(shown("BoneHint"));
    EXPECT_FALSE(shown("FoodDropEffect"));
    seconds(1.0f);
    kc->CheckWhatIsPickedOrDropped(Item_Type::Bones, false);
    // Now 1.4 s after the first pick, so still inside the 1.5 s. At 1.6 s the hint must be gone;
    // had the second pick restarted it, it would stay until 2.5 s.
    seconds(0.4f);
    EXPECT_TRUE(shown("BoneHint"));
    seconds(0.2f);
    EXPECT_FALSE(shown("BoneHint"));

    kc->CheckWhatIsPickedOrDropped(Item_Type::Toy, false);
    EXPECT_TRUE(shown("ToyDropEffect"));
    kc->CheckWhatIsPickedOrDropped(Item_Type::Toy, true);
    EXPECT_FALSE(shown("ToyDropEffect"));

    // None left of a toy: only the hints are hidden.
    kc->ToysCount = 0;
    // Switched on by hand, as otherwise there would be nothing to see being hidden.
    find("ToyHint")->setActive(true);
    kc->CheckWhatIsPickedOrDropped(Item_Type::Toy, false);
    EXPECT_FALSE(shown("ToyHint"));
    EXPECT_FALSE(shown("ToyDropEffect"));

    // With a bone in stock, a pick shows the highlight for the drop instead of the hint.
    kc->BonesCount = 1;
    kc->CheckWhatIsPickedOrDropped(Item_Type::Bones, false);
    EXPECT_TRUE(shown("FoodDropEffect"));
    kc->CheckWhatIsPickedOrDropped(Item_Type::Bones, true);
    EXPECT_FALSE(shown("FoodDropEffect"));
}

TEST_F(CareTest, TheGuideStepsThroughItsHandsAndIsNotShownOnceFinished) {
    KidCareSystem* kc = load();
    ASSERT_NE(kc, nullptr);
    const char* hands[] = {"Hand0", "Hand1", "Hand2"};
    const char* texts[] = {"Drag the bone", "Drag the ball", "Wash your kid"};
    // The guide opens at step 0 with the first hand, so the first call already moves to step 1.
    // Each step must show its own hand alone, and the guide is not stored as finished while hands
    // remain.
    for (int s = 1; s < 3; ++s) {
        kc->initiateTutorial();
        EXPECT_EQ(kc->step, s);
        EXPECT_TRUE(shown("GuidePnl"));
        EXPECT_EQ(text("GuideText"), texts[s]);
        for (int h = 0; h < 3; ++h) EXPECT_EQ(shown(hands[h]), h == s) << s << " " << h;
        EXPECT_EQ(keys::Care.get(), 0);
    }
    // The third call goes past the last hand: it records the finish, closes the panel and opens
    // the controls.
    kc->initiateTutorial();
    EXPECT_EQ(keys::Care.get(), 1);
    EXPECT_FALSE(kc->Tut);
    EXPECT_FALSE(shown("GuidePnl"));
    EXPECT_TRUE(shown("MainCanvas"));
    kc->initiateTutorial();  // the panel is gone: nothing more
    EXPECT_EQ(kc->step, 3);

    // The next visit opens on the controls.
    fresh();
    ASSERT_NE(load(), nullptr);
    // In the scene data the panel and first hand are active and the canvas is not, so the
    // controller itself has to turn all three around from the stored key.
    EXPECT_FALSE(shown("GuidePnl"));
    EXPECT_FALSE(shown("Hand0"));
    EXPECT_TRUE(shown("MainCanvas"));
}

TEST_F(CareTest, AGuideShorterThanItsHandsShowsAnEmptyTextAndSaysSo) {
    // Leaves one text for three hands, so step 1 has a hand but no words.
    KidCareSystem* kc = load(R"(, "instructions": ["only one"])");
    ASSERT_NE(kc, nullptr);
    kc->initiateTutorial();
    EXPECT_EQ(text("GuideText"), "");
    EXPECT_TRUE(shown("Hand1"));
    EXPECT_TRUE(pw::log::contains("no instruction for guide step 1"));
}

TEST_F(CareTest, ClosingMidSequenceLeavesTheScreenIdleWithItsItemBack) {
    KidCareSystem* kc = load();
    ASSERT_NE(kc, nullptr);
    kc->PerformAction(Item_Type::Wash, item("WashItem"));
    // A wash lasts 5.2 s, so this is well inside it.
    seconds(1.0f);
    ASSERT_TRUE(animBool("Drink"));
    // Closing has to undo the sequence itself: the item is checked about a second after the drop,
    // long before its normal return at 3 s.
    find("Care")->setActive(false);
    frames(1);
    find("Care")->setActive(true);
    frames(1);
    EXPECT_FALSE(kc->inAction);
    EXPECT_FALSE(animBool("Drink"));
    EXPECT_FALSE(shown("washEffect"));
    EXPECT_TRUE(shown("WashItem"));
    EXPECT_EQ(find("WashItem")->transform().localPosition(), pw::Vec3(0, -3, 0));
    // The screen takes the next drop.
    kc->PerformAction(Item_Type::Wash, item("WashItem"));
    EXPECT_TRUE(kc->inAction);
}

TEST_F(CareTest, TheControllerLeavesWithItsObject) {
    KidCareSystem* kc = load();
    ASSERT_EQ(KidCareSystem::ins, kc);
    ASSERT_EQ(CareController::current(), kc);
    pw::destroy(find("Care"));
    // A frame passes so that the destruction is carried out before the shared pointers are read.
    // `kc` must not be used from here on.
    frames(1);
    EXPECT_EQ(KidCareSystem::ins, nullptr);
    EXPECT_EQ(CareController::current(), nullptr);
}

TEST_F(CareTest, AControllerWithNothingSetSkipsEveryStep) {
    pw::Loader loader;
    auto staged = loader.stageScene(pw::Json::parse(R"({"objects": [
        {"name": "Bare", "components": [{"type": "KidCareSystem", "ToysCount": 1, "washCount": 1}]}]})"), "bare care");
    ASSERT_TRUE(staged);
    e->activateLoaded(loader.commit(*staged, e->sceneId()));
    frames(1);
    KidCareSystem* kc = KidCareSystem::ins;
    ASSERT_NE(kc, nullptr);
    // No gauges read as empty, so the actions run; no items, effects or hands to show.
    kc->GiveReward(1);
    kc->CheckWhatIsPickedOrDropped(Item_Type::Bones, false);
    kc->PerformAction(Item_Type::Bones, nullptr);
    // Past the 1 s a bone takes, so the wash finds the controller free; its own 5.2 s are then
    // covered by the 5.3 s wait.
    seconds(1.1f);
    kc->PerformAction(Item_Type::Wash, nullptr);
    seconds(5.3f);
    kc->initiateTutorial();  // no guide panel: nothing
    EXPECT_EQ(kc->BonesCount, 3);
    EXPECT_EQ(kc->washCount, 0);
    EXPECT_FALSE(kc->inAction);
    EXPECT_EQ(kc->step, 0);
    // Closing also has to cope with having no animator, effects or items to reset.
    find("Bare")->setActive(false);
    frames(1);
}
