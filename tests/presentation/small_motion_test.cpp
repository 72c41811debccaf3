// The small motion components over game time: spins, the reversing spin, the turntable, the
// circling camera, the bobbing object and the held pose.
#include <optional>

#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "presentation/play_animation.h"
#include "presentation/presentation_fixture.h"
#include "presentation/rotate_camera_around.h"
#include "presentation/rotate_object_c.h"
#include "presentation/rotate_object_with_swipe.h"
#include "presentation/rotation.h"
#include "presentation/up_down_object_c.h"

using namespace presentation_test;

// These tests load small scenes from JSON, advance the engine in fixed 1/60 s frames and compare
// the resulting poses with angles and positions worked out by hand. Each test gets its own engine,
// so game time starts at 0. Since until only moves forward, the step tables list their times in
// ascending order. Tolerances allow for a motion being a few frames early or late.
class SmallMotionTest : public PresentationTest {
protected:
    pw::Quat yaw(float degrees) { return pw::quatFromEuler(pw::Vec3(0, degrees, 0)); }
    // The object must be in the loaded scene, as the result of find is used straight away.
    pw::Quat rotationOf(std::string_view name) { return find(name)->transform().rotation(); }
};

TEST_F(SmallMotionTest, SpinsFollowGameTime) {
    ASSERT_TRUE(load(R"({"name": "Steady", "components": [{"type": "RotateObjectC"}]},
        {"name": "Reversing", "components": [{"type": "Rotation", "rotationSpeed": [0, 30, 0]}]},
        {"name": "Tripling", "components": [{"type": "Rotation", "rotationSpeed": [0, 10, 0], "isbool": false, "time": 2}]})"));
    struct Step {
        double t;
        float steady, reversing;
        std::optional<float> tripling;  // checked for its first turns: each turn costs it a frame or two
    };
    // Tripling: +20 in the first 2 s, then 30/s: +60 more, then back and forth between 80 and 20.
    const Step steps[] = {{1, 5, 30, 10},  {2, 10, 60, 20},   {4, 20, 120, 80},  {6, 30, 180, 20},
                          {10, 50, 300, {}}, {20, 100, 0, {}}, {30, 150, 300, {}}};
    for (const Step& s : steps) {
        until(s.t);
        SCOPED_TRACE(s.t);
        // A frame per turn of the reversing spins is spent changing direction.
        EXPECT_LT(angleBetween(rotationOf("Steady"), yaw(s.steady)), 0.2f);
        EXPECT_LT(angleBetween(rotationOf("Reversing"), yaw(s.reversing)), 1.5f);
        if (s.tripling) {
            // At 30 degrees a second a frame is half a degree, so this leaves room for six frames
            // lost at the turns.
            EXPECT_LT(angleBetween(rotationOf("Tripling"), yaw(*s.tripling)), 3.0f);
        }
    }
    // The scene gives no time for this spin; 10 matches the seconds between its turns in the
    // table.
    EXPECT_FLOAT_EQ(get<Rotation>("Reversing")->temp, 10.0f);
    // Loaded as false, it must have flipped by now; the speed triples at the first turn only.
    EXPECT_TRUE(get<Rotation>("Tripling")->isbool);
}

TEST_F(SmallMotionTest, SpinsStandStillAtTimeScaleZero) {
    ASSERT_TRUE(load(R"({"name": "Steady", "components": [{"type": "RotateObjectC", "rotateY": 90}, {"type": "UpDownObjectC"}]})"));
    pw::Time::setTimeScale(0);
    // Counted in frames because until waits for game time, which stands still here.
    frames(60);
    EXPECT_LT(angleBetween(rotationOf("Steady"), yaw(0)), 1e-3f);
    EXPECT_EQ(find("Steady")->transform().position(), pw::Vec3(0));
}

TEST_F(SmallMotionTest, UpDownFollowsATriangleWaveWithoutDrift) {
    ASSERT_TRUE(load(R"({"name": "Bob", "position": [2, 1, 0], "components": [{"type": "UpDownObjectC"}]},
        {"name": "Turned", "rotation": [0, 0, 90], "components": [{"type": "UpDownObjectC", "moveY": 1, "duration": 2}]})"));
    struct Step {
        double t;
        float bobY, turnedX;
    };
    // Bob rises 5 a second for 1 s from y = 1, so it is at 6 after 1 s and back at 1 after 2 s.
    // Turned moves 1 a second for 2 s; its up axis points along -x, so it gets to x = -2 before
    // coming back.
    const Step steps[] = {{0.5, 3.5, -0.5}, {1, 6, -1}, {1.5, 3.5, -1.5}, {2, 1, -2}, {3, 6, -1}, {4, 1, 0}};
    for (const Step& s : steps) {
        until(s.t);
        SCOPED_TRACE(s.t);
        EXPECT_NEAR(find("Bob")->transform().position().y, s.bobY, 0.1f);
        EXPECT_NEAR(find("Bob")->transform().position().x, 2.0f, 1e-5f);
        EXPECT_NEAR(find("Turned")->transform().position().x, s.turnedX, 0.05f) << "along its own (turned) up axis";
    }
    // Bob's cycle takes 2 s, so 1000 s is 500 whole cycles and this is half a second into the
    // next: 1 + 5 * 0.5 = 3.5. The tolerance is little more than one frame of travel.
    until(1000.5);
    const float y = find("Bob")->transform().position().y;
    EXPECT_NEAR(y, 3.5f, 0.1f) << "still on its path after 1000 s";
    // Height 3.5 is also passed on the way down; reaching the top half a second later shows that
    // it was rising.
    until(1001);
    EXPECT_NEAR(find("Bob")->transform().position().y, 6.0f, 0.1f);
    EXPECT_NEAR(get<UpDownObjectC>("Bob")->wait, 0.0f, 0.05f);

    struct Phase {
        double elapsed, duration, travel;
    };
    // Elapsed time folds back at each turn: 1.25 with duration 1 gives 2 - 1.25 = 0.75, and 2.5 is
    // 0.5 into the second cycle. A zero or negative duration gives no travel.
    for (const Phase& p : {Phase{0.25, 1, 0.25}, Phase{1.25, 1, 0.75}, Phase{2.5, 1, 0.5}, Phase{1, 0, 0}, Phase{5, -1, 0}})
        EXPECT_NEAR(UpDownObjectC::travelAt(p.elapsed, p.duration), p.travel, 1e-9) << p.elapsed << " / " << p.duration;
}

TEST_F(SmallMotionTest, CameraCirclesItsTargetFacingIt) {
    // The statue's component names no camera, so it has to find the one in the scene by itself.
    ASSERT_TRUE(load(R"({"name": "Camera", "id": "cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
        {"name": "Statue", "position": [0, 0, 0], "components": [{"type": "RotateCameraAround"}]})"));
    // At the default speed 9 s make a quarter circle, 10 degrees a second.
    until(9);
    const pw::Transform& cam = find("Camera")->transform();
    const pw::Vec3 p = cam.position();
    EXPECT_NEAR(glm::length(p), 10.0f, 0.05f) << "keeps its distance";
    // 90 degrees about world up from (0, 0, -10) is (-10, 0, 0) in the left-handed frame.
    EXPECT_NEAR(glm::degrees(std::atan2(p.x, p.z)), -90.0f, 1.0f) << "x " << p.x << " z " << p.z;
    EXPECT_GT(glm::dot(cam.forward(), glm::normalize(-p)), 0.9999f) << "faces its target";
}

TEST_F(SmallMotionTest, CameraWithoutATargetOrCameraDoesNothing) {
    ASSERT_TRUE(load(R"({"name": "Statue", "components": [{"type": "RotateCameraAround", "speed": 45}]})"));
    frames(30);
    EXPECT_EQ(get<RotateCameraAround>("Statue")->cam.get(), nullptr);
    EXPECT_EQ(rotationOf("Statue"), pw::Quat(1, 0, 0, 0));
}

TEST_F(SmallMotionTest, TurntableIdlesPerStepAndFollowsADrag) {
    ASSERT_TRUE(load(R"({"name": "Table", "components": [{"type": "RotateObjectWithSwipe", "horizontalSpeed": 2, "rotationSpeed": 0.5}]})"));
    until(1);
    // 50 physics steps of 0.5 degrees.
    EXPECT_LT(angleBetween(rotationOf("Table"), yaw(25)), 0.6f);

    // A drag with the secondary button: 2 degrees per unit of Mouse X each frame, no idle spin.
    pw::InputService& in = pw::Input::service();
    in.setMouseButton(1, true);
    ASSERT_TRUE(in.holdAxis("Mouse X", 1.0f, 10.0f));
    // One frame lets the drag take hold before the starting rotation is read.
    frames(1);
    const pw::Quat before = rotationOf("Table");
    frames(30);
    // 30 frames of 2 degrees, against the sign of the axis. Idle spin would add about 12 degrees
    // in that half second and fail the check.
    EXPECT_LT(angleBetween(rotationOf("Table"), before * yaw(-60)), 0.6f);
    in.setMouseButton(1, false);
    frames(2);
    const pw::Quat released = rotationOf("Table");
    until(e().time().time + 1.0);
    EXPECT_LT(angleBetween(rotationOf("Table"), released * yaw(25)), 0.6f) << "idles again once released";

    // One finger dragging sideways turns it too: 0.1 per pixel, like the mouse axis.
    in.touchDown(7, pw::Vec2(100, 100));
    frames(1);
    const pw::Quat touched = rotationOf("Table");
    // One move per frame: 10 pixels count as 1 axis unit, times horizontalSpeed 2 is 2 degrees, so
    // ten moves turn it by -20.
    for (int i = 1; i <= 10; ++i) {
        in.touchMove(7, pw::Vec2(100 + 10 * i, 100));
        frames(1);
    }
    EXPECT_LT(angleBetween(rotationOf("Table"), touched * yaw(-20)), 0.6f);
    in.touchUp(7, false);
    frames(1);
}

TEST_F(SmallMotionTest, HeldPoseReplaysTheStandState) {
    std::vector<pw::LoadError> errors;
    // The default state is another one and there are no transitions, so only the component can
    // bring the animator to the stand state.
    auto c = pw::AnimatorController::fromJson(pw::Json::parse(R"({"parameters": [], "layers": [{"name": "Base", "defaultState": "run",
        "states": [{"name": "run", "length": 1, "loop": true}, {"name": "Rex|Stand1B1", "length": 2, "loop": true}],
        "transitions": []}]})"), "stand.json", "stand", errors);
    ASSERT_TRUE(c && errors.empty());
    // Stored before the scene loads, under the name its Animator refers to.
    e().service<pw::AssetCache>().put<pw::AnimatorController>("stand", c);
    ASSERT_TRUE(load(R"({"name": "Rex", "components": [{"type": "Animator", "controller": "stand"}, {"type": "playAnimation"}]},
        {"name": "Quiet", "components": [{"type": "playAnimation"}]})"));
    // 1.5 s of a 2 s state: left to run, it would stand near 0.75 instead of below 0.05.
    frames(90);
    auto* a = get<pw::Animator>("Rex");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getCurrentState(0).name, "Rex|Stand1B1");
    EXPECT_LT(a->getCurrentState(0).normalizedTime, 0.05f) << "played afresh every frame, so the pose holds";
    EXPECT_EQ(get<playAnimation>("Rex")->anim.get(), a);
    // Without an Animator beside it the component finds nothing to play and the frames still run.
    EXPECT_EQ(get<playAnimation>("Quiet")->anim.get(), nullptr);
}
