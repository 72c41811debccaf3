// The motor on the physics service's character controller: jump heights and timing, the early
// jump press, speeds on the ellipse, sliding on too-steep ground, the wall rule, platforms, the
// landing and falling messages, and the skip rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/character_controller.h"
#include "player/character_motor_c.h"
#include "player/platform_shuttle.h"
#include "player_fixture.h"

using namespace pw;
using namespace player_test;

namespace player_test {
// Registers the listener component so that scene JSON can name it, then tests a character motor by
// stepping it and reading its state. Scenes are loaded from text, input is written straight into
// the motor, and time advances mostly in steps of 0.02 s. The listener counts the jump, land, fall
// and similar messages, while position and velocity show the physical result. Tables of cases
// reuse one engine, so each case destroys its objects and runs a frame before the next dog is
// loaded.
PW_COMPONENT(MotorListener)
}

namespace {

// Helpers for a scene with one dog. The accessors look the dog up by name on each call, so they
// stay valid after a scene is replaced, whereas a motor pointer belongs to the scene it came from.
class MotorTest : public PlayerTest {
protected:
    // Loads the floor, a dog with a message listener, and any others. motorFields is placed inside
    // the motor's JSON and others after the dog, so both must begin with a comma. Returns null if
    // the scene fails to load.
    CharacterMotorC* dog(const std::string& position = "[0, 0.1, 0]", const std::string& motorFields = "",
                         const std::string& others = "") {
        if (!load(kFloor + "," + dogObject(position, R"(, {"type": "MotorListener"})", motorFields) + others)) return nullptr;
        return get<CharacterMotorC>("Dog");
    }
    // One physics step per frame: frames of exactly the fixed step.
    void steps(int n) { frames(n, 0.02f); }
    float y() { return find("Dog")->transform().position().y; }
    Vec3 pos() { return find("Dog")->transform().position(); }
    MotorListener* events() { return get<MotorListener>("Dog"); }
    // Leaves out the vertical part, so falling or rising does not count as walking speed.
    static float hspeed(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
};

// ---- Jumping --------------------------------------------------------------------------------

TEST_F(MotorTest, TapJumpReachesBaseHeightAndHeldJumpAddsExtraHeightForAboutPointNineTwoSeconds) {
    // Under gravity 10, a height of 1 needs a launch speed of sqrt(2 x 1 x 10) = 4.47. Holding the
    // button keeps that speed over the extra 4.1 units, which takes 4.1 / 4.47 = 0.92 s. The
    // normal arc then adds its 1.0, giving 5.1.
    struct Case {
        const char* what;
        bool hold;
        float height;      // expected peak above the resting height
        float boostTime;   // seconds the rise keeps its launch speed
    } cases[] = {
        {"tap", false, 1.0f, 0.0f},
        {"held", true, 5.1f, 4.1f / std::sqrt(2.0f * 1.0f * 10.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e.time().timeScale = 1;
        CharacterMotorC* m = dog();
        ASSERT_TRUE(m);
        // The dog is loaded 0.1 above the floor and needs time to settle before its resting height
        // is read.
        steps(30);
        ASSERT_TRUE(m->IsGrounded());
        const float rest = y();
        m->inputJump = true;
        steps(1);
        ASSERT_TRUE(m->IsJumping());
        EXPECT_EQ(events()->jumps, 1);
        // A tap lasts a single step. In the held case the input stays true for the whole flight.
        if (!c.hold) m->inputJump = false;
        const float launch = m->movement.velocity.y;
        // The velocity is read after a step, and one step of gravity takes off 10 x 0.02 = 0.2,
        // which the tolerance covers.
        EXPECT_NEAR(launch, std::sqrt(20.0f), 0.25f);
        float peak = rest, boost = 0;
        bool rising = true;
        // The first steps are exempt from the grounded check so that the loop cannot end at
        // take-off. The limit of 400 steps, 8 seconds, stops a dog that never lands.
        for (int i = 0; i < 400 && !(m->IsGrounded() && i > 5); ++i) {
            steps(1);
            peak = std::max(peak, y());
            // Counts the steps before gravity first bites. One step of gravity costs 0.2, well
            // over the 0.05 margin, so the first slowed step ends the count, and the flag stops it
            // from starting again.
            if (rising && m->movement.velocity.y >= launch - 0.05f) boost += 0.02f;
            else rising = false;
        }
        EXPECT_NEAR(peak - rest, c.height, 0.15f);
        EXPECT_NEAR(boost, c.boostTime, 0.05f);
        EXPECT_TRUE(m->IsGrounded());
        // The count runs from loading, so settling from 0.1 at the start must not have been
        // reported as a landing.
        EXPECT_EQ(events()->lands, 1);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(MotorTest, AJumpPressedUpToPointTwoSecondsBeforeTouchingDownTakesOffOnLanding) {
    // A dry fall finds the step of the landing.
    CharacterMotorC* m = dog("[0, 3, 0]");
    ASSERT_TRUE(m);
    steps(2);
    ASSERT_FALSE(m->IsGrounded());
    // The number of the step on which the dog first touches down, counted after the two opening
    // steps. The cases below repeat the same fall and time their press from it.
    int landStep = 0;
    for (int i = 1; i < 200 && !m->IsGrounded(); ++i) {
        steps(1);
        landStep = i;
    }
    ASSERT_TRUE(m->IsGrounded());
    for (auto& o : e.objects()) destroy(o.get());
    frames(1);

    // At 0.02 s a step, a lead of 8 is 0.16 s and still inside the 0.2 s window, while 11 is 0.22
    // s and too early. An early press must not jump on landing even though the button is still
    // held.
    struct Case {
        int leadSteps;  // the press this many steps before landing, held from then on (0.02 s each)
        bool takesOff;
    } cases[] = {{2, true}, {8, true}, {11, false}, {20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leadSteps);
        m = dog("[0, 3, 0]");
        ASSERT_TRUE(m);
        steps(2);
        // Stops one step short of landStep - leadSteps, so the press is first seen on exactly that
        // step.
        for (int i = 1; i < landStep - c.leadSteps; ++i) steps(1);
        m->inputJump = true;
        // Covers the steps up to the landing and two more after it, enough for a remembered press
        // to take off but not for a second landing.
        for (int i = 0; i < c.leadSteps + 3; ++i) steps(1);
        EXPECT_EQ(events()->lands, 1);
        EXPECT_EQ(events()->jumps, c.takesOff ? 1 : 0);
        EXPECT_EQ(m->IsJumping(), c.takesOff);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(MotorTest, NoJumpWithoutControlAndMessagesGoUnansweredWithoutListeners) {
    // This dog is loaded without the listener, so the motor's messages have no receiver and must
    // do no harm.
    ASSERT_TRUE(load(kFloor + "," + dogObject()));
    auto* m = get<CharacterMotorC>("Dog");
    steps(20);
    m->canControl = false;
    m->inputJump = true;
    m->inputMoveDirection = Vec3(0, 0, 1);
    steps(20);
    EXPECT_FALSE(m->IsJumping());
    EXPECT_TRUE(m->IsGrounded());
    // The motor itself clears the requested direction when control is off; the test never resets
    // it.
    EXPECT_EQ(m->inputMoveDirection, Vec3(0));
    EXPECT_NEAR(hspeed(m->movement.velocity), 0.0f, 1e-3f);
}

// ---- Speeds ---------------------------------------------------------------------------------

TEST_F(MotorTest, SpeedFollowsTheInputLengthOnTheEllipse) {
    // Input length scales the top speed: 0.25 x 6 = 1.5. The diagonal row follows an ellipse with
    // half axes 12 and 6, so its speed is 1 / sqrt(0.5/144 + 0.5/36) = 7.589, not an average of
    // the two. Backward motion uses its own limit.
    struct Case {
        Vec3 input;  // local direction (the dog faces +Z)
        float forward, sideways, backwards;
        float speed;
    } cases[] = {
        {{0, 0, 1}, 6, 6, 6, 6},
        {{0, 0, 0.25f}, 6, 6, 6, 1.5f},   // half stick after the soft response
        {{0, 0, 0.81f}, 6, 6, 6, 4.86f},
        {{0, 0, 1}, 12, 6, 6, 12},
        {{0, 0, -1}, 12, 6, 3, 3},
        {{1, 0, 0}, 12, 4, 3, 4},
        {{0.7071f, 0, 0.7071f}, 12, 6, 6, 7.589f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.input.x << "," << c.input.z << " fwd " << c.forward);
        CharacterMotorC* m = dog();
        ASSERT_TRUE(m);
        m->movement.maxForwardSpeed = c.forward;
        m->movement.maxSidewaysSpeed = c.sideways;
        m->movement.maxBackwardsSpeed = c.backwards;
        // At 1000 units per second squared a step can add 20, more than the highest speed in the
        // table, so the result shows the speed limit and not the acceleration.
        m->movement.maxGroundAcceleration = 1000;
        steps(10);
        m->inputMoveDirection = c.input;
        steps(40);
        EXPECT_NEAR(hspeed(m->movement.velocity), c.speed, 0.02f * c.speed + 0.01f);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(MotorTest, ADogAtRestWithASpeckOfVerticalDriftStillStartsToWalk) {
    CharacterMotorC* m = dog();
    ASSERT_TRUE(m);
    steps(10);
    // A resting velocity that points straight up, however small, is no slope of 90 degrees.
    m->movement.velocity = Vec3(0, 1e-6f, 0);
    // A curve like the one tested at the end of these tests gives a factor of 0 at 90 degrees.
    // Taking the upward speck for a climb would therefore set the walking speed to 0, and the dog
    // would never start.
    m->inputMoveDirection = Vec3(0, 0, 1);
    steps(1);
    // Gaining 0.5 in one 0.02 s step needs an acceleration above 25, so a start that is merely
    // delayed or weak fails too.
    EXPECT_GT(m->movement.velocity.z, 0.5f);
}

TEST_F(MotorTest, SlidesDownGroundTooSteepToStandOnAtSlidingSpeed) {
    // A 60 degree ramp falling toward -Z, far longer than the slide.
    const std::string ramp =
        R"(, {"name": "Ramp", "static": true, "position": [0, 40, 0], "rotation": [-60, 0, 0],
              "components": [{"type": "BoxCollider", "size": [20, 1, 120]}]})";
    // The ramp is 1 thick at 60 degrees, so its surface lies 0.5 / cos 60 = 1 above the centre, at
    // y = 41 over the origin. The dog starts 1 above that.
    CharacterMotorC* m = dog("[0, 42, 0]", "", ramp);
    ASSERT_TRUE(m);
    float speed = 0;
    bool slid = false;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        if (m->IsSliding()) slid = true;
        // Speed is kept only from grounded steps, so a moment of free fall cannot stand in for the
        // sliding speed.
        if (m->IsGrounded()) speed = glm::length(m->movement.velocity);
    }
    EXPECT_TRUE(slid);
    EXPECT_TRUE(m->TooSteep());
    EXPECT_NEAR(speed, m->sliding.slidingSpeed, 0.1f * m->sliding.slidingSpeed);
    // Downhill is -Z here.
    EXPECT_LT(m->movement.velocity.z, -5.0f);
    EXPECT_LT(pos().z, -5.0f);
}

TEST_F(MotorTest, AWallCanSlowButNeverRedirectOrSpeedUpTheWalk) {
    // The angles run from nearly head-on to nearly along the wall, since the share of the walk
    // that the wall blocks differs greatly between them.
    for (float angle : {20.0f, 45.0f, 75.0f}) {
        SCOPED_TRACE(angle);
        // A wall across +Z at z = 3; the dog walks at `angle` from the wall's normal.
        const std::string wall =
            R"(, {"name": "Wall", "static": true, "position": [0, 1, 3.5], "components": [{"type": "BoxCollider", "size": [100, 2, 1]}]})";
        CharacterMotorC* m = dog("[0, 0.1, 0]", "", wall);
        ASSERT_TRUE(m);
        steps(10);
        const Vec3 dir(std::sin(angle * kDeg2Rad), 0, std::cos(angle * kDeg2Rad));
        m->inputMoveDirection = dir;
        // 15 steps are 0.3 s, at most about 1.8 units at speed 6, so the reference speed is taken
        // before the dog reaches the wall's face at z = 3.
        steps(15);
        const float before = hspeed(m->movement.velocity);
        ASSERT_GT(before, 5.5f);
        float fastest = 0;
        for (int i = 0; i < 100; ++i) {
            steps(1);
            const Vec3 v = m->movement.velocity;
            fastest = std::max(fastest, hspeed(v));
            // Never turned back from the way it was walking.
            EXPECT_GE(glm::dot(Vec3(v.x, 0, v.z), dir), -1e-3f);
            EXPECT_LT(pos().z, 3.0f);
        }
        // Sliding along the wall may keep part of the speed, but it must never exceed the free
        // walk measured before contact.
        EXPECT_LE(fastest, before + 1e-3f);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(MotorTest, WalksFromFlatGroundUpAGentleHillWithoutStalling) {
    // A terrain with a cone-shaped hill (about 12 degrees) east of the dog. Every step the dog
    // stands on the terrain as its "platform"; riding ground that does not move must not cost
    // the controller its step lift, or the first slope stops the walk.
    std::string heights;
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i) {
            // 33 samples 1.25 apart span the 40 units of the terrain, and -20 matches its
            // position, so x and z are world coordinates. x runs fastest in the list.
            const float x = -20 + i * 1.25f, z = -20 + j * 1.25f;
            // The peak of 1.7 is at x = 10, z = 0, and the cone reaches the ground 8 units away.
            // The slope is atan(1.7 / 8), about 12 degrees, and begins at x = 2 on the dog's path.
            const float h = 1.7f * std::max(0.0f, 1 - std::hypot(x - 10, z) / 8);
            // Heights are stored as fractions of the terrain's height of 10, so the 1.7 peak is
            // written as 0.17.
            heights += (heights.empty() ? "" : ",") + std::to_string(h / 10);
        }
    const std::string hill = R"({"name": "Hill", "static": true, "position": [-20, 0, -20], "components": [{"type": "TerrainCollider",
        "size": [40, 10, 40], "heightMap": {"resolution": 33, "heights": [)" + heights + "]}}]}";
    ASSERT_TRUE(load(hill + "," + dogObject("[-2, 0.1, 0]", R"(, {"type": "MotorListener"})")));
    CharacterMotorC* m = get<CharacterMotorC>("Dog");
    // The dog is turned to face +X so that the walk up the hill is a forward one.
    find("Dog")->transform().setEulerAngles(Vec3(0, 90, 0));
    steps(10);
    m->inputMoveDirection = Vec3(1, 0, 0);
    float slowest = 100;
    for (int i = 0; i < 130; ++i) {
        steps(1);
        // Skips the first 0.4 s of speeding up and stops before the summit at x = 10, so the
        // slowest value comes from steady walking on the flat and the climb.
        if (i > 20 && pos().x < 9) slowest = std::min(slowest, hspeed(m->movement.velocity));
    }
    EXPECT_GT(pos().x, 9.0f);
    EXPECT_GT(pos().y, 1.2f);
    EXPECT_GT(slowest, 4.5f);  // the slope factor at 12 degrees is 0.87 of 6
    // Following the rising and falling ground must not count as leaving it, even for one step.
    EXPECT_EQ(events()->falls, 0);
}

// ---- Falling, landing and the skip rules ------------------------------------------------------

TEST_F(MotorTest, WalkingOffALedgeSendsOnFallThenOnLandAndTheLandingAnimationWhenAsked) {
    // The box is centred at 1.5 and 1 high, so its top is at y = 2, and its edge is 2 units ahead
    // of the dog.
    const std::string ledge =
        R"(, {"name": "Ledge", "static": true, "position": [0, 1.5, 0], "components": [{"type": "BoxCollider", "size": [4, 1, 4]}]})";
    CharacterMotorC* m = dog("[0, 2.1, 0]", R"(, "playerLandingAnim": true)", ledge);
    ASSERT_TRUE(m);
    steps(10);
    ASSERT_TRUE(m->IsGrounded());
    EXPECT_EQ(events()->falls, 0);
    m->inputMoveDirection = Vec3(0, 0, 1);
    // 60 steps are 1.2 s. The walk to the edge takes under half a second and a fall of 2 units
    // about 0.63 s, so the landing fits inside.
    steps(60);
    EXPECT_EQ(events()->falls, 1);
    EXPECT_EQ(events()->lands, 1);
    // The landing animation message depends on playerLandingAnim, which this scene switches on.
    EXPECT_EQ(events()->landingAnims, 1);
    EXPECT_LT(y(), 0.5f);
}

TEST_F(MotorTest, ZeroStepTimeSkipsTheUpdateAndLeavesNoNaN) {
    // The motor is set to run with the frame and not the fixed step, the mode in which a stopped
    // clock can hand it a step time of zero.
    CharacterMotorC* m = dog("[0, 0.1, 0]", R"(, "useFixedUpdate": false)");
    ASSERT_TRUE(m);
    frames(20);
    const Vec3 before = pos();
    e.time().timeScale = 0;
    m->inputMoveDirection = Vec3(0, 0, 1);
    m->inputJump = true;
    frames(10);
    EXPECT_EQ(pos(), before);
    // A velocity worked out as distance over time would be 0 / 0 here. The NaN would spread to the
    // position once time resumes, which the last checks look for.
    EXPECT_TRUE(std::isfinite(m->movement.velocity.x) && std::isfinite(m->movement.velocity.y));
    e.time().timeScale = 1;
    // The jump request is withdrawn before time resumes, so what follows is a plain walk.
    m->inputJump = false;
    frames(30);
    EXPECT_TRUE(std::isfinite(pos().x) && std::isfinite(pos().z));
    // The motor has to recover and move on, not just stay finite.
    EXPECT_GT(pos().z, before.z + 0.5f);
}

TEST_F(MotorTest, AMotorWithoutAControllerDoesNothingAndSaysSoOnce) {
    ASSERT_TRUE(load(R"({"name": "Ghost", "position": [0, 5, 0], "components": [{"type": "CharacterMotorC"}]})"));
    auto* m = get<CharacterMotorC>("Ghost");
    m->inputMoveDirection = Vec3(1, 0, 0);
    steps(20);
    // Without a controller not even gravity may act: the object stays at y = 5 in mid-air.
    EXPECT_EQ(find("Ghost")->transform().position(), Vec3(0, 5, 0));
    int said = 0;
    // Each matching line adds 1. Twenty steps with one message show that the warning is not
    // repeated on every step.
    for (const auto& l : log::lines()) said += l.text.find("no CharacterController") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST_F(MotorTest, SetVelocityLaunchesAndTellsTheObject) {
    CharacterMotorC* m = dog();
    ASSERT_TRUE(m);
    steps(10);
    m->SetVelocity(Vec3(0, 6, 0));
    // Checked before any step runs: the call itself takes the dog off the ground, so ground
    // handling cannot cancel the launch on the next step.
    EXPECT_FALSE(m->IsGrounded());
    EXPECT_EQ(events()->external, 1);
    steps(10);
    // After 0.2 s the rise is about 6 x 0.2 - 5 x 0.2 x 0.2 = 1.0, so 0.6 leaves room for how the
    // steps add up.
    EXPECT_GT(y(), 0.6f);
}

TEST_F(MotorTest, ObstructedStopsTheWalkButNotTheJump) {
    CharacterMotorC* m = dog();
    ASSERT_TRUE(m);
    steps(10);
    m->obstructed = true;
    m->inputMoveDirection = Vec3(0, 0, 1);
    steps(30);
    EXPECT_NEAR(pos().z, 0.0f, 1e-3f);
    // Being obstructed is separate from losing control, which would also clear the input and
    // prevent the jump below.
    EXPECT_TRUE(m->canControl);
    m->inputJump = true;
    steps(2);
    EXPECT_TRUE(m->IsJumping());
}

// ---- Moving platforms -------------------------------------------------------------------------

TEST_F(MotorTest, RidesAMovingPlatformAndJumpsOffKeepingWhatItsTransferModeSays) {
    // The speeds are the motor's own velocity. In PermaLocked mode that velocity stays 0 while the
    // platform's motion is added to the position, so that case is judged by how far the dog
    // travels with the platform.
    struct Case {
        const char* mode;
        float takeOffSpeedX;   // x speed in the first step after take-off
        float airborneSpeedX;  // x speed a quarter second later
        bool followsPlatform;  // keeps moving with the platform in the air
    } cases[] = {
        {"None", 0.0f, 0.0f, false},
        {"InitTransfer", 2.0f, 0.0f, false},  // given at take-off, then air control takes it back
        {"PermaTransfer", 2.0f, 2.0f, false},
        {"PermaLocked", 0.0f, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The box is 0.4 high around y = 1, so its top is at 1.2, just below the dog. At speed 2
        // the 40 units take 20 s, so the platform never turns back during a case.
        const std::string platform =
            R"(, {"name": "Platform", "position": [0, 1, 0],
                  "components": [{"type": "BoxCollider", "size": [6, 0.4, 6]},
                                 {"type": "PlatformShuttle", "offset": [40, 0, 0], "speed": 2, "pause": 0}]})";
        CharacterMotorC* m =
            dog("[0, 1.3, 0]", std::string(R"(, "movingPlatform": {"movementTransfer": ")") + c.mode + "\"}", platform);
        ASSERT_TRUE(m);
        steps(50);
        ASSERT_TRUE(m->IsGrounded());
        // Both positions are taken after a second of riding, so that landing and picking up the
        // platform's speed do not enter the comparison.
        const Vec3 p0 = pos();
        const Vec3 plat0 = find("Platform")->transform().position();
        steps(50);
        // Carried along: one second at 2 units per second.
        EXPECT_NEAR(pos().x - p0.x, find("Platform")->transform().position().x - plat0.x, 0.05f);
        EXPECT_NEAR(pos().x - p0.x, 2.0f, 0.1f);
        EXPECT_NEAR(m->movingPlatform.platformVelocity.x, 2.0f, 0.05f);

        // The input stays held to the end of the case. The 19 steps that follow last 0.38 s, while
        // even a tap jump stays up about 0.9 s, so the dog does not land again.
        m->inputJump = true;
        steps(1);
        ASSERT_TRUE(m->IsJumping());
        steps(1);
        ASSERT_FALSE(m->IsGrounded());
        // One step of air control (20 units per second squared) has acted on it.
        EXPECT_NEAR(m->movement.velocity.x, c.takeOffSpeedX, 0.45f);
        // Removing a speed of 2 at 20 per second squared takes 0.1 s, or 5 steps, so InitTransfer
        // has lost its gift by now.
        steps(12);
        const float dogX = pos().x, platX = find("Platform")->transform().position().x;
        steps(5);
        // The last 5 steps are 0.1 s. A locked dog must cover the same distance as the platform,
        // and the others their own speed x 0.1, which is 0.2 units for PermaTransfer.
        if (c.followsPlatform) {
            EXPECT_NEAR(pos().x - dogX, find("Platform")->transform().position().x - platX, 0.05f);
        } else {
            EXPECT_NEAR(m->movement.velocity.x, c.airborneSpeedX, 0.1f);
            EXPECT_NEAR(pos().x - dogX, c.airborneSpeedX * 0.1f, 0.05f);
        }
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

// 45 degrees lies halfway between the keys (0, 1) and (90, 0), hence 0.5. Angles beyond the first
// or last key take that key's value.
TEST_F(MotorTest, SpeedCurveJoinsItsKeysAndHoldsAtTheEnds) {
    SpeedCurve c{{{-90, 1}, {0, 1}, {90, 0}}};
    struct Row {
        float angle, factor;
    } rows[] = {{-120, 1}, {-45, 1}, {0, 1}, {45, 0.5f}, {90, 0}, {120, 0}};
    for (const auto& r : rows) EXPECT_FLOAT_EQ(c.evaluate(r.angle), r.factor) << r.angle;
    // A curve with no keys does not limit speed.
    EXPECT_FLOAT_EQ(SpeedCurve{}.evaluate(30), 1.0f);
    // Comparisons with NaN are false, so a search through the keys cannot place it. The neutral
    // factor 1 keeps the NaN out of the speed.
    EXPECT_FLOAT_EQ(c.evaluate(std::nanf("")), 1.0f);
}

}  // namespace
