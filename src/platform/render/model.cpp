/*
 * Describes simple animals as trees of primitive meshes and animates them by formula. The table of
 * models is built once, and findModel and fallbackModel hand out pointers into it. motionOf turns
 * a state name into a motion, MotionState::advance moves the clocks and blends of one animated
 * object, and poseModel turns that state into one matrix per part. poseModel changes nothing in
 * the state, so a pose shows the result of the last advance.
 */
#include "platform/render/model.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace pw {

namespace {

// One full turn in radians; cycle and leg phase are counted in turns, so 0.5 is the opposite point
// of a stride.
constexpr float kTau = 6.28318530718f;

Color hex(unsigned rgb) {
    return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f, 1.0f};
}

// One row of the tables below, filled by position, so the order of the members must match the
// rows. The joint is given in the parent's joint frame, and parent is an index into the same list,
// -1 for the root. For ears and wings phase is the side, -1 or 1; for legs it is an offset in the
// stride.
struct PartSpec {
    const char* name;
    MeshId mesh;
    int parent;
    Vec3 joint, axis, size;
    float reach;
    PartRole role;
    float phase;
    int slot;
};

// Turns the rows into parts and works out once what does not change with the pose. Row order is
// kept, because the parent indices refer to it.
ModelDef build(std::string name, std::initializer_list<PartSpec> specs, Color coat, Color detail,
               float footprint, Vec3 centre, float radius, float stride) {
    ModelDef d;
    d.name = std::move(name);
    d.footprint = footprint;
    d.centre = centre;
    d.radius = radius;
    d.stride = stride;
    for (const PartSpec& s : specs) {
        ModelPart p;
        p.name = s.name;
        p.mesh = s.mesh;
        p.parent = s.parent;
        p.joint = s.joint;
        // The tables give axes of any length, such as (-0.25, 1, 0). A zero axis has no direction
        // and must not be used.
        p.axis = glm::normalize(s.axis);
        p.size = s.size;
        p.reach = s.reach;
        p.role = s.role;
        p.phase = s.phase;
        p.slot = s.slot;
        // Slot 0 takes the coat colour and any other slot the detail colour.
        p.color = s.slot == 0 ? coat : detail;
        // The primitives stand along +Y; this is the shortest turn from there to the part's axis.
        Quat base = glm::rotation(Vec3(0, 1, 0), p.axis);
        // Read from right to left: scale the mesh in its own axes, turn it, then slide its centre
        // along the axis. The dog's leg is a capsule 2 tall scaled by 0.2, so it is 0.4 long; a
        // reach of 0.2 puts its upper end at the joint, where it swings. Scaling after the turn
        // would stretch the wrong direction.
        p.meshFromJoint = glm::translate(Mat4(1), p.axis * p.reach) * glm::mat4_cast(base) * glm::scale(Mat4(1), p.size);
        d.parts.push_back(std::move(p));
    }
    return d;
}

using M = MeshId;
using R = PartRole;

// A parent must come before its children, and a model may have at most 16 parts, because poseModel
// works through the list once with a fixed array of joints. In the four-legged models diagonal
// legs share a phase, which gives a trot. Leg length has to fit the joint heights: for the dog
// 0.55 - 0.13 - 0.4 leaves the feet 0.02 above the ground.
std::vector<ModelDef> makeLibrary() {
    std::vector<ModelDef> lib;
    // Dog: a capsule body, round head with a snout, pointed ears, four legs and a raised tail.
    lib.push_back(build("dog",
                        {
                            {"body", M::Capsule, -1, {0, 0.55f, 0}, {0, 0, 1}, {0.42f, 0.46f, 0.42f}, 0, R::Body, 0, 0},
                            {"head", M::Sphere, 0, {0, 0.2f, 0.46f}, {0, 1, 0}, {0.32f, 0.3f, 0.34f}, 0, R::Head, 0, 0},
                            {"snout", M::Box, 1, {0, -0.04f, 0.16f}, {0, 0, 1}, {0.13f, 0.16f, 0.11f}, 0.05f, R::Snout, 0, 1},
                            {"ear_l", M::Cone, 1, {-0.09f, 0.12f, 0}, {-0.25f, 1, 0}, {0.09f, 0.14f, 0.06f}, 0.07f, R::Ear, -1, 1},
                            {"ear_r", M::Cone, 1, {0.09f, 0.12f, 0}, {0.25f, 1, 0}, {0.09f, 0.14f, 0.06f}, 0.07f, R::Ear, 1, 1},
                            {"leg_fl", M::Capsule, 0, {-0.12f, -0.13f, 0.3f}, {0, -1, 0}, {0.12f, 0.2f, 0.12f}, 0.2f, R::Leg, 0, 0},
                            {"leg_fr", M::Capsule, 0, {0.12f, -0.13f, 0.3f}, {0, -1, 0}, {0.12f, 0.2f, 0.12f}, 0.2f, R::Leg, 0.5f, 0},
                            {"leg_hl", M::Capsule, 0, {-0.12f, -0.13f, -0.3f}, {0, -1, 0}, {0.12f, 0.2f, 0.12f}, 0.2f, R::Leg, 0.5f, 0},
                            {"leg_hr", M::Capsule, 0, {0.12f, -0.13f, -0.3f}, {0, -1, 0}, {0.12f, 0.2f, 0.12f}, 0.2f, R::Leg, 0, 0},
                            {"tail", M::Capsule, 0, {0, 0.08f, -0.44f}, {0, 0.7f, -1}, {0.07f, 0.16f, 0.07f}, 0.15f, R::Tail, 0, 0},
                        },
                        hex(0xa0703c), hex(0x3a2a1e), 0.65f, {0, 0.5f, 0}, 0.8f, 0.9f));
    // Sheep: a woolly round body, dark face and legs, a stub of a tail.
    lib.push_back(build("sheep",
                        {
                            {"body", M::Sphere, -1, {0, 0.62f, 0}, {0, 1, 0}, {0.62f, 0.55f, 0.85f}, 0, R::Body, 0, 0},
                            {"head", M::Box, 0, {0, 0.15f, 0.45f}, {0, 0.3f, 1}, {0.2f, 0.28f, 0.22f}, 0.08f, R::Head, 0, 1},
                            {"ear_l", M::Box, 1, {-0.12f, 0.06f, 0.05f}, {-1, -0.2f, 0}, {0.05f, 0.12f, 0.04f}, 0.06f, R::Ear, -1, 1},
                            {"ear_r", M::Box, 1, {0.12f, 0.06f, 0.05f}, {1, -0.2f, 0}, {0.05f, 0.12f, 0.04f}, 0.06f, R::Ear, 1, 1},
                            {"leg_fl", M::Cylinder, 0, {-0.16f, -0.22f, 0.25f}, {0, -1, 0}, {0.08f, 0.2f, 0.08f}, 0.2f, R::Leg, 0, 1},
                            {"leg_fr", M::Cylinder, 0, {0.16f, -0.22f, 0.25f}, {0, -1, 0}, {0.08f, 0.2f, 0.08f}, 0.2f, R::Leg, 0.5f, 1},
                            {"leg_hl", M::Cylinder, 0, {-0.16f, -0.22f, -0.25f}, {0, -1, 0}, {0.08f, 0.2f, 0.08f}, 0.2f, R::Leg, 0.5f, 1},
                            {"leg_hr", M::Cylinder, 0, {0.16f, -0.22f, -0.25f}, {0, -1, 0}, {0.08f, 0.2f, 0.08f}, 0.2f, R::Leg, 0, 1},
                            {"tail", M::Sphere, 0, {0, 0.08f, -0.42f}, {0, 1, 0}, {0.13f, 0.13f, 0.13f}, 0, R::Tail, 0, 0},
                        },
                        hex(0xf0ede4), hex(0x2b2522), 0.85f, {0, 0.55f, 0}, 0.85f, 0.8f));
    // Big cat: long and heavy, small round ears, a long low tail.
    lib.push_back(build("bigcat",
                        {
                            {"body", M::Capsule, -1, {0, 0.85f, 0}, {0, 0, 1}, {0.55f, 0.75f, 0.55f}, 0, R::Body, 0, 0},
                            {"head", M::Sphere, 0, {0, 0.25f, 0.78f}, {0, 1, 0}, {0.45f, 0.42f, 0.45f}, 0, R::Head, 0, 0},
                            {"snout", M::Box, 1, {0, -0.08f, 0.22f}, {0, 0, 1}, {0.22f, 0.16f, 0.16f}, 0.05f, R::Snout, 0, 1},
                            {"ear_l", M::Sphere, 1, {-0.15f, 0.18f, -0.02f}, {0, 1, 0}, {0.12f, 0.12f, 0.06f}, 0, R::Ear, -1, 1},
                            {"ear_r", M::Sphere, 1, {0.15f, 0.18f, -0.02f}, {0, 1, 0}, {0.12f, 0.12f, 0.06f}, 0, R::Ear, 1, 1},
                            {"leg_fl", M::Capsule, 0, {-0.18f, -0.2f, 0.5f}, {0, -1, 0}, {0.18f, 0.32f, 0.18f}, 0.32f, R::Leg, 0, 0},
                            {"leg_fr", M::Capsule, 0, {0.18f, -0.2f, 0.5f}, {0, -1, 0}, {0.18f, 0.32f, 0.18f}, 0.32f, R::Leg, 0.5f, 0},
                            {"leg_hl", M::Capsule, 0, {-0.18f, -0.2f, -0.5f}, {0, -1, 0}, {0.18f, 0.32f, 0.18f}, 0.32f, R::Leg, 0.5f, 0},
                            {"leg_hr", M::Capsule, 0, {0.18f, -0.2f, -0.5f}, {0, -1, 0}, {0.18f, 0.32f, 0.18f}, 0.32f, R::Leg, 0, 0},
                            {"tail", M::Capsule, 0, {0, 0.1f, -0.75f}, {0, 0.2f, -1}, {0.08f, 0.4f, 0.08f}, 0.38f, R::Tail, 0, 0},
                        },
                        hex(0xd9a441), hex(0x5a3b1c), 1.1f, {0, 0.8f, 0}, 1.4f, 1.4f));
    // Bird: a round body, a beak, two wings that flap in flight, a flat tail, thin legs.
    lib.push_back(build("bird",
                        {
                            {"body", M::Sphere, -1, {0, 0.3f, 0}, {0, 1, 0}, {0.22f, 0.2f, 0.3f}, 0, R::Body, 0, 0},
                            {"head", M::Sphere, 0, {0, 0.12f, 0.13f}, {0, 1, 0}, {0.14f, 0.14f, 0.14f}, 0, R::Head, 0, 0},
                            {"beak", M::Cone, 1, {0, -0.01f, 0.07f}, {0, 0, 1}, {0.05f, 0.08f, 0.05f}, 0.04f, R::Snout, 0, 1},
                            {"wing_l", M::Box, 0, {-0.1f, 0.03f, 0.04f}, {-0.2f, 0, -1}, {0.16f, 0.22f, 0.03f}, 0.1f, R::Wing, -1, 0},
                            {"wing_r", M::Box, 0, {0.1f, 0.03f, 0.04f}, {0.2f, 0, -1}, {0.16f, 0.22f, 0.03f}, 0.1f, R::Wing, 1, 0},
                            {"tail", M::Box, 0, {0, 0.02f, -0.14f}, {0, 0.3f, -1}, {0.12f, 0.12f, 0.02f}, 0.06f, R::Tail, 0, 0},
                            {"leg_l", M::Cylinder, 0, {-0.05f, -0.15f, 0}, {0, -1, 0}, {0.02f, 0.075f, 0.02f}, 0.075f, R::Leg, 0, 1},
                            {"leg_r", M::Cylinder, 0, {0.05f, -0.15f, 0}, {0, -1, 0}, {0.02f, 0.075f, 0.02f}, 0.075f, R::Leg, 0.5f, 1},
                        },
                        hex(0x4a78c2), hex(0xf0a030), 0.3f, {0, 0.3f, 0}, 0.4f, 0.25f));
    // Stand-ins for the hound and terrier builds until their model files exist: a taller, leaner
    // dog with a long snout and drop ears, and a small stocky one with a short snout.
    lib.push_back(build("dog_hound",
                        {
                            {"body", M::Capsule, -1, {0, 0.72f, 0}, {0, 0, 1}, {0.34f, 0.52f, 0.34f}, 0, R::Body, 0, 0},
                            {"head", M::Sphere, 0, {0, 0.24f, 0.5f}, {0, 1, 0}, {0.26f, 0.26f, 0.3f}, 0, R::Head, 0, 0},
                            {"snout", M::Box, 1, {0, -0.05f, 0.16f}, {0, 0, 1}, {0.1f, 0.12f, 0.2f}, 0.1f, R::Snout, 0, 1},
                            {"ear_l", M::Box, 1, {-0.13f, 0.02f, 0}, {-0.2f, -1, 0}, {0.04f, 0.16f, 0.1f}, 0.07f, R::Ear, -1, 1},
                            {"ear_r", M::Box, 1, {0.13f, 0.02f, 0}, {0.2f, -1, 0}, {0.04f, 0.16f, 0.1f}, 0.07f, R::Ear, 1, 1},
                            {"leg_fl", M::Capsule, 0, {-0.1f, -0.14f, 0.32f}, {0, -1, 0}, {0.09f, 0.3f, 0.09f}, 0.29f, R::Leg, 0, 0},
                            {"leg_fr", M::Capsule, 0, {0.1f, -0.14f, 0.32f}, {0, -1, 0}, {0.09f, 0.3f, 0.09f}, 0.29f, R::Leg, 0.5f, 0},
                            {"leg_hl", M::Capsule, 0, {-0.1f, -0.14f, -0.32f}, {0, -1, 0}, {0.09f, 0.3f, 0.09f}, 0.29f, R::Leg, 0.5f, 0},
                            {"leg_hr", M::Capsule, 0, {0.1f, -0.14f, -0.32f}, {0, -1, 0}, {0.09f, 0.3f, 0.09f}, 0.29f, R::Leg, 0, 0},
                            {"tail", M::Capsule, 0, {0, 0.06f, -0.5f}, {0, 0.5f, -1}, {0.05f, 0.22f, 0.05f}, 0.2f, R::Tail, 0, 0},
                        },
                        hex(0xc8a070), hex(0x4a3020), 0.6f, {0, 0.65f, 0}, 0.95f, 1.05f));
    // The tail axis (0, 1, -0.4) stands about 68 degrees above the horizontal, against 35 for the
    // plain dog's (0, 0.7, -1). The feet again end at 0.38 - 0.1 - 0.26 = 0.02.
    lib.push_back(build("dog_terrier",
                        {
                            {"body", M::Capsule, -1, {0, 0.38f, 0}, {0, 0, 1}, {0.36f, 0.34f, 0.34f}, 0, R::Body, 0, 0},
                            {"head", M::Sphere, 0, {0, 0.16f, 0.34f}, {0, 1, 0}, {0.28f, 0.26f, 0.28f}, 0, R::Head, 0, 0},
                            {"snout", M::Box, 1, {0, -0.03f, 0.13f}, {0, 0, 1}, {0.12f, 0.12f, 0.07f}, 0.03f, R::Snout, 0, 1},
                            {"ear_l", M::Cone, 1, {-0.08f, 0.11f, 0}, {-0.15f, 1, 0}, {0.07f, 0.1f, 0.05f}, 0.05f, R::Ear, -1, 1},
                            {"ear_r", M::Cone, 1, {0.08f, 0.11f, 0}, {0.15f, 1, 0}, {0.07f, 0.1f, 0.05f}, 0.05f, R::Ear, 1, 1},
                            {"leg_fl", M::Capsule, 0, {-0.11f, -0.1f, 0.2f}, {0, -1, 0}, {0.11f, 0.13f, 0.11f}, 0.13f, R::Leg, 0, 0},
                            {"leg_fr", M::Capsule, 0, {0.11f, -0.1f, 0.2f}, {0, -1, 0}, {0.11f, 0.13f, 0.11f}, 0.13f, R::Leg, 0.5f, 0},
                            {"leg_hl", M::Capsule, 0, {-0.11f, -0.1f, -0.2f}, {0, -1, 0}, {0.11f, 0.13f, 0.11f}, 0.13f, R::Leg, 0.5f, 0},
                            {"leg_hr", M::Capsule, 0, {0.11f, -0.1f, -0.2f}, {0, -1, 0}, {0.11f, 0.13f, 0.11f}, 0.13f, R::Leg, 0, 0},
                            {"tail", M::Capsule, 0, {0, 0.08f, -0.3f}, {0, 1, -0.4f}, {0.05f, 0.1f, 0.05f}, 0.09f, R::Tail, 0, 0},
                        },
                        hex(0xe8e0d0), hex(0x6a4a2a), 0.45f, {0, 0.35f, 0}, 0.6f, 0.6f));
    return lib;
}

// Built on the first call and not changed afterwards, so pointers to its entries stay valid while
// the program runs.
const std::vector<ModelDef>& library() {
    static const std::vector<ModelDef> lib = makeLibrary();
    return lib;
}

// Finds the word anywhere in s. Only s is lowered, so the word must be given in lower case.
bool has(std::string_view s, std::string_view word) {
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // outside ASCII can have.
    auto it = std::search(s.begin(), s.end(), word.begin(), word.end(),
                          [](char a, char b) { return std::tolower((unsigned char)a) == b; });
    return it != s.end();
}

// Moves v towards the target by at most maxDelta without overshooting: from 20 to 28 with a step
// of 5 it returns 25, then 28. maxDelta must not be negative.
float approach(float v, float target, float maxDelta) {
    return std::abs(target - v) <= maxDelta ? target : v + (target > v ? maxDelta : -maxDelta);
}

// Angles are in degrees. A positive turn about X lowers what points along +Z, so it bows a head,
// and it swings a hanging leg back towards -Z.
Mat4 rotX(float deg) { return glm::rotate(Mat4(1), deg * kDeg2Rad, Vec3(1, 0, 0)); }
Mat4 rotY(float deg) { return glm::rotate(Mat4(1), deg * kDeg2Rad, Vec3(0, 1, 0)); }
Mat4 rotZ(float deg) { return glm::rotate(Mat4(1), deg * kDeg2Rad, Vec3(0, 0, 1)); }

}  // namespace

// The match is exact and case-sensitive; an unknown name gives nullptr.
const ModelDef* findModel(std::string_view name) {
    for (const ModelDef& d : library())
        if (d.name == name) return &d;
    return nullptr;
}

// Picks the built-in model that stands in for a named file, so "goat" gets the sheep and "wolf"
// the big cat. A name outside the list gives nullptr, even if findModel knows it.
const ModelDef* fallbackModel(std::string_view name) {
    struct Kind {
        std::string_view file, model;
    };
    static constexpr Kind kinds[] = {
        {"dog", "dog"},       {"dog_hound", "dog"}, {"dog_terrier", "dog"}, {"dog_kid", "dog"},
        {"sheep", "sheep"},   {"goat", "sheep"},    {"cow", "sheep"},       {"deer", "sheep"},
        {"rabbit", "sheep"},  {"boar", "sheep"},    {"wolf", "bigcat"},     {"bigcat", "bigcat"},
        {"jaguar", "bigcat"}, {"cougar", "bigcat"}, {"leopard", "bigcat"},  {"bird", "bird"},
        {"chicken", "bird"},
    };
    for (const Kind& k : kinds)
        if (k.file == name) return findModel(k.model);
    return nullptr;
}

// Returns copies in table order.
std::vector<std::string> modelNames() {
    std::vector<std::string> out;
    for (const ModelDef& d : library()) out.push_back(d.name);
    return out;
}

// Words match anywhere and in any case, so the order of the tests decides. Death has to come
// before eating because "death" contains "eat". A name with no known word, or an empty one, is
// Idle.
Motion motionOf(std::string_view s) {
    // Checked from the most specific word: "RunAttack" attacks, "WalkBack" walks.
    if (has(s, "dead") || has(s, "death") || has(s, "die")) return Motion::Dead;
    if (has(s, "attack") || has(s, "bite") || has(s, "hit") || has(s, "strike")) return Motion::Attack;
    // Flight is tested after attacks, so "FlyAttack" attacks.
    if (has(s, "fly") || has(s, "flap") || has(s, "glide")) return Motion::Fly;
    if (has(s, "jump") || has(s, "fall") || has(s, "land")) return Motion::Jump;
    // Running is tested before walking, so "WalkToRun" runs.
    if (has(s, "run") || has(s, "sprint") || has(s, "gallop") || has(s, "chase")) return Motion::Run;
    if (has(s, "walk") || has(s, "trot") || has(s, "move") || has(s, "patrol") || has(s, "swim")) return Motion::Walk;
    if (has(s, "eat") || has(s, "drink") || has(s, "graze") || has(s, "sniff")) return Motion::Eat;
    if (has(s, "sit") || has(s, "rest") || has(s, "sleep") || has(s, "lie")) return Motion::Sit;
    return Motion::Idle;
}

const char* motionName(Motion m) {
    static const char* names[] = {"idle", "walk", "run", "attack", "jump", "eat", "sit", "dead", "fly"};
    // The enum value is the index, so the names must keep the order of Motion, and a value outside
    // it must not be passed.
    return names[int(m)];
}

// Advances the state by dt seconds. speedScale affects only the stride; time and the blends run at
// real speed, so an animal that walks slowly still wags its tail at the usual rate.
void MotionState::advance(float dt, float speedScale) {
    time += dt;
    float cadence = 0, targetSwing = 0;
    switch (motion) {
        // cadence is in strides per second and targetSwing in degrees: at speedScale 1 a walk
        // makes 1.4 strides a second with legs reaching 28 degrees either way.
        case Motion::Walk: cadence = 1.4f; targetSwing = 28; break;
        case Motion::Run: cadence = 2.4f; targetSwing = 45; break;
        case Motion::Attack: cadence = 1.0f; targetSwing = 8; break;
        // The other motions stop the stride where it is and let the swing fade, so the legs ease
        // back to rest instead of snapping.
        default: break;
    }
    // Wrapping at a whole number of strides leaves the sines unchanged and keeps the float small
    // enough to stay precise.
    cycle = std::fmod(cycle + dt * cadence * speedScale, 1000.0f);
    // At 240 degrees per second a full running swing of 45 fades in about 0.19 seconds.
    swing = approach(swing, targetSwing, 240.0f * dt);
    // These blends go from 0 to 1 in 0.4 seconds for lying and a third of a second for sitting,
    // and back at the same rate when the motion changes.
    lie = approach(lie, motion == Motion::Dead ? 1.0f : 0.0f, 2.5f * dt);
    sit = approach(sit, motion == Motion::Sit ? 1.0f : 0.0f, 3.0f * dt);
}

// Writes one matrix per part, taking its primitive mesh into the model's frame. The body moves
// first, then each part turns about its joint, and children follow their parent.
void poseModel(const ModelDef& def, const MotionState& m, std::vector<Mat4>& out) {
    const std::size_t n = def.parts.size();
    out.resize(n);
    Mat4 joints[16];
    // The absolute sine peaks twice per stride, once for each swing of the diagonal leg pairs, up
    // to 0.025 in a walk and 0.05 in a run.
    const float walkBob = (m.motion == Motion::Walk || m.motion == Motion::Run)
                              ? std::abs(std::sin(kTau * m.cycle)) * (m.motion == Motion::Run ? 0.05f : 0.025f)
                              : 0.0f;
    // Whole-body pose: bob while moving, rear down when sitting, rolled on the side when dead.
    Mat4 root(1);
    // Tests the blend and not the motion, so an animal that leaves Dead rises gradually. For the
    // dog, with its centre at 0.5, the full drop is 0.5 x 0.45 = 0.225.
    if (m.lie > 0) {
        root = glm::translate(root, Vec3(0, -def.centre.y * 0.45f * m.lie, 0));
        root = root * rotZ(88.0f * m.lie);
    }
    root = glm::translate(root, Vec3(0, walkBob - def.centre.y * 0.25f * m.sit, 0));
    // A negative turn about X raises the +Z end, where the head is, so the chest comes up and the
    // rear stays low.
    if (m.sit > 0) root = root * rotX(-22.0f * m.sit);

    const float swingNow = std::sin(kTau * m.cycle);
    for (std::size_t i = 0; i < n && i < 16; ++i) {
        const ModelPart& p = def.parts[i];
        // The parent's joint was computed earlier in this loop, which holds only while its index
        // is lower than i.
        Mat4 parent = p.parent < 0 ? root : joints[p.parent];
        Mat4 motion(1);
        switch (p.role) {
            case PartRole::Leg: {
                // Phases 0 and 0.5 give opposite angles: a quarter into a walking stride, one pair
                // is at 28 degrees and the other at -28.
                float a = m.swing * std::sin(kTau * (m.cycle + p.phase));
                // A jump replaces the stride: front legs stretch forwards, hind legs backwards.
                // Legs at z = 0, as on the bird, count as front legs.
                if (m.motion == Motion::Jump) a = p.joint.z >= 0 ? -35.0f : 35.0f;
                // Only the hind legs fold, blending from the current angle to -70: with sit at 0.5
                // and an angle of 10 the result is 5 - 35 = -30.
                if (m.sit > 0 && p.joint.z < 0) a = a * (1 - m.sit) - 70.0f * m.sit;
                motion = rotX(a);
                break;
            }
            case PartRole::Head: {
                float pitch = 0, yaw = 0, lunge = 0;
                // Two nods per stride match the two peaks of the body bob.
                if (m.motion == Motion::Walk || m.motion == Motion::Run) pitch = 4.0f * std::sin(2 * kTau * m.cycle);
                else if (m.motion == Motion::Eat) pitch = 40.0f;
                else if (m.motion == Motion::Attack) {
                    // The negative half of the sine is cut off, so the head strikes and then
                    // waits; one round takes about 0.7 seconds.
                    float t = std::max(0.0f, std::sin(m.time * 9.0f));
                    pitch = 18.0f * t;
                    lunge = 0.08f * t;
                } else if (m.motion == Motion::Idle || m.motion == Motion::Sit) yaw = 12.0f * std::sin(m.time * 0.7f);
                // The pitch acts first, then the yaw, then the shift, so the head looks sideways
                // about an upright axis however far it is bowed. In Jump, Fly and Dead the angles
                // stay 0.
                motion = glm::translate(Mat4(1), Vec3(0, walkBob * 0.5f, lunge)) * rotY(yaw) * rotX(pitch);
                break;
            }
            case PartRole::Ear:
                // The side in phase mirrors the two ears. At the peak of a walk they turn 6 + 120
                // x 0.025 + 3 = 12 degrees.
                motion = rotZ(p.phase * (6.0f + 120.0f * walkBob + 3.0f * swingNow));
                break;
            case PartRole::Tail: {
                // freq is in wags per second and amp in degrees to each side. The tail points
                // along -Z, so a negative lift lowers it: the dog's goes from 35 to 23 degrees
                // above the horizontal in a run.
                float freq = 1.5f, amp = 22.0f, lift = 0;
                if (m.motion == Motion::Walk) freq = 2.5f, amp = 26.0f;
                else if (m.motion == Motion::Run) freq = 3.5f, amp = 10.0f, lift = -12.0f;
                else if (m.motion == Motion::Dead) amp = 0;
                else if (m.motion == Motion::Attack) amp = 6.0f, lift = -20.0f;
                // The wag follows time and not the stride, so it goes on while the animal stands
                // still.
                motion = rotY(amp * std::sin(kTau * freq * m.time)) * rotX(lift);
                break;
            }
            // The side in phase mirrors the wings. In flight the 80-degree turn about Y swings
            // each one outwards first, and then it beats three times a second, up to 50 degrees
            // either way.
            case PartRole::Wing: {
                // Folded along the body; in flight spread out sideways and beating.
                if (m.motion == Motion::Fly) motion = rotZ(p.phase * 50.0f * std::sin(kTau * 3.0f * m.time)) * rotY(-80.0f * p.phase);
                else motion = rotZ(p.phase * 4.0f);
                break;
            }
            default: break;
        }
        // The translation stands left of the motion, so the part turns about its joint and not
        // about the parent's origin.
        joints[i] = parent * glm::translate(Mat4(1), p.joint) * motion;
        // The mesh matrix is left out of the stored joint; otherwise children would inherit the
        // parent's scale, and a head would be squashed by the size of its body.
        out[i] = joints[i] * p.meshFromJoint;
    }
}

}  // namespace pw
