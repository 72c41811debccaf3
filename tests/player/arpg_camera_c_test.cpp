// The follow camera: pitch and zoom limits, the wall pull-in, the heading that follows the dog,
// steering that turns the dog at the same rate at any frame rate, aim mode and the skip rules.
#include <gtest/gtest.h>

#include <cmath>

#include "combat/attack_trigger_c.h"
#include "player/arpg_camera_c.h"
#include "player/switch_aim_mode_c.h"
#include "player_fixture.h"

using namespace pw;
using namespace player_test;

namespace {

// The fixture loads a small JSON scene with a dog, a follow camera and sometimes extra objects.
// Each test then feeds axes or keys and advances frames, and compares the camera's yaw x, pitch y,
// distance and position, or the dog's heading, with expected values. Tests that run several scenes
// in one engine destroy the old objects and run a frame before loading again, because the objects
// are looked up by name.
class CameraTest : public PlayerTest {
protected:
    // A dog at the origin facing +Z and the camera following it; `extra` adds objects.
    ARPGcameraC* scene(const std::string& cameraFields = "", const std::string& extra = "",
                       const std::string& dogRotation = "[0, 0, 0]") {
        // The pieces are joined as text, so cameraFields and extra must each begin with a comma.
        // The camera fields land after "target" in the ARPGcameraC entry, and extra lands after
        // the camera object.
        const std::string objects =
            R"({"id": "dog", "name": "Dog", "tag": "Player", "rotation": )" + dogRotation + R"(},
               {"id": "cam", "name": "Camera", "tag": "MainCamera", "components": [{"type": "ARPGcameraC", "target": "@dog")" +
            cameraFields + "}]}" + extra;
        if (!load(objects)) return nullptr;
        return get<ARPGcameraC>("Camera");
    }
    Transform& cam() { return find("Camera")->transform(); }
    Transform& dogT() { return find("Dog")->transform(); }
};

// One turn is added or removed before clamping: -370 becomes -10 and 380 becomes 20. 350 is less
// than a full turn, so it is not read as -10 and clamps to 70.
TEST_F(CameraTest, ClampAngleWrapsOneTurnThenClamps) {
    struct Row {
        float angle, min, max, expected;
    } rows[] = {{30, -10, 70, 30}, {80, -10, 70, 70}, {-20, -10, 70, -10}, {-370, -360, 360, -10},
                {380, -360, 360, 20}, {350, -10, 70, 70}};
    for (const auto& r : rows) EXPECT_FLOAT_EQ(ARPGcameraC::ClampAngle(r.angle, r.min, r.max), r.expected) << r.angle;
}

TEST_F(CameraTest, PitchInputStaysWithinMinusTenToSeventy) {
    ARPGcameraC* c = scene();
    ASSERT_TRUE(c);
    frames(2);
    struct Step {
        float mouseY, expected;
    } steps[] = {{-5.0f, 70.0f}, {5.0f, -10.0f}};
    // Both steps use the same camera, so the second has to travel the whole range from 70 down to
    // -10. Negative "Mouse Y" raises the pitch value.
    for (const auto& s : steps) {
        input().holdAxis("Mouse Y", s.mouseY, 1.0f);
        seconds(1.5f);
        EXPECT_FLOAT_EQ(c->y, s.expected);
    }
    // The aim follows the pitch, less the aim angle.
    EXPECT_NEAR(eulerFromQuat(c->aim).x, 360.0f - 10.0f - c->aimAngle, 1e-3f);
}

TEST_F(CameraTest, StartsFromItsOwnTiltReadAsASignedAngle) {
    // The camera gets no target field here, so the dog can only be found through its Player tag.
    ASSERT_TRUE(load(R"({"id": "dog", "name": "Dog", "tag": "Player"},
                        {"name": "Camera", "rotation": [-8, 30, 0], "components": [{"type": "ARPGcameraC"}]})"));
    frames(2);
    auto* c = get<ARPGcameraC>("Camera");
    EXPECT_NEAR(c->y, -8.0f, 1e-3f);
    EXPECT_NEAR(c->x, 30.0f, 1e-3f);
    EXPECT_EQ(c->target.get(), find("Dog"));  // found by its tag
}

// Positive scroll brings the camera nearer. The first two rows start on a limit and push outward
// against it; the third starts at 4 and runs through to the near limit of 1.
TEST_F(CameraTest, ZoomStaysBetweenItsLimits) {
    struct Row {
        float start, scroll, expected;
    } rows[] = {{1.0f, 1.0f, 1.0f}, {6.0f, -1.0f, 6.0f}, {4.0f, 0.5f, 1.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.start);
        ARPGcameraC* c = scene(R"(, "distance": )" + std::to_string(r.start));
        ASSERT_TRUE(c);
        input().holdAxis("Mouse ScrollWheel", r.scroll, 2.0f);
        // Running longer than the 2 second hold lets the scroll input end before the next row
        // loads its camera.
        seconds(2.5f);
        EXPECT_FLOAT_EQ(c->distance, r.expected);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(CameraTest, AWallTwoUnitsBehindTheLookPointPullsTheCameraInTo1Point72) {
    struct Row {
        float wallBehind;  // distance of the wall's face behind the look point
        float expected;    // camera distance behind the look point
        const char* tag;
    } rows[] = {{2.0f, 1.72f, "Wall"}, {0.1f, 0.0f, "Wall"}, {2.0f, 4.0f, "Untagged"}, {6.0f, 4.0f, "Wall"}};
    // With its face 2 behind the look point the wall leaves 1.72, a gap of 0.28. At 0.1 that gap
    // would give a negative distance, so 0 is expected. An untagged wall, or one beyond the normal
    // distance of 4, changes nothing.
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.wallBehind << " " << r.tag);
        // The box is 1 deep and centred on its position, so the extra 0.5 puts its near face
        // exactly at z = -wallBehind.
        const std::string wall = R"(, {"name": "Wall", "tag": ")" + std::string(r.tag) + R"(", "static": true, "position": [0, 1.2, )" +
                                 std::to_string(-r.wallBehind - 0.5f) +
                                 R"(], "components": [{"type": "BoxCollider", "size": [10, 5, 1]}]})";
        ARPGcameraC* c = scene("", wall);
        ASSERT_TRUE(c);
        frames(3);
        const Vec3 look = dogT().position() + Vec3(0, c->targetHeight, 0);
        // The length alone cannot tell front from behind, which is why z is checked separately.
        EXPECT_NEAR(glm::length(cam().position() - look), r.expected, 1e-3f);
        EXPECT_LE(cam().position().z, look.z + 1e-4f);  // never in front of the look point
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(CameraTest, WithoutInputTheDogKeepsItsHeadingAndTheCameraSwingsInBehind) {
    ARPGcameraC* c = scene("", "", "[0, 90, 0]");
    ASSERT_TRUE(c);
    // The camera eases round over several seconds, so its yaw is allowed half a degree while the
    // dog's must be exact.
    seconds(4.0f);
    EXPECT_NEAR(dogT().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(cam().eulerAngles().y, 90.0f, 0.5f);
    // Behind: the camera sits on the dog's -X side (the dog faces +X).
    EXPECT_LT(cam().position().x, -3.5f);
}

TEST_F(CameraTest, SteeringTurnsTheDogAtTheSameRateAtAnyFrameRate) {
    for (float fps : {30.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE(fps);
        ARPGcameraC* c = scene();
        ASSERT_TRUE(c);
        const float dt = 1.0f / fps;
        input().holdAxis("Horizontal", 1.0f, 3.0f);
        // A few frames pass before x0 is read, so that the measured second contains steady turning
        // only.
        frames(5, dt);
        const float x0 = c->x;
        // Exactly one second of frames at each rate: 30, 60 or 120 frames must all add 180
        // degrees.
        frames(int(fps), dt);
        // TurnSpeed 30 x 6 per second.
        EXPECT_NEAR(c->x - x0, 180.0f, 0.5f);
        // The heading is compared as an angle difference because x and the Euler yaw may differ by
        // whole turns.
        EXPECT_NEAR(deltaAngle(dogT().eulerAngles().y, c->x), 0.0f, 1e-2f);
        // This outlasts the 3 second hold, so no steering is left over for the next frame rate.
        seconds(3.0f, dt);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(CameraTest, LockOnTurnsTheBodyWithoutInput) {
    ARPGcameraC* c = scene(R"(, "lockOn": true)");
    ASSERT_TRUE(c);
    frames(2);
    // The yaw is set directly and no axis is held, so only lockOn can make the dog follow it,
    // within a single frame.
    c->x = 45;
    frames(1);
    EXPECT_NEAR(dogT().eulerAngles().y, 45.0f, 1e-3f);
}

TEST_F(CameraTest, WithoutATargetOrWhilePausedNothingMoves) {
    // No object carries the Player tag, so the search for a target finds nothing and the camera
    // must stay where it was loaded.
    ASSERT_TRUE(load(R"({"name": "Camera", "position": [1, 2, 3], "components": [{"type": "ARPGcameraC"}]})"));
    input().holdAxis("Mouse X", 1.0f, 1.0f);
    seconds(0.5f);
    EXPECT_EQ(cam().position(), Vec3(1, 2, 3));

    for (auto& o : e.objects()) destroy(o.get());
    frames(1);
    ARPGcameraC* c = scene();
    ASSERT_TRUE(c);
    frames(2);
    // The position and yaw are read after the camera has settled behind the dog, so any later
    // change must come from the paused frames.
    const Vec3 p = cam().position();
    const float x = c->x;
    e.time().timeScale = 0;
    input().holdAxis("Mouse X", 1.0f, 1.0f);
    seconds(0.5f);
    EXPECT_EQ(cam().position(), p);
    EXPECT_EQ(c->x, x);
}

TEST_F(CameraTest, AimModeSwitchesTargetHeightAndLockAndBack) {
    const std::string zoom = R"(, {"id": "zoom", "name": "ZoomPoint", "position": [0.5, 1, 0]})";
    ARPGcameraC* c = scene("", zoom);
    ASSERT_TRUE(c);
    // Maincam is set but no zoom point is, although a ZoomPoint object exists in the scene. Aim
    // mode must therefore leave the camera's target alone.
    find("Dog")->add<AttackTriggerC>()->Maincam = find("Camera");
    auto* aim = find("Dog")->add<SwitchAimModeC>();
    frames(1);

    aim->SwitchMode();
    EXPECT_TRUE(aim->aiming());
    EXPECT_TRUE(c->lockOn);
    EXPECT_FLOAT_EQ(c->targetHeight, aim->targetHeightRayCast);
    // Without a zoom point on the attack controller the target stays the dog.
    EXPECT_EQ(c->target.get(), find("Dog"));

    // Leaving aim mode goes through the P key, whereas entering it called SwitchMode directly, so
    // both routes are covered.
    input().holdKey(Key::P, 0.02f);
    frames(2);
    EXPECT_FALSE(aim->aiming());
    EXPECT_FALSE(c->lockOn);
    EXPECT_FLOAT_EQ(c->targetHeight, aim->targetHeightNormal);
    EXPECT_EQ(c->target.get(), find("Dog"));
}

}  // namespace
