// The state-machine driver: locomotion parameters on the ground, the run switch and the stamina
// cycle (running stops below 5, does not start below 10, regeneration stops at the maximum).
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "player/player_mecanim_animation_c.h"
#include "player/status_c.h"
#include "player_fixture.h"

using namespace pw;
using namespace player_test;

namespace {

// The dog gets an Animator, a StatusC holding the stamina in mana, and the driver that links them
// to the input. Tests flip the run switch by key, button or RunOrWalk(), then compare the static
// isRunning flag, the animator's parameters and the remaining mana.
class MecanimTest : public PlayerTest {
protected:
    PlayerMecanimAnimationC* dog(float mana, int maxMana = 50) {
        const std::string extra = R"(, {"type": "Animator", "controller": "dog"},
            {"type": "StatusC", "maxMana": )" + std::to_string(maxMana) + R"(, "mana": )" + std::to_string(mana) + R"(},
            {"type": "PlayerMecanimAnimationC"})";
        if (!load(kFloor + "," + dogObject("[0, 0.1, 0]", extra))) return nullptr;
        frames(5);
        return get<PlayerMecanimAnimationC>("Dog");
    }
    StatusC* stats() { return get<StatusC>("Dog"); }
    void pressR() {
        // The two frames outlast the 0.02 s hold, so the key is up again when this returns.
        input().holdKey(Key::R, 0.02f);
        frames(2);
    }
};

TEST_F(MecanimTest, TooTiredToStartBelowTenStamina) {
    struct Row {
        float mana;
        bool runs;
    } rows[] = {{9, false}, {9.9f, false}, {10, true}, {50, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mana);
        PlayerMecanimAnimationC* a = dog(r.mana);
        ASSERT_TRUE(a);
        // The flag is static and the row with 10 leaves it on, so this also checks that a new dog
        // starts with it off.
        EXPECT_FALSE(PlayerMecanimAnimationC::isRunning);
        // Set again because the start-up frames may regain stamina: five frames at 6 per second
        // make 0.5, enough to lift 9.9 over the limit of 10.
        stats()->mana = r.mana;
        pressR();
        EXPECT_EQ(PlayerMecanimAnimationC::isRunning, r.runs);
        EXPECT_EQ(get<Animator>("Dog")->getBool("isRunning"), r.runs);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(MecanimTest, TheRunButtonOfKeyboardAndControllerFlipsTheSwitchToo) {
    PlayerMecanimAnimationC* a = dog(50);
    ASSERT_TRUE(a);
    input().holdButton("Run", 0.02f);
    frames(4);
    EXPECT_TRUE(PlayerMecanimAnimationC::isRunning);
    // A pad button stays down until it is set to false, unlike holdButton, which takes a duration.
    // This second press turns the switch off again.
    input().setPadButton(PadButton::LeftShoulder, true);
    frames(3);
    input().setPadButton(PadButton::LeftShoulder, false);
    frames(2);
    EXPECT_FALSE(PlayerMecanimAnimationC::isRunning);
}

TEST_F(MecanimTest, RunningForwardSpendsStaminaUntilBelowFiveThenRestRefillsToTheMaximum) {
    PlayerMecanimAnimationC* a = dog(50);
    ASSERT_TRUE(a);
    a->RunOrWalk();
    ASSERT_TRUE(PlayerMecanimAnimationC::isRunning);
    // The hold of 30 s covers the whole test, about 27 s, so stamina refills while the dog still
    // walks forward.
    input().holdAxis("Vertical", 1.0f, 30.0f);
    // Running costs 3 per second: 50 - 43.5 leaves 6.5, still above the stopping point of 5.
    seconds(14.5f);
    EXPECT_TRUE(PlayerMecanimAnimationC::isRunning);
    EXPECT_NEAR(stats()->mana, 50 - 3 * 14.5f, 0.2f);
    // (50 - 5) / 3 = 15 s of running in all.
    float ran = 14.5f;
    // The limit of 20 s ends the loop if running never stops.
    while (PlayerMecanimAnimationC::isRunning && ran < 20) {
        frames(1);
        ran += 1.0f / 60.0f;
    }
    EXPECT_NEAR(ran, 15.0f, 0.05f);
    EXPECT_FALSE(get<Animator>("Dog")->getBool("isRunning"));
    const float low = stats()->mana;
    EXPECT_LT(low, 5.0f);
    // One frame costs only 0.05, so the value should lie just under 5 when running stops.
    EXPECT_GT(low, 4.8f);
    // Walking on: regains 6 per second, up to the maximum and no further.
    seconds(2.0f);
    EXPECT_NEAR(stats()->mana, low + 12.0f, 0.2f);
    // Ten more seconds would add 60 to about 17, so only the maximum can hold it at 50.
    seconds(10.0f);
    EXPECT_FLOAT_EQ(stats()->mana, 50.0f);
}

TEST_F(MecanimTest, RunSwitchOnWithTheStickPulledBackSpendsNothing) {
    PlayerMecanimAnimationC* a = dog(30);
    ASSERT_TRUE(a);
    stats()->mana = 30;
    a->RunOrWalk();
    input().holdAxis("Vertical", -1.0f, 3.0f);
    seconds(2.0f);
    EXPECT_TRUE(PlayerMecanimAnimationC::isRunning);
    // Two seconds at 6 per second add 12; 42 stays below the maximum of 50, so the cap cannot hide
    // a wrong rate.
    EXPECT_NEAR(stats()->mana, 30.0f + 12.0f, 0.2f);
}

TEST_F(MecanimTest, LocomotionFloatsFollowTheStickOnTheGroundAndFreezeFlagsStopEverything) {
    PlayerMecanimAnimationC* a = dog(50);
    ASSERT_TRUE(a);
    input().holdAxis("Vertical", 0.7f, 1.0f);
    input().holdAxis("Horizontal", -0.3f, 1.0f);
    frames(3);
    Animator* anim = get<Animator>("Dog");
    // The animator gets the raw stick value, not the squared one used for movement.
    EXPECT_FLOAT_EQ(anim->getFloat("vertical"), 0.7f);
    EXPECT_FLOAT_EQ(anim->getFloat("horizontal"), -0.3f);

    GlobalConditionC::freezePlayer = true;
    // 20 is enough to start running and below the maximum, so both a start and a refill would
    // show.
    stats()->mana = 20;
    pressR();
    EXPECT_FALSE(PlayerMecanimAnimationC::isRunning);  // key R ignored while frozen
    seconds(1.0f);
    EXPECT_FLOAT_EQ(stats()->mana, 20.0f);             // no stamina change either
}

}  // namespace
