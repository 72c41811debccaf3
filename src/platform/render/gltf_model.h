// ModelAsset: a glTF 2.0 binary model (content/models/<name>.glb) read into the engine's own
// form: nodes (parents before children), meshes with skinning weights, materials, embedded PNG
// images, skins and animation clips with their events. Headless runs use the same asset for clip
// lengths, events and joints; only the front end uploads meshes and decodes images.
//
// The reader is strict and bounded: files above kMaxFileBytes, anything but a glTF 2.0 binary,
// chunks, buffers, views or accessors that point outside their data, indices and joints outside
// their ranges, references to nodes, meshes, skins, materials or textures that are not there,
// external files, cubic-spline or morph channels: each is an error naming the file and what is
// wrong, and nothing is loaded.
//
// Clip events live in the animation's extras:
//   "extras": {"events": [{"time": 0.1, "op": "ControlEffect", "arg": 1}]}   (`arg` optional)
//
// Contents: 1. the asset  2. poses  3. loading
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_event.h"
#include "platform/core/assets.h"
#include "platform/core/math.h"

namespace pw {

// ---- 1. The asset ---------------------------------------------------------------------------

struct ModelVertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
    std::array<std::uint16_t, 4> joints{0, 0, 0, 0};  // indices into the node's skin joints
    Vec4 weights{0};                                  // sum 1 when skinned, else all 0
};

struct ModelPrimitive {
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles
    int material = -1;
    bool skinned = false;
};

struct ModelMesh {
    std::string name;
    std::vector<ModelPrimitive> primitives;
};

struct ModelMaterial {
    std::string name;
    Color baseColor{1, 1, 1, 1};
    float roughness = 1, metallic = 1;
    int image = -1;  // base colour texture: index into images, or -1
};

// An embedded image, kept encoded: the front end decodes it when it uploads the texture.
struct ModelImage {
    std::string name;
    std::vector<std::uint8_t> png;
};

struct ModelNode {
    std::string name;
    int parent = -1;  // always lower than the node's own index
    Vec3 translation{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    int mesh = -1;
    int skin = -1;
};

struct ModelSkin {
    std::vector<int> joints;        // node indices
    std::vector<Mat4> inverseBind;  // one per joint
};

enum class ChannelPath : std::uint8_t { Translation, Rotation, Scale };
enum class ChannelInterpolation : std::uint8_t { Linear, Step };

// A channel's keys are the run [first, first + count) of its clip's key arrays (count >= 1).
struct ModelChannel {
    int node = 0;
    ChannelPath path = ChannelPath::Translation;
    ChannelInterpolation interpolation = ChannelInterpolation::Linear;
    std::uint32_t first = 0, count = 0;
};

// The keys of all channels of a clip lie in two flat arrays, so that a clip is copied, read from
// the model cache and freed as a few large blocks rather than one pair per channel.
struct ModelClip {
    std::string name;
    float duration = 0;  // the last key time of any channel
    std::vector<ModelChannel> channels;
    std::vector<float> times;  // seconds, non-decreasing within each channel's run
    std::vector<Vec4> values;  // xyz for translation and scale; quaternion xyzw for rotation
    std::vector<AnimationEvent> events;  // sorted by time

    const float* keyTimes(const ModelChannel& c) const { return times.data() + c.first; }
    const Vec4* keyValues(const ModelChannel& c) const { return values.data() + c.first; }
};

struct ModelAsset {
    std::string file;
    std::vector<ModelNode> nodes;
    std::vector<ModelMesh> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<ModelImage> images;
    std::vector<ModelSkin> skins;
    std::vector<ModelClip> clips;
    Vec3 boundsMin{0}, boundsMax{0};  // of the vertices in the rest pose
    std::size_t triangles = 0;

    int findNode(std::string_view name) const;
    int findClip(std::string_view name) const;
    const ModelClip* clip(std::string_view name) const {
        const int i = findClip(name);
        return i >= 0 ? &clips[std::size_t(i)] : nullptr;
    }
};

// ---- 2. Poses -------------------------------------------------------------------------------

struct NodePose {
    Vec3 translation{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
};

// The nodes as the file places them.
void restPose(const ModelAsset& m, std::vector<NodePose>& out);
// Overwrites the nodes `clip` animates with their values at `time` (seconds, clamped to the keys).
void sampleClip(const ModelClip& clip, float time, std::vector<NodePose>& pose);
// Moves `pose` towards `other` by `weight` (0..1): translations and scales mixed, rotations
// slerped along the short way. With `mask`, only nodes whose mask entry is non-zero move.
void blendPose(std::vector<NodePose>& pose, const std::vector<NodePose>& other, float weight,
               const std::vector<std::uint8_t>* mask = nullptr);
// Each node's matrix in the model's frame.
void nodeMatrices(const ModelAsset& m, const std::vector<NodePose>& pose, std::vector<Mat4>& out);
// The skinning matrices of a skin (model frame from bind space), one per joint.
void skinMatrices(const ModelAsset& m, int skin, const std::vector<Mat4>& nodeMatrices, std::vector<Mat4>& out);
// Mask of `root` and every node below it (for clips restricted to part of the body).
std::vector<std::uint8_t> subtreeMask(const ModelAsset& m, int root);

// ---- 3. Loading -----------------------------------------------------------------------------

inline constexpr std::size_t kMaxModelFileBytes = 64u << 20;
inline constexpr std::size_t kMaxModelNodes = 1024;
inline constexpr std::size_t kMaxSkinJoints = 128;  // the skinning shader's array
inline constexpr std::size_t kMaxModelVertices = 1u << 20;
inline constexpr std::size_t kMaxModelKeys = 1u << 20;  // keys of all channels together
// Totals over the whole file, so that many references to one large accessor stay bounded.
inline constexpr std::size_t kMaxModelIndices = 3u << 20;
inline constexpr std::size_t kMaxPrimitives = 1024;
inline constexpr std::size_t kMaxSkins = 64;
inline constexpr std::size_t kMaxChannels = 1u << 16;
inline constexpr std::size_t kMaxModelImages = 64;

// Reads a model from the bytes of a .glb file; `file` names it in errors. Nothing (and `error`
// set to "<file>: <what is wrong>") when the bytes are not a sound model.
std::shared_ptr<ModelAsset> readModel(const std::uint8_t* data, std::size_t size, const std::string& file,
                                      std::string& error);
std::shared_ptr<ModelAsset> loadModelFile(const std::filesystem::path& path, std::string& error);

template <>
struct AssetTraits<ModelAsset> {
    static constexpr const char* folder = "models";
    static constexpr const char* extension = ".glb";
    // Through the model cache (model_cache.h): the parse only when the file's entry is not sound.
    static std::shared_ptr<ModelAsset> load(const std::filesystem::path& path, std::string& error);
};

// The content name of a model as the asset cache knows it: "sheep" and "sheep.glb" name
// content/models/sheep.glb, "models/sheep.glb" the same file by its path under content/.
// Empty when the name cannot name a model file.
std::string modelAssetName(std::string_view contentName);

}  // namespace pw
