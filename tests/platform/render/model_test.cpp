// The creature models and their procedural motion.
#include <gtest/gtest.h>

#include "platform/render/model.h"

using namespace pw;

namespace {

// Lowest point of a part's mesh in the model frame (the unit meshes span -0.5..0.5, capsules and
// cylinders -1..1 on their long axis).
float lowestPoint(const ModelPart& p, const Mat4& m) {
    // Starts above any real corner, so the first one tested replaces it.
    float lo = 1e9f;
    // Half the mesh's extent along its own Y axis. The loops below test the eight corners of the
    // box with that extent, which stay outermost however the part is turned.
    const float half = (p.mesh == MeshId::Capsule || p.mesh == MeshId::Cylinder) ? 1.0f : 0.5f;
    for (float x : {-0.5f, 0.5f})
        for (float y : {-half, half})
            for (float z : {-0.5f, 0.5f}) lo = std::min(lo, (m * Vec4(x, y, z, 1)).y);
    return lo;
}

// Poses each model with a default MotionState and takes the lowest corner of all its parts, which
// has to lie within 0.08 of y = 0.
TEST(Model, EveryModelHasAtMostTenPartsAndStandsOnItsOrigin) {
    for (const char* name : {"dog", "sheep", "bigcat", "bird"}) {
        const ModelDef* d = findModel(name);
        ASSERT_TRUE(d) << name;
        EXPECT_LE(d->parts.size(), 10u) << name;
        std::vector<Mat4> pose;
        poseModel(*d, MotionState{}, pose);
        float lo = 1e9f;
        for (std::size_t i = 0; i < d->parts.size(); ++i) {
            // Part 0 must have a negative parent, and each later part may only refer to an earlier
            // one. One pass in index order then finds the parent's matrix already computed.
            EXPECT_LT(d->parts[i].parent, int(i)) << name << ": parents come first";
            lo = std::min(lo, lowestPoint(d->parts[i], pose[i]));
        }
        // Boxes bound capsules loosely, so the feet read a little below the ground.
        EXPECT_NEAR(lo, 0.0f, 0.08f) << name;
    }
    // An unknown name gives a null pointer, so callers have to test the result before using it.
    EXPECT_EQ(findModel("dragon"), nullptr);
}

TEST(Model, StateNamesMapToMotions) {
    struct Case { const char* state; Motion motion; };
    // The cases fix three rules: upper and lower case count alike, extra text such as "02" or
    // "Back" is ignored, and attack wins over run in "RunAttack". Names that match nothing, and
    // the empty one, give Idle.
    for (Case c : {Case{"idle", Motion::Idle}, Case{"Idle02", Motion::Idle}, Case{"walk", Motion::Walk},
                   Case{"WalkBack", Motion::Walk}, Case{"run", Motion::Run}, Case{"Gallop", Motion::Run},
                   Case{"attack1", Motion::Attack}, Case{"RunAttack", Motion::Attack}, Case{"jump", Motion::Jump},
                   Case{"eat", Motion::Eat}, Case{"drink", Motion::Eat}, Case{"sit", Motion::Sit},
                   Case{"death", Motion::Dead}, Case{"Die", Motion::Dead}, Case{"fly", Motion::Fly},
                   Case{"swim", Motion::Walk}, Case{"howl", Motion::Idle}, Case{"", Motion::Idle}})
        EXPECT_EQ(motionOf(c.state), c.motion) << c.state;
}

TEST(Model, LegsSwingOnlyWhileMovingAndTheTailAlwaysWags) {
    const ModelDef& d = *findModel("dog");
    // Returns how far, in radians, the first part with the role swings during two seconds of the
    // motion. A still part gives 0 whatever angle it rests at.
    auto partAngles = [&](Motion motion, PartRole role) {
        MotionState m;
        m.motion = motion;
        float lo = 1e9f, hi = -1e9f;
        std::vector<Mat4> pose;
        // One second goes by unmeasured, because the change from the starting pose would otherwise
        // count as swing.
        for (int f = 0; f < 60; ++f) m.advance(1.0f / 60, 1.0f);  // settle into the motion
        for (int f = 0; f < 120; ++f) {
            m.advance(1.0f / 60, 1.0f);
            poseModel(d, m, pose);
            for (std::size_t i = 0; i < d.parts.size(); ++i)
                if (d.parts[i].role == role) {
                    Vec3 axis = Vec3(pose[i][1]);  // the mesh's long axis in the model frame
                    // An axis pointing straight down gives 0. Adding x to z lets one formula catch
                    // both a fore-and-aft swing and a sideways wag.
                    float a = std::atan2(axis.z + axis.x, -axis.y);
                    lo = std::min(lo, a), hi = std::max(hi, a);
                    // Only the first match is measured. Several legs at different angles would
                    // widen the range even if none of them moved.
                    break;
                }
        }
        return hi - lo;
    };
    EXPECT_LT(partAngles(Motion::Idle, PartRole::Leg), 0.01f);
    EXPECT_GT(partAngles(Motion::Walk, PartRole::Leg), 0.5f);
    EXPECT_GT(partAngles(Motion::Run, PartRole::Leg), partAngles(Motion::Walk, PartRole::Leg));
    EXPECT_GT(partAngles(Motion::Idle, PartRole::Tail), 0.2f);
    // Death is the exception to the wagging: once settled, the tail stays within 0.01 radians.
    EXPECT_LT(partAngles(Motion::Dead, PartRole::Tail), 0.01f);
}

TEST(Model, OppositeLegsMoveInOppositeDirections) {
    const ModelDef& d = *findModel("dog");
    MotionState m;
    m.motion = Motion::Walk;
    for (int f = 0; f < 60; ++f) m.advance(1.0f / 60, 1.0f);
    // Set after the last advance, so the pose is taken at exactly this phase whatever the warm-up
    // did to the cycle.
    m.cycle = 0.25f;  // mid-stride
    std::vector<Mat4> pose;
    poseModel(d, m, pose);
    // Gives the offset of the leg's middle from its joint along z. The sign tells which way the
    // leg has swung.
    auto footZ = [&](const char* name) {
        for (std::size_t i = 0; i < d.parts.size(); ++i)
            if (d.parts[i].name == name) return pose[i][3].z - d.parts[i].joint.z;  // the leg's middle
        ADD_FAILURE() << "no part " << name;
        // Zero also fails the strict comparisons below, so a missing part cannot pass as a
        // swinging one.
        return 0.0f;
    };
    // A negative product means the two legs swing opposite ways, a positive one the same way. So
    // leg_fl moves against leg_fr and leg_hl, and together with leg_hr.
    EXPECT_LT(footZ("leg_fl") * footZ("leg_fr"), 0.0f);
    EXPECT_LT(footZ("leg_fl") * footZ("leg_hl"), 0.0f);
    EXPECT_GT(footZ("leg_fl") * footZ("leg_hr"), 0.0f);
}

TEST(Model, ABirdSpreadsItsWingsOnlyInFlight) {
    const ModelDef& d = *findModel("bird");
    // Gives the largest sideways distance from the body's middle that a wing reaches, measured at
    // local y = 0.5. The absolute value makes left and right wings count alike.
    auto span = [&](Motion motion) {
        MotionState m;
        m.motion = motion;
        // One step of 0.01 s is all the motion gets, so the wings must already be spread this
        // early in flight.
        m.advance(0.01f, 1.0f);
        std::vector<Mat4> pose;
        poseModel(d, m, pose);
        float w = 0;
        for (std::size_t i = 0; i < d.parts.size(); ++i)
            if (d.parts[i].role == PartRole::Wing) w = std::max(w, std::abs((pose[i] * Vec4(0, 0.5f, 0, 1)).x));
        return w;
    };
    EXPECT_LT(span(Motion::Idle), 0.16f);
    EXPECT_GT(span(Motion::Fly), 0.25f);
}

}  // namespace
