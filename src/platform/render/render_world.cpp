/*
 * Keeps the renderers, terrains, waters, lights and joint attachments that register themselves,
 * poses the models, and turns the scene into a list of instanced draws. animate comes first: it
 * leaves a pose in each renderer and then hangs the attachments on the posed joints. buildDrawList
 * reads those poses, drops what the camera cannot see and sorts the rest into batches by mesh or
 * model and texture. A renderer that reaches it without a fitting pose is given one on the spot.
 * The batches and their lookup tables stay in the caller's DrawList between frames and index each
 * other, so they are cleared together.
 */
#include "platform/render/render_world.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/core/scene_object.h"
#include "platform/kits/sky.h"
#include "platform/ui/camera.h"
#include "platform/anim/animation.h"
#include "platform/render/joint_attachment.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/terrain.h"
#include "platform/render/water.h"

namespace pw {

// ---- draw list ------------------------------------------------------------------------------

std::size_t DrawList::instanceCount() const {
    std::size_t n = water.instances.size() + shadows.instances.size();
    for (const auto& b : batches) n += b.instances.size();
    return n;
}

// Each non-empty batch is one instanced call whatever its instance count. A skinned batch takes
// one call per primitive of every node that carries a mesh, so two such nodes with three
// primitives each cost 6 calls for one creature or fifty.
int DrawList::drawCallCount() const {
    int n = int(terrains.size());
    for (const auto& b : batches) n += b.instances.empty() ? 0 : 1;
    if (!water.instances.empty()) ++n;
    if (!shadows.instances.empty()) ++n;
    for (const auto& b : skinned)
        if (!b.instances.empty())
            for (const ModelNode& node : b.model->nodes)
                if (node.mesh >= 0) n += int(b.model->meshes[std::size_t(node.mesh)].primitives.size());
    return n;
}

// Matrices one instance takes in its batch: the joints of the first skin, then one for each node
// with a mesh. This must count exactly what fillJointBlock writes.
std::uint32_t jointBlockSize(const ModelAsset& m) {
    std::uint32_t n = m.skins.empty() ? 0 : std::uint32_t(m.skins[0].joints.size());
    for (const ModelNode& node : m.nodes)
        if (node.mesh >= 0) ++n;
    return n;
}

// Writes the skin matrices first and the matrices of the mesh nodes after them, in node order.
// With 20 joints and 2 mesh nodes the block holds 22 matrices and the node matrices sit at 20 and
// 21. `out` needs room for jointBlockSize(m) entries. Where the pose is shorter than the model the
// identity fills in, so the block has its full length even for an empty pose.
void fillJointBlock(const ModelAsset& m, const SkinnedPose& pose, Mat4* out) {
    std::size_t k = 0;
    if (!m.skins.empty()) {
        const std::size_t joints = m.skins[0].joints.size();
        for (std::size_t j = 0; j < joints; ++j) out[k++] = j < pose.skin.size() ? pose.skin[j] : Mat4(1);
    }
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].mesh >= 0) out[k++] = i < pose.nodes.size() ? pose.nodes[i] : Mat4(1);
}

// The camera looks along its own +Z, while the projection expects the view along -Z, hence the
// flip after the inverse. A point 5 m ahead of the camera has z = 5 in camera space and -5 here.
Mat4 viewMatrix(const CameraView& cam) {
    Mat4 world = glm::translate(Mat4(1), cam.position) * glm::mat4_cast(cam.rotation);
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
}

// The orthographic size is half the height of the view: size 5 at aspect 2 shows 20 by 10 metres.
// The floor on the aspect keeps a window of zero width from giving a degenerate matrix.
Mat4 projectionMatrix(const CameraView& cam, float aspect) {
    if (cam.orthographic) {
        float h = cam.orthographicSize, w = h * std::max(aspect, 0.01f);
        return glm::ortho(-w, w, -h, h, cam.nearClip, cam.farClip);
    }
    return glm::perspective(cam.fieldOfView * kDeg2Rad, std::max(aspect, 0.01f), cam.nearClip, cam.farClip);
}

// A point is inside the view when its clip coordinates satisfy -w <= x <= w, and likewise for y
// and z. Each of these six tests is a sum or difference of the last row of the combined matrix and
// another row, which gives the plane directly in world space with its normal pointing inwards. glm
// stores columns, so the rows are gathered first. Dividing by the normal's length makes plane
// distances come out in metres, which sphereVisible needs to compare them with a radius.
Frustum Frustum::fromCamera(const CameraView& cam, float aspect) {
    Mat4 m = projectionMatrix(cam, aspect) * viewMatrix(cam);
    Frustum f;
    Vec4 row[4];
    for (int i = 0; i < 4; ++i) row[i] = Vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    f.planes[0] = row[3] + row[0];
    f.planes[1] = row[3] - row[0];
    f.planes[2] = row[3] + row[1];
    f.planes[3] = row[3] - row[1];
    f.planes[4] = row[3] + row[2];
    f.planes[5] = row[3] - row[2];
    for (auto& p : f.planes) p /= glm::length(Vec3(p));
    return f;
}

// Refuses a sphere only when it lies wholly behind one plane. A sphere near a corner may pass
// though it is out of view, which costs a draw but never hides something visible.
bool Frustum::sphereVisible(const Vec3& c, float r) const {
    for (const auto& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

// ---- registration ---------------------------------------------------------------------------

void RenderWorld::add(MeshRenderer& r) {
    if (r.worldIndex < m_renderers.size() && m_renderers[r.worldIndex] == &r) return;
    r.worldIndex = m_renderers.size();
    // A renderer that comes back may have moved meanwhile; forgetting its last position keeps that
    // jump from being read as speed.
    r.hasLastPosition = false;
    m_renderers.push_back(&r);
}

void RenderWorld::remove(MeshRenderer& r) {
    std::size_t i = r.worldIndex;
    if (i >= m_renderers.size() || m_renderers[i] != &r) return;
    // The last renderer moves into the gap, so removal takes constant time but changes the order.
    // Removing index 1 of 4 puts the renderer from index 3 at 1. The index of `r` is reset last
    // because `r` may itself be the last one, and the line after the move would then write to it.
    m_renderers[i] = m_renderers.back();
    m_renderers[i]->worldIndex = i;
    m_renderers.pop_back();
    r.worldIndex = ~std::size_t(0);
}

namespace {
template <class T>
void addOnce(std::vector<T*>& v, T& x) {
    if (std::find(v.begin(), v.end(), &x) == v.end()) v.push_back(&x);
}
// Keeps the order of the rest, which matters: sunlight takes the first light and groundHeight the
// first terrain that covers a point.
template <class T>
void removeFrom(std::vector<T*>& v, T& x) {
    v.erase(std::remove(v.begin(), v.end(), &x), v.end());
}
}  // namespace

void RenderWorld::add(Terrain& t) { addOnce(m_terrains, t); }
void RenderWorld::remove(Terrain& t) { removeFrom(m_terrains, t); }
void RenderWorld::add(Water& w) { addOnce(m_waters, w); }
void RenderWorld::remove(Water& w) { removeFrom(m_waters, w); }
void RenderWorld::add(Light& l) { addOnce(m_lights, l); }
void RenderWorld::remove(Light& l) { removeFrom(m_lights, l); }
void RenderWorld::add(JointAttachment& a) { addOnce(m_attachments, a); }
void RenderWorld::remove(JointAttachment& a) { removeFrom(m_attachments, a); }

// ---- motion ---------------------------------------------------------------------------------

Motion RenderWorld::motionFor(MeshRenderer& r, float* speedScale) {
    if (speedScale) *speedScale = 1.0f;
    // The animation state of the model's animator (on its object or a parent) names the motion;
    // during a transition the state being blended in takes over at half way.
    if (Animator* a = r.object().getInParent<Animator>(); a && a->isActiveAndEnabled()) {
        const AnimatorController* c = nullptr;
        const int state = a->shownState(0, &c);
        if (state >= 0 && c) {
            // The state's name is turned into a motion only when the state changes. The controller
            // is compared too, since the same index means another state in another controller.
            if (state != r.motionStateIndex || c != r.motionController) {
                r.motionController = c;
                r.motionStateIndex = state;
                r.stateMotion = motionOf(c->states[std::size_t(state)].name);
            }
            if (speedScale) *speedScale = std::clamp(a->speed, 0.0f, 4.0f);
            return r.stateMotion;
        }
    }
    // Without an animation state, the model shows how fast it goes over the ground.
    if (r.groundSpeed < 0.15f) return Motion::Idle;
    return r.groundSpeed < 3.0f ? Motion::Walk : Motion::Run;
}

namespace {

// Samples the clip of state `state` of `c` (when the model has it) into `pose`.
void sampleState(const ModelAsset& m, const AnimatorController& c, int state, float time, std::vector<NodePose>& pose) {
    // With no such state, or no clip for it in the model, `pose` stays as the caller filled it, so
    // that state shows whatever lies below.
    if (state < 0 || std::size_t(state) >= c.states.size()) return;
    if (const ModelClip* clip = m.clip(c.states[std::size_t(state)].clip)) sampleClip(*clip, time, pose);
}

}  // namespace

void RenderWorld::poseFile(MeshRenderer& r, float dt) {
    const ModelAsset& m = *r.model.asset;
    SkinnedPose& sp = r.skinned;
    // A pose made for another model has the wrong number of nodes, so it is thrown away whole.
    if (sp.model != &m) {
        sp = SkinnedPose{};
        sp.model = &m;
    }
    // Every step starts from the rest pose; a joint that no clip keys would otherwise keep its
    // place from the step before.
    restPose(m, sp.local);
    Animator* a = r.object().getInParent<Animator>();
    // The clip player is looked for only where there is no Animator. An Animator that is present
    // but disabled therefore leads to the idle clip below, not to the clip player.
    Animation* clips = a ? nullptr : r.object().getInParent<Animation>();
    if (a && a->isActiveAndEnabled() && a->ensureBound()) {
        // Layer by layer: the current state's clip, the next state's blended in over the
        // transition, and each upper layer laid over what is below by its weight (a layer's
        // clips move only the joints they key, so an upper-body clip leaves the legs alone).
        const Animator::Run& run = a->run();
        const AnimatorController& c = *run.bound;
        for (std::size_t l = 0; l < run.layers.size(); ++l) {
            const Animator::LayerRun& L = run.layers[l];
            // The base layer counts in full whatever weight it carries; only upper layers are
            // scaled.
            const float weight = l == 0 ? 1.0f : L.weight;
            if (weight <= 0 || L.state < 0) continue;
            // The clip is sampled over a copy of the pose so far. Joints it does not key are then
            // equal in both poses, and the blend at the end leaves them where the lower layers put
            // them.
            m_scratch = sp.local;
            sampleState(m, c, L.state, L.time, m_scratch);
            if (L.next >= 0) {
                m_scratchNext = sp.local;
                sampleState(m, c, L.next, L.nextTime, m_scratchNext);
                // The share of the next state grows with the elapsed time: 0.1 s into a 0.4 s
                // transition it is 0.25. A transition without length shows the next state at once
                // and avoids a division by zero.
                blendPose(m_scratch, m_scratchNext, L.duration > 0 ? L.elapsed / L.duration : 1.0f);
            }
            blendPose(sp.local, m_scratch, weight);
        }
    } else if (clips && clips->isActiveAndEnabled()) {
        // The clip player: every playing clip by the weight it shows, lower layers first, each
        // limited to its mixing joints (the last part of each mixing path) and what hangs below.
        for (const AnimationClipState& st : clips->states()) {
            if (!st.enabled) continue;
            const ModelClip* clip = m.clip(st.name);
            const float w = clips->effectiveWeight(st.name);
            if (!clip || w <= 0) continue;
            m_scratch = sp.local;
            sampleClip(*clip, st.time, m_scratch);
            if (st.mixingTransforms.empty()) {
                blendPose(sp.local, m_scratch, w);
                continue;
            }
            // One entry per node, 1 where the clip may move it. Several mixing paths add up, and a
            // path whose joint the model lacks adds nothing.
            std::vector<std::uint8_t> mask(m.nodes.size(), 0);
            for (const auto& mix : st.mixingTransforms) {
                const std::size_t slash = mix.path.rfind('/');
                const int node = m.findNode(slash == std::string::npos ? mix.path : mix.path.substr(slash + 1));
                if (node < 0) continue;
                if (!mix.recursive) mask[std::size_t(node)] = 1;
                else {
                    const auto sub = subtreeMask(m, node);
                    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] |= sub[i];
                }
            }
            blendPose(sp.local, m_scratch, w, &mask);
        }
    } else if (const ModelClip* idle = m.clip("idle"); idle && idle->duration > 0) {
        // The clock runs on and is wrapped only for sampling: at 5.5 s a 2 s clip is read at 1.5
        // s. The test for a positive duration above keeps fmod from returning NaN.
        r.motion.time += dt;
        sampleClip(*idle, std::fmod(r.motion.time, idle->duration), sp.local);
    }
    // The skin matrices are built from the node matrices, so the nodes come first.
    nodeMatrices(m, sp.local, sp.nodes);
    skinMatrices(m, 0, sp.nodes, sp.skin);
    sp.posed = true;
}

// Must run after the models are posed, or held things trail their joints by a step. An attachment
// follows the renderer on its direct parent only, so the joint's matrix, which is relative to the
// model, can be used as the attachment's local placement.
void RenderWorld::placeAttachments() {
    for (JointAttachment* at : m_attachments) {
        if (!at->isActiveAndEnabled()) continue;
        Transform& t = at->transform();
        Transform* parent = t.parent();
        MeshRenderer* r = parent ? parent->object().get<MeshRenderer>() : nullptr;
        if (!r || !r->model.asset) continue;
        const ModelAsset& m = *r->model.asset;
        const int node = at->jointNode(m);
        if (node < 0) continue;
        SkinnedPose& sp = r->skinned;
        if (sp.model != &m || sp.nodes.size() != m.nodes.size()) {
            // Nothing poses this model (a headless run): the rest pose.
            sp = SkinnedPose{};
            sp.model = &m;
            restPose(m, sp.local);
            nodeMatrices(m, sp.local, sp.nodes);
        }
        const Mat4& j = sp.nodes[std::size_t(node)];
        // A quaternion can only be taken from a pure rotation, so the scale is removed from the
        // joint's axes. The position above all keeps it: the offset passes through the full matrix
        // and grows with a scaled joint.
        const glm::mat3 basis(normalizeSafe(Vec3(j[0])), normalizeSafe(Vec3(j[1])), normalizeSafe(Vec3(j[2])));
        t.setLocalPosition(Vec3(j * Vec4(at->positionOffset, 1)));
        t.setLocalRotation(glm::quat_cast(basis) * quatFromEuler(at->rotationOffset));
    }
}

void RenderWorld::animate(float dt) {
    // Posing the models is the animation of this engine's creatures, so it happens here in the
    // animation phase when something draws them; the front end only places the posed parts.
    if (!m_posing) {
        placeAttachments();
        return;
    }
    for (MeshRenderer* r : m_renderers) {
        if (r->model.asset) {
            if (r->object().activeInHierarchy() && r->enabled()) poseFile(*r, dt);
            continue;
        }
        const ModelDef* def = r->model.def;
        if (!def) continue;
        if (!r->procedural) {
            // Without procedural motion the pose never changes, so it is made once and again only
            // when the part count differs.
            if (r->pose.size() != def->parts.size()) poseModel(*def, MotionState{}, r->pose);
            continue;
        }
        Vec3 p = r->transform().position();
        if (r->hasLastPosition && dt > 0) {
            Vec3 d = p - r->lastPosition;
            // Only movement over the ground counts, so a fall or a jump straight up does not look
            // like running. In the smoothing below a step of 0.02 s closes a fifth of the gap:
            // from 0 towards 5 m/s the first step gives 1. Steps of 0.1 s or more take the new
            // speed at once.
            float speed = std::hypot(d.x, d.z) / dt;
            // A light low-pass keeps a stutter of the mover from flickering the gait.
            r->groundSpeed += (speed - r->groundSpeed) * std::min(1.0f, dt * 10.0f);
        }
        r->lastPosition = p;
        r->hasLastPosition = true;
        float speedScale = 1.0f;
        r->motion.motion = motionFor(*r, &speedScale);
        r->motion.advance(dt, speedScale);
        poseModel(*def, r->motion, r->pose);
    }
    placeAttachments();
}

// ---- camera and light -----------------------------------------------------------------------

CameraView RenderWorld::activeCamera() const {
    CameraView cam;
    if (Camera* c = Camera::main()) {
        cam.position = c->transform().position();
        cam.rotation = c->transform().rotation();
        cam.fieldOfView = c->fieldOfView;
        cam.nearClip = c->nearClipPlane;
        cam.farClip = c->farClipPlane;
        cam.orthographic = c->orthographic;
        cam.orthographicSize = c->orthographicSize;
        cam.background = c->backgroundColor;
        cam.fromScene = true;
    } else if (SceneObject* o = engine().findWithTag("MainCamera")) {
        cam.position = o->transform().position();
        cam.rotation = o->transform().rotation();
        cam.fromScene = true;
    }
    return cam;
}

Sunlight RenderWorld::sunlight() const {
    Sunlight s;
    for (Light* l : m_lights) {
        s.direction = normalizeSafe(l->transform().forward());
        // A zero direction would leave the light without a side to come from, so it shines
        // straight down.
        if (s.direction == Vec3(0)) s.direction = Vec3(0, -1, 0);
        s.color = l->color * l->intensity;
        s.ambient = l->ambient;
        s.sky = l->skyColor;
        if (const Sky* sky = l->followSky ? Sky::main() : nullptr) {
            // The sky's clock: the sun crosses the sky, and at night the moonless sky lights
            // the world dimly with its own colour.
            s.direction = -normalizeSafe(sky->sunDirection());
            s.color = sky->sunColor() * sky->sunIntensity() * l->intensity;
            s.sky = sky->skyColor();
            // Halfway between the sky's colour and the light's own ambient, dimmed with the sun:
            // intensity 0 leaves 0.35 of it, 0.3 gives 0.65, and from 0.65 upwards it is full.
            s.ambient = glm::mix(s.sky, l->ambient, 0.5f) * std::clamp(0.35f + sky->sunIntensity(), 0.35f, 1.0f);
        }
        // The products above scaled alpha along with the colour, so it is set back to 1.
        s.color.a = 1;
        s.ambient.a = 1;
        break;  // the first sun of the scene lights it
    }
    return s;
}

float RenderWorld::groundHeight(const Vec3& p, bool& found) const {
    for (Terrain* t : m_terrains)
        if (t->covers(p.x, p.z)) {
            found = true;
            return t->heightAt(p.x, p.z);
        }
    // Off every terrain the point's own height is returned, and `found` tells the caller that it
    // is not a ground height.
    found = false;
    return p.y;
}

// ---- draw list ------------------------------------------------------------------------------

namespace {
// Scenery (a static object or a part of one) casts no blob shadow: blobs are for what moves.
bool isScenery(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->isStatic()) return true;
    return false;
}
}  // namespace

int RenderWorld::batchFor(DrawList& out, MeshId mesh, const std::string& texture) {
    int row = 0;
    if (!texture.empty()) {
        auto it = out.textureRow.find(texture);
        if (it == out.textureRow.end()) it = out.textureRow.emplace(texture, int(out.textureRow.size()) + 1).first;
        row = it->second;
    }
    // batchSlot is a flat table with a row per texture and a column per mesh; row 0 is for no
    // texture, and textures get rows from 1 in the order they turn up. If there were 6 meshes,
    // mesh 3 with the second texture would be slot 2 * 6 + 3 = 15. A slot holds the index of its
    // batch, or -1 until one is made. An index is kept because a pointer would not survive the
    // growth of `batches`.
    std::size_t slot = std::size_t(row) * std::size_t(MeshId::Count) + std::size_t(mesh);
    if (slot >= out.batchSlot.size()) out.batchSlot.resize(slot + 1, -1);
    int& b = out.batchSlot[slot];
    if (b < 0) {
        b = int(out.batches.size());
        out.batches.push_back({mesh, texture, {}});
    }
    return b;
}

void RenderWorld::addShadow(DrawList& out, const Vec3& foot, float width) {
    bool onTerrain = false;
    float ground = groundHeight(foot, onTerrain);
    if (!onTerrain) ground = foot.y;
    float height = std::max(0.0f, foot.y - ground);
    // The blob fades and widens as its owner rises. For a width of 1 it is gone at 4 m; at 2 m the
    // fade is 0.5, the width 1.15 and the alpha 0.21. Away from terrain the height is 0, so the
    // blob is full.
    float fade = std::clamp(1.0f - height / (2.0f + 2.0f * width), 0.0f, 1.0f);
    if (fade <= 0) return;
    float w = width * (1.0f + 0.3f * (1.0f - fade));
    InstanceData d;
    // The small lift keeps the blob from flickering against the ground it lies on.
    d.model = glm::scale(glm::translate(Mat4(1), Vec3(foot.x, ground + 0.03f, foot.z)), Vec3(w, 1, w));
    d.color = Color(0, 0, 0, 0.42f * fade);
    out.shadows.instances.push_back(d);
}

void RenderWorld::addFile(DrawList& out, MeshRenderer& r, const Mat4& world) {
    const ModelAsset& m = *r.model.asset;
    // A renderer's material slot 0, when it gives one, tints the model and may swap its texture
    // (a shop skin); otherwise the model's own materials draw.
    const Material* mat = r.drawnMaterial(0);
    static const std::string kNone;
    const std::string& texture = mat ? mat->texture : kNone;
    // Batches of one model differ only in texture, so a short scan finds the right one. The table
    // is keyed by the model's address; the batch holds a shared pointer to the model, so that
    // address cannot pass to another model while the entry exists.
    std::vector<int>& slots = out.skinnedSlot[&m];
    int b = -1;
    for (int s : slots)
        if (out.skinned[std::size_t(s)].texture == texture) b = s;
    if (b < 0) {
        b = int(out.skinned.size());
        slots.push_back(b);
        SkinnedBatch batch;
        batch.model = r.model.asset.shared();
        batch.texture = texture;
        batch.blockSize = jointBlockSize(m);
        out.skinned.push_back(std::move(batch));
    }
    SkinnedBatch& batch = out.skinned[std::size_t(b)];
    SkinnedPose& sp = r.skinned;
    if (sp.model != &m || sp.nodes.size() != m.nodes.size()) {
        // Enabled since the animation phase: the rest pose for this frame.
        sp = SkinnedPose{};
        sp.model = &m;
        restPose(m, sp.local);
        nodeMatrices(m, sp.local, sp.nodes);
        skinMatrices(m, 0, sp.nodes, sp.skin);
    }
    SkinnedInstance inst;
    inst.model = world;
    inst.color = (mat ? mat->color : Color(1)) * r.color;
    // Each instance owns a block of blockSize matrices in the batch's shared array and remembers
    // where it starts: with blocks of 22 the third instance starts at 44. The resize comes before
    // the pointer is taken, since growing the array may move it.
    inst.firstJoint = std::uint32_t(batch.joints.size());
    batch.joints.resize(batch.joints.size() + batch.blockSize);
    fillJointBlock(m, sp, batch.joints.data() + inst.firstJoint);
    batch.instances.push_back(inst);
}

void RenderWorld::buildDrawList(DrawList& out, float aspect) {
    // Keep the vectors' storage from frame to frame; only the contents go.
    for (auto& b : out.batches) b.instances.clear();
    for (auto& b : out.skinned) {
        b.instances.clear();
        b.joints.clear();
    }
    out.water.instances.clear();
    out.shadows.instances.clear();
    out.terrains.clear();
    out.renderers = out.culled = 0;
    // Batches stay in place between frames (empty ones draw nothing) so batchSlot holds; a list
    // that has grown many unused batches (scenes come and go) starts afresh.
    if (out.batches.size() > 256) {
        // The three go together: batchSlot holds indices into `batches` and is laid out by the
        // rows of textureRow.
        out.batches.clear();
        out.batchSlot.clear();
        out.textureRow.clear();
    }
    if (out.skinned.size() > 256) {
        out.skinned.clear();
        out.skinnedSlot.clear();
    }

    out.camera = activeCamera();
    out.sun = sunlight();
    if (m_lights.empty()) out.sun.sky = out.camera.background;
    out.time = float(engine().time().unscaledTime);
    const Frustum frustum = Frustum::fromCamera(out.camera, aspect);
    static const std::string kNoTexture;

    for (MeshRenderer* r : m_renderers) {
        const SceneObject& o = r->object();
        if (!o.activeInHierarchy() || !r->enabled()) continue;
        ++out.renderers;
        const Mat4 world = o.transform().localToWorld();
        const Vec3 scale = o.transform().lossyScale();
        // A sphere must still enclose a model stretched along one axis, so its radius grows with
        // the largest scale; the absolute value covers mirrored objects.
        const float maxScale = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        const ModelDef* def = r->model.def;
        if (const ModelAsset* file = r->model.asset.get()) {
            const Vec3 centre = Vec3(world * Vec4(0.5f * (file->boundsMin + file->boundsMax), 1));
            // Half the diagonal of the bounding box, scaled, plus a margin: a box of 1 by 2 by 2
            // has a diagonal of 3, so at scale 2 the radius is 3.3. The bounds are fixed while the
            // pose moves, and the margin gives it some room.
            const float radius = 0.5f * glm::length(file->boundsMax - file->boundsMin) * maxScale + 0.3f;
            if (!frustum.sphereVisible(centre, radius)) {
                ++out.culled;
                continue;
            }
            addFile(out, *r, world);
            const Vec3 size = file->boundsMax - file->boundsMin;
            if (r->castShadows && !isScenery(o))
                addShadow(out, Vec3(world[3]), 0.8f * std::max(size.x, size.z) * std::max(std::abs(scale.x), std::abs(scale.z)));
            continue;
        }
        if (r->model.broken) {
            // The magenta stand-in of a model that did not load: a box of about a creature's size.
            InstanceData d;
            d.model = world * glm::scale(glm::translate(Mat4(1), Vec3(0, 0.5f, 0)), Vec3(0.6f, 1, 0.6f));
            d.color = Color(1, 0, 1, 1);
            out.batches[std::size_t(batchFor(out, MeshId::Box, kNoTexture))].instances.push_back(d);
            continue;
        }
        Vec3 centre = def ? Vec3(world * Vec4(def->centre, 1)) : Vec3(world[3]);
        // The plane is 10 by 10, so its corners lie about 7.07 from the centre; 1.2 covers the
        // other shapes, the tallest of which reach 1 above their centre.
        float radius = (def ? def->radius : (r->shape == Shape::Plane ? 7.1f : 1.2f)) * maxScale;
        if (!frustum.sphereVisible(centre, radius)) {
            ++out.culled;
            continue;
        }
        if (def) {
            // A renderer enabled since the animation phase has no pose yet.
            if (r->pose.size() != def->parts.size()) poseModel(*def, r->procedural ? r->motion : MotionState{}, r->pose);
            const std::vector<Mat4>& pose = r->pose;
            for (std::size_t i = 0; i < def->parts.size(); ++i) {
                const ModelPart& part = def->parts[i];
                const Material* m = r->drawnMaterial(std::size_t(part.slot));
                InstanceData d;
                d.model = world * pose[i];
                // A material replaces the part's own colour, and the renderer's colour tints
                // either.
                d.color = (m ? m->color : part.color) * r->color;
                if (m) {
                    d.uv = Vec4(m->textureScale, m->textureOffset);
                    d.emission = m->emission;
                }
                // The first two components of `uv` are the texture scale and the last two its
                // offset, so the renderer's own offset adds to the material's and can move a
                // texture without touching a shared material.
                d.uv.z += r->uvOffset.x;
                d.uv.w += r->uvOffset.y;
                out.batches[std::size_t(batchFor(out, part.mesh, m ? m->texture : kNoTexture))].instances.push_back(d);
            }
            if (r->castShadows && !isScenery(o)) addShadow(out, Vec3(world[3]), def->footprint * std::max(std::abs(scale.x), std::abs(scale.z)));
        } else {
            const Material* m = r->drawnMaterial(0);
            InstanceData d;
            d.model = world;
            d.color = (m ? m->color : Color(1)) * r->color;
            if (m) {
                d.uv = Vec4(m->textureScale, m->textureOffset);
                d.emission = m->emission;
            }
            d.uv.z += r->uvOffset.x;
            d.uv.w += r->uvOffset.y;
            out.batches[std::size_t(batchFor(out, meshOf(r->shape), m ? m->texture : kNoTexture))].instances.push_back(d);
            if (r->castShadows && r->shape != Shape::Plane && !isScenery(o)) {
                // These shapes have their origin in the middle, so the shadow starts half a height
                // lower. Capsules and cylinders are 2 high at scale 1 and the others 1, which puts
                // the foot 1 or 0.5 below the centre.
                float halfHeight = 0.5f * std::abs(scale.y) * ((r->shape == Shape::Capsule || r->shape == Shape::Cylinder) ? 2.0f : 1.0f);
                Vec3 foot = Vec3(world[3]) - Vec3(0, halfHeight, 0);
                addShadow(out, foot, 1.1f * std::max(std::abs(scale.x), std::abs(scale.z)));
            }
        }
    }

    for (Terrain* t : m_terrains) {
        if (!t->object().activeInHierarchy() || !t->enabled()) continue;
        TerrainDraw td;
        td.terrain = t;
        td.handle = t->handle();
        td.version = t->version();
        // Only the position is taken; a rotation or scale on the terrain's object does not reach
        // the drawing.
        Vec3 p = t->transform().position();
        td.model = glm::translate(Mat4(1), p);  // the field is laid out in world metres
        if (const Material* m = t->material.get()) {
            td.texture = m->texture;
            td.tint = m->color;
            td.uv = Vec4(m->textureScale, m->textureOffset);
        }
        out.terrains.push_back(td);
    }

    for (Water* w : m_waters) {
        if (!w->object().activeInHierarchy() || !w->enabled()) continue;
        InstanceData d;
        // The plane mesh is 10 x 10.
        d.model = w->transform().localToWorld() * glm::scale(Mat4(1), Vec3(w->size.x / 10.0f, 1, w->size.y / 10.0f));
        d.color = w->color;
        // For water these components carry the wave height and speed, not a texture scale.
        d.uv = Vec4(w->waveHeight, w->waveSpeed, 0, 0);
        out.water.instances.push_back(d);
    }
}

}  // namespace pw
