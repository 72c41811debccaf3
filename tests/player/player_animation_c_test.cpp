// The clip-player driver: locomotion clips by the stick on the ground, idle while frozen, the
// run and walk buttons with their clip speeds, the hurt clip's layer; and the upper-body mix.
#include <gtest/gtest.h>

#include "platform/anim/animation.h"
#include "player/player_animation_c.h"
#include "player/upper_body_animation_mix_c.h"
#include "player_fixture.h"

using namespace pw;
using namespace player_test;

namespace {

// Each test builds a fresh scene through dog(), then either holds the stick through the input
// service or calls the button methods directly. Results are read from the states of the dog's
// Animation component, so the clip names in the JSON have to match those the tests ask for.
class ClipDriverTest : public PlayerTest {
protected:
    PlayerAnimationC* dog() {
        // The empty entry between "bite" and "run" in animationFile is deliberate: the last test
        // needs a clip listed behind it. WalkBtn starts inactive so that the run press has a swap
        // to show.
        const std::string extra = R"(, {"type": "Animation", "clip": "idle", "clips": [
                {"name": "idle", "length": 1}, {"name": "run", "length": 0.6}, {"name": "right", "length": 0.6},
                {"name": "left", "length": 0.6}, {"name": "back", "length": 0.8}, {"name": "hurt", "length": 0.4, "loop": false},
                {"name": "bite", "length": 0.5, "loop": false}, {"name": "flip", "length": 0.7, "loop": false}]},
            {"type": "PlayerAnimationC", "idle": "idle", "run": "run", "right": "right", "left": "left", "back": "back",
             "hurt": "hurt", "doubleJump": "flip", "runBtn": "@run", "walkBtn": "@walk"},
            {"type": "UpperBodyAnimationMixC", "upperBody": "@chest", "animationFile": ["bite", "", "run"]})";
        const std::string more = R"(, "children": [{"id": "chest", "name": "Chest"}])";
        if (!load(kFloor + "," + dogObject("[0, 0.1, 0]", extra, "", more) +
                  R"(, {"id": "run", "name": "RunBtn"}, {"id": "walk", "name": "WalkBtn", "active": false})"))
            return nullptr;
        frames(5);
        return get<PlayerAnimationC>("Dog");
    }
    Animation* clips() { return get<Animation>("Dog"); }
};

TEST_F(ClipDriverTest, TheStickPicksTheLocomotionClip) {
    PlayerAnimationC* a = dog();
    ASSERT_TRUE(a);
    struct Row {
        float h, v;
        const char* clip;
    } rows[] = {{0.5f, 0.9f, "right"}, {-0.5f, 0.9f, "left"}, {0, 0.5f, "run"}, {0, -0.5f, "back"}, {0.05f, 0.05f, "idle"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.clip);
        EXPECT_EQ(a->clipFor(r.h, r.v), r.clip);
        input().holdAxis("Horizontal", r.h, 0.6f);
        input().holdAxis("Vertical", r.v, 0.6f);
        // The axes are held for 0.6 s and checked at 0.5 s, while still pushed; the further 0.2 s
        // outlasts the hold before the next row.
        seconds(0.5f);
        EXPECT_TRUE(clips()->isPlaying(r.clip));
        EXPECT_GT(clips()->effectiveWeight(r.clip), 0.9f);
        seconds(0.2f);
    }
}

TEST_F(ClipDriverTest, FrozenWorldsFadeToIdle) {
    PlayerAnimationC* a = dog();
    ASSERT_TRUE(a);
    // The hold outlasts the whole test, so the fade to idle cannot come from a released stick.
    input().holdAxis("Vertical", 1.0f, 2.0f);
    seconds(0.5f);
    ASSERT_TRUE(clips()->isPlaying("run"));
    GlobalConditionC::freezeAll = true;
    seconds(0.5f);
    EXPECT_GT(clips()->effectiveWeight("idle"), 0.9f);
    EXPECT_LT(clips()->effectiveWeight("run"), 0.1f);
}

TEST_F(ClipDriverTest, RunAndWalkButtonsSwapAndSetTheClipSpeeds) {
    PlayerAnimationC* a = dog();
    ASSERT_TRUE(a);
    // The JSON sets no layers or speeds, so these values come from the component's own set-up.
    EXPECT_EQ(clips()->state("hurt")->layer, 5);
    EXPECT_FLOAT_EQ(clips()->state("run")->speed, 1.5f);
    // No frame is stepped after this call, so flag, buttons and speeds must change at once.
    a->runBtnPressed();
    EXPECT_TRUE(PlayerAnimationC::isRunning);
    EXPECT_FALSE(find("RunBtn")->activeSelf());
    EXPECT_TRUE(find("WalkBtn")->activeSelf());
    for (const char* c : {"run", "right", "left"}) EXPECT_FLOAT_EQ(clips()->state(c)->speed, 2.5f) << c;
    // Only the forward and sideways clips speed up; "back" stays at 1.0.
    EXPECT_FLOAT_EQ(clips()->state("back")->speed, 1.0f);
    a->walkBtnPressed();
    EXPECT_FALSE(PlayerAnimationC::isRunning);
    EXPECT_TRUE(find("RunBtn")->activeSelf());
    EXPECT_FLOAT_EQ(clips()->state("run")->speed, 1.5f);

    a->DoubleJumpAnimation();
    EXPECT_TRUE(clips()->isPlaying("flip"));
    EXPECT_EQ(clips()->state("flip")->layer, 2);
}

TEST_F(ClipDriverTest, UpperBodyClipsUpToTheFirstEmptySlotMoveOnlyTheChest) {
    ASSERT_TRUE(dog());
    // Asserted first because the next line indexes element 0. The path holds the child's name
    // "Chest", not its id "chest".
    ASSERT_EQ(clips()->state("bite")->mixingTransforms.size(), 1u);
    EXPECT_EQ(clips()->state("bite")->mixingTransforms[0].path, "Chest");
    EXPECT_TRUE(clips()->state("run")->mixingTransforms.empty());  // after the empty slot
}

}  // namespace
