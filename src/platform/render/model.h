// Named multi-part models built from the primitive meshes (dog, sheep, big cat, bird), and their
// procedural motion: legs swing while walking or running, the head bobs, the tail wags, wings
// flap, so a player can tell what each creature is doing from its animation state.
//
// A model stands on its origin (feet at y = 0) and faces +Z. Parts hang from joints; a part's
// mesh is placed from its joint, so swinging the joint swings the limb.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh_data.h"

namespace pw {

enum class PartRole : std::uint8_t { Body, Head, Snout, Ear, Leg, Tail, Wing, Other };

struct ModelPart {
    std::string name;
    MeshId mesh = MeshId::Box;
    int parent = -1;          // index of the part whose joint this one hangs from; -1: the model
    Vec3 joint{0};            // joint position in the parent's joint frame
    Vec3 axis{0, 1, 0};       // where the mesh's long (Y) axis points from the joint
    Vec3 size{1};             // mesh scale along its own axes
    float reach = 0;          // mesh centre lies `reach` along `axis` from the joint
    PartRole role = PartRole::Other;
    float phase = 0;          // legs: step phase in cycles; ears and wings: side (+1 right, -1 left)
    int slot = 0;             // material slot of the renderer (0 coat, 1 details)
    Color color{1, 1, 1, 1};  // colour when the renderer has no material for the slot
    Mat4 meshFromJoint{1};    // derived from axis, size and reach when the library is built
};

struct ModelDef {
    std::string name;
    std::vector<ModelPart> parts;  // parents before children
    float footprint = 1;           // width of the blob shadow
    float radius = 1;              // bounding sphere radius around `centre`
    Vec3 centre{0, 0.5f, 0};
    float stride = 1;              // metres per walk cycle (sets the cadence from the speed)
};

const ModelDef* findModel(std::string_view name);
std::vector<std::string> modelNames();
// The built-in model drawn in place of a model file that is missing: the closest build of the
// same kind (dogs as the dog, hoofed animals as the sheep, wolves and big cats as the big cat,
// birds and chickens as the bird); nullptr for the rest (props, the snake).
const ModelDef* fallbackModel(std::string_view fileName);

// What a model is doing, from its animation state's name.
enum class Motion : std::uint8_t { Idle, Walk, Run, Attack, Jump, Eat, Sit, Dead, Fly };
Motion motionOf(std::string_view stateName);
const char* motionName(Motion m);

// The running motion of one model; advanced each frame by RenderWorld.
struct MotionState {
    Motion motion = Motion::Idle;
    float cycle = 0;     // walk cycle, in cycles
    float time = 0;      // seconds of motion, for wags and flaps
    float swing = 0;     // current leg swing amplitude in degrees (eases between motions)
    float lie = 0;       // 0 standing .. 1 lying on its side (dead)
    float sit = 0;       // 0 standing .. 1 sitting
    void advance(float dt, float speedScale);
};

// Part mesh matrices relative to the model's origin for the given motion.
void poseModel(const ModelDef& def, const MotionState& m, std::vector<Mat4>& out);

}  // namespace pw
