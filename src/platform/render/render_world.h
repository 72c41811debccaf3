// RenderWorld: the engine service that knows everything drawable in the running scene, moves the
// models with their animation state each frame while something draws them (the front end turns
// posing on; a headless run poses nothing, and no game rule reads a posed part), and turns the
// scene into a draw list: instances
// grouped by mesh and texture, so a crowd of creatures costs a handful of draw calls. Headless
// (no GL here); the windowed front end uploads and draws the list.
//
// Contents: 1. draw list  2. the service
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/render/light.h"
#include "platform/render/mesh_data.h"
#include "platform/render/model.h"
#include "platform/render/gltf_model.h"
#include <memory>

namespace pw {

class MeshRenderer;
class JointAttachment;
struct SkinnedPose;
class Terrain;
class Water;
class Light;

// ---- 1. Draw list ---------------------------------------------------------------------------

struct InstanceData {
    Mat4 model{1};         // game (world) space
    Color color{1, 1, 1, 1};
    Vec4 uv{1, 1, 0, 0};   // texture scale (xy) and offset (zw); water: wave height, speed
    Color emission{0, 0, 0, 0};
};

struct DrawBatch {
    MeshId mesh = MeshId::Box;
    std::string texture;  // empty: plain colour
    std::vector<InstanceData> instances;
};

struct TerrainDraw {
    const Terrain* terrain = nullptr;
    Handle handle;            // identifies the terrain across frames (mesh cache key)
    std::uint64_t version = 0;
    Mat4 model{1};
    std::string texture;
    Color tint{1, 1, 1, 1};
    Vec4 uv{1, 1, 0, 0};
};

struct CameraView {
    Vec3 position{0, 8, -14};
    Quat rotation = lookRotation(Vec3(0, -0.45f, 1));
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f, farClip = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    Color background{0.19f, 0.30f, 0.47f, 1};  // shown where nothing is drawn when no sun sets a sky
    bool fromScene = false;  // false: no camera in the scene, a default view is used
};

// Instances of one model file: each instance's joint block (the skinning matrices of the model's
// skin, then one matrix per mesh node for meshes drawn without a skin) lies in `joints` from
// `firstJoint`. One instanced draw per primitive of the model.
struct SkinnedInstance {
    Mat4 model{1};  // game (world) space
    Color color{1, 1, 1, 1};
    std::uint32_t firstJoint = 0;
};
struct SkinnedBatch {
    std::shared_ptr<ModelAsset> model;
    std::string texture;  // a material file's texture in place of the model's own ("" none)
    std::vector<SkinnedInstance> instances;
    std::vector<Mat4> joints;
    std::uint32_t blockSize = 0;  // joints per instance
};

struct DrawList {
    CameraView camera;
    Sunlight sun;
    std::vector<DrawBatch> batches;  // opaque instances, one draw call each
    DrawBatch water{MeshId::Plane, {}, {}};
    DrawBatch shadows{MeshId::Disc, {}, {}};
    std::vector<SkinnedBatch> skinned;  // model files, one batch per model and texture
    std::vector<TerrainDraw> terrains;
    float time = 0;            // unscaled seconds, for shimmer that runs while paused
    int renderers = 0;         // visible renderers considered
    int culled = 0;            // of those, outside the view
    std::size_t instanceCount() const;
    int drawCallCount() const;  // what the front end will issue for the 3D part

    // Where each (texture, mesh) batch sits in `batches`; kept across frames with the batches.
    std::unordered_map<std::string, int> textureRow;  // texture name -> row; 0 is "no texture"
    std::vector<int> batchSlot;                      // row * MeshId::Count + mesh -> batch, -1
    std::unordered_map<const ModelAsset*, std::vector<int>> skinnedSlot;  // model -> its batches
};

// The joint block of a model file's instance (see SkinnedBatch): skin matrices, then mesh nodes.
std::uint32_t jointBlockSize(const ModelAsset& m);
void fillJointBlock(const ModelAsset& m, const SkinnedPose& pose, Mat4* out);

// The view volume as six planes in game space, for culling whole objects by their bounding sphere.
struct Frustum {
    Vec4 planes[6];
    static Frustum fromCamera(const CameraView& cam, float aspect);
    bool sphereVisible(const Vec3& centre, float radius) const;
};

// View and projection for OpenGL from a game camera: the game's left-handed frame is mirrored
// on Z so the picture is the one the content was authored for.
Mat4 viewMatrix(const CameraView& cam);
Mat4 projectionMatrix(const CameraView& cam, float aspect);

// ---- 2. The service -------------------------------------------------------------------------

class RenderWorld : public EngineService {
public:
    int order() const override { return 900; }  // after animation and agents
    void animate(float dt) override;

    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    void add(Terrain& t);
    void remove(Terrain& t);
    void add(Water& w);
    void remove(Water& w);
    void add(Light& l);
    void remove(Light& l);
    void add(JointAttachment& a);
    void remove(JointAttachment& a);

    // Posing the models each frame is the front end's: off until it (or a test) turns it on.
    void setPosing(bool on) { m_posing = on; }
    bool posing() const { return m_posing; }

    const std::vector<MeshRenderer*>& renderers() const { return m_renderers; }
    const std::vector<Terrain*>& terrains() const { return m_terrains; }

    // Fills `out` for a view of the given aspect ratio (width / height).
    void buildDrawList(DrawList& out, float aspect);
    // The camera the scene shows: the main camera (an enabled Camera tagged "MainCamera"), else
    // any object tagged "MainCamera" seen with a 60 degree lens, else a default view.
    CameraView activeCamera() const;
    Sunlight sunlight() const;
    // Height of the ground under a point: terrain, else the point's own height.
    float groundHeight(const Vec3& p, bool& found) const;
    // The motion a renderer's model shows now: from its animator's state (its name is matched
    // once per state change), else from its speed over the ground; `speedScale` receives the
    // animator's playback speed.
    static Motion motionFor(MeshRenderer& r, float* speedScale = nullptr);
    // Poses a renderer's model file from its animator (layers, cross-fades) or clip player
    // (weights, mixing joints), else its "idle" clip; then its node and skinning matrices.
    void poseFile(MeshRenderer& r, float dt);
    // Places the attachments on their joints (posed, or the rest pose when nothing poses).
    void placeAttachments();

private:
    int batchFor(DrawList& out, MeshId mesh, const std::string& texture);
    void addFile(DrawList& out, MeshRenderer& r, const Mat4& world);
    void addShadow(DrawList& out, const Vec3& foot, float width);

    std::vector<MeshRenderer*> m_renderers;
    std::vector<Terrain*> m_terrains;
    std::vector<Water*> m_waters;
    std::vector<Light*> m_lights;
    std::vector<JointAttachment*> m_attachments;
    std::vector<NodePose> m_scratch, m_scratchNext;
    bool m_posing = false;
};

}  // namespace pw
