// The input component: the stick's soft response, walk and sprint caps by the run switch, and
// the double jump (one per flight).
#include <gtest/gtest.h>

#include <cmath>

#include "player/character_motor_c.h"
#include "player/player_input_controller_c.h"
#include "player/player_mecanim_animation_c.h"
#include "player_fixture.h"

using namespace pw;
using namespace player_test;

namespace {

// The dog here has a motor and the input component but no animation driver. Tests hold axes or
// buttons, step frames, and read what the component wrote into the motor. Tests with several rows
// reuse one engine and so clear the scene after each row.
class InputControllerTest : public PlayerTest {
protected:
    // inputFields is spliced in behind the type value, so it must start with a comma, as in ',
    // "doubleJump": true'.
    CharacterMotorC* dog(const std::string& inputFields = "") {
        if (!load(kFloor + "," + dogObject("[0, 0.1, 0]", R"(, {"type": "PlayerInputControllerC")" + inputFields + "}")))
            return nullptr;
        frames(10);
        return get<CharacterMotorC>("Dog");
    }
    float y() { return find("Dog")->transform().position().y; }
};

// The size is squared and the sign kept: -0.5 gives -0.25. Input of 1.5 is limited to 1, and zero
// must stay zero.
TEST_F(InputControllerTest, StickDeflectionIsSquaredNearTheCentre) {
    struct Row {
        float v, expected;
    } rows[] = {{0, 0}, {0.5f, 0.25f}, {0.9f, 0.81f}, {1, 1}, {1.5f, 1}, {-0.5f, -0.25f}};
    for (const auto& r : rows) {
        Vec3 out = PlayerInputControllerC::softResponse(Vec3(0, 0, r.v));
        EXPECT_NEAR(out.z, r.expected, 1e-5f) << r.v;
        EXPECT_EQ(out.x, 0.0f);
    }
}

// Full speed is 6, so half stick gives 6 x 0.25 = 1.5 and 0.9 gives 6 x 0.81 = 4.86.
TEST_F(InputControllerTest, HalfStickWalksAtAQuarterOfFullSpeed) {
    struct Row {
        float stick, speed;
    } rows[] = {{1.0f, 6.0f}, {0.5f, 1.5f}, {0.9f, 4.86f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stick);
        CharacterMotorC* m = dog();
        ASSERT_TRUE(m);
        input().holdAxis("Vertical", r.stick, 3.0f);
        seconds(1.5f);
        const Vec3 v = m->movement.velocity;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), r.speed, 0.05f);
        EXPECT_GT(v.z, 0);  // the dog faces +Z
        // With the 1.5 s above this makes 3.5 s, past the 3 s hold, so the next row starts with a
        // free stick.
        seconds(2.0f);
        // The old dog must go before the next load, or a lookup by name could return it.
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

// The push is judged by its size, so -0.7 also raises the forward cap to 12, while the backward
// cap stays at walkBackSpeed.
TEST_F(InputControllerTest, RunSwitchSprintsOnlyWithTheStickPushedAtLeastHalfway) {
    struct Row {
        bool running;
        float stick, cap;
    } rows[] = {{true, 0.6f, 12}, {true, 0.4f, 6}, {true, -0.7f, 12}, {false, 0.6f, 6}, {false, 1.0f, 6}};
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.running << " " << r.stick);
        CharacterMotorC* m = dog(R"(, "walkBackSpeed": 4)");
        ASSERT_TRUE(m);
        // The switch is a static flag, so it can be set without the component on the dog.
        PlayerMecanimAnimationC::isRunning = r.running;
        input().holdAxis("Vertical", r.stick, 0.5f);
        frames(3);
        EXPECT_FLOAT_EQ(m->movement.maxForwardSpeed, r.cap);
        if (r.running) {
            EXPECT_FLOAT_EQ(m->movement.maxBackwardsSpeed, 4.0f);
        }
        frames(40);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(InputControllerTest, ADoubleJumpRisesOnceForAQuarterSecondAndNotAgainBeforeLanding) {
    CharacterMotorC* m = dog(R"(, "doubleJump": true)");
    ASSERT_TRUE(m);
    auto* in = get<PlayerInputControllerC>("Dog");
    input().holdButton("Jump", 0.05f);
    seconds(0.4f);
    ASSERT_FALSE(m->IsGrounded());
    // The first jump from the ground does not use up the double jump.
    EXPECT_FALSE(in->airMove);

    const float before = y();
    input().holdButton("Jump", 0.02f);
    frames(2);
    EXPECT_TRUE(in->airJump);
    // airJump covers only the quarter second of rising, whereas airMove marks the double jump as
    // used until landing.
    EXPECT_TRUE(in->airMove);
    EXPECT_TRUE(m->freezeGravity);
    seconds(0.3f);
    EXPECT_FALSE(in->airJump);
    EXPECT_FALSE(m->freezeGravity);
    // About 0.33 s passes between the two heights, so the tolerance also has to cover a short fall
    // after the rise.
    EXPECT_NEAR(y() - before, 2.0f, 0.35f);  // 8 units per second for a quarter second

    // A second double jump in the same flight does nothing.
    input().holdButton("Jump", 0.02f);
    frames(2);
    EXPECT_FALSE(in->airJump);
    EXPECT_FALSE(m->freezeGravity);

    // Landing ends the flight: the double jump is ready again.
    seconds(4.0f);
    EXPECT_TRUE(m->IsGrounded());
    EXPECT_FALSE(in->airMove);
}

TEST_F(InputControllerTest, NothingMovesWhileTheGameIsPaused) {
    CharacterMotorC* m = dog();
    ASSERT_TRUE(m);
    e.time().timeScale = 0;
    input().holdAxis("Vertical", 1.0f, 1.0f);
    frames(20);
    EXPECT_EQ(m->inputMoveDirection, Vec3(0));
}

}  // namespace
