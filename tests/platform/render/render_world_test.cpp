// What the renderer is asked to draw: shared and per-object materials, visibility from the
// active flag, batching of a crowd into few draw calls, culling, and models that move with their
// animation state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/anim/animator.h"
#include "platform/anim_fixture.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_world.h"
#include "platform/render/terrain.h"
#include "platform/render/water.h"
#include "platform/ui/camera.h"

using namespace pw;

namespace {

std::vector<SceneObject*> stage(const char* json) {
    Loader loader;
    auto staged = loader.stageScene(Json::parse(json, nullptr, true, true), "test.json");
    EXPECT_TRUE(staged) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
    if (!staged) return {};
    auto objects = loader.commit(*staged, engine().sceneId());
    engine().activateLoaded(objects);
    return objects;
}

// All instances of the frame, whichever batch they are in.
std::vector<InstanceData> allInstances(const DrawList& l) {
    std::vector<InstanceData> out;
    for (const auto& b : l.batches) out.insert(out.end(), b.instances.begin(), b.instances.end());
    return out;
}

struct RenderWorldTest : ::testing::Test {
    Engine e;
    RenderWorld& world = e.service<RenderWorld>();
    DrawList list;
    void SetUp() override {
        if (const char* c = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(c);
        world.setPosing(true);  // as the front end does
        // A camera at the origin looking along +Z sees everything placed ahead of it.
        auto* cam = createObject("Cam");
        cam->setTag("MainCamera");
    }
    void draw() { world.buildDrawList(list, 16.0f / 9.0f); }
    // The tests of the built-in part models (the stand-ins drawn while a model file is absent)
    // see the content without its model files: every other folder is linked into a copy.
    void builtInModels() {
        namespace fs = std::filesystem;
        const fs::path content = e.contentDir();
        m_noModels = fs::temp_directory_path() / ("pawprint-no-models-" + std::to_string(::getpid()));
        fs::remove_all(m_noModels);
        fs::create_directories(m_noModels);
        if (!content.empty())
            for (const auto& entry : fs::directory_iterator(content))
                if (entry.path().filename() != "models")
                    fs::create_directory_symlink(entry.path(), m_noModels / entry.path().filename());
        e.setContentDir(m_noModels);
    }
    void TearDown() override {
        if (!m_noModels.empty()) std::filesystem::remove_all(m_noModels);
    }
    std::filesystem::path m_noModels;
};

TEST_F(RenderWorldTest, SharedMaterialChangesEveryUserAndAnOwnCopyOnlyOne) {
    e.service<AssetCache>().put("coat", Material::make("coat", Color(1, 0, 0, 1)));
    auto objs = stage(R"({"objects": [
        {"name": "A", "position": [0, 0, 10], "components": [{"type": "MeshRenderer", "shape": "box", "materials": ["coat"]}]},
        {"name": "B", "position": [2, 0, 10], "components": [{"type": "MeshRenderer", "shape": "box", "materials": ["coat"]}]}
    ]})");
    ASSERT_EQ(objs.size(), 2u);
    auto* a = objs[0]->get<MeshRenderer>();
    auto* b = objs[1]->get<MeshRenderer>();
    ASSERT_EQ(a->sharedMaterial(0), b->sharedMaterial(0));

    a->sharedMaterial(0)->color = Color(0, 1, 0, 1);
    draw();
    auto inst = allInstances(list);
    ASSERT_EQ(inst.size(), 2u);
    for (auto& i : inst) EXPECT_EQ(i.color, Color(0, 1, 0, 1));

    // An object's own copy: only that object changes, and the shared one stays as it was.
    a->material(0).color = Color(0, 0, 1, 1);
    draw();
    inst = allInstances(list);
    ASSERT_EQ(inst.size(), 2u);
    int blue = 0, green = 0;
    for (auto& i : inst) (i.color == Color(0, 0, 1, 1) ? blue : green) += 1;
    EXPECT_EQ(blue, 1);
    EXPECT_EQ(green, 1);
    EXPECT_EQ(b->sharedMaterial(0)->color, Color(0, 1, 0, 1));

    // A texture offset of one object (copies that should not look alike) leaves the other alone.
    b->uvOffset = Vec2(0.25f, 0.5f);
    b->sharedMaterial(0)->textureOffset = Vec2(0.5f, 0);
    draw();
    inst = allInstances(list);
    int shifted = 0;
    for (auto& i : inst) shifted += i.uv == Vec4(1, 1, 0.75f, 0.5f);
    EXPECT_EQ(shifted, 1);

    // Swapping the shared material of a slot drops the own copy of that slot.
    e.service<AssetCache>().put("skin2", Material::make("skin2", Color(1, 1, 0, 1)));
    std::string err;
    a->setSharedMaterial(0, loadAsset<Material>("skin2", err));
    draw();
    inst = allInstances(list);
    int yellow = 0;
    for (auto& i : inst) yellow += i.color == Color(1, 1, 0, 1);
    EXPECT_EQ(yellow, 1);
}

TEST_F(RenderWorldTest, ActiveFlagAndEnabledDecideVisibility) {
    auto objs = stage(R"({"objects": [
        {"name": "Shown", "position": [0, 0, 10], "components": [{"type": "MeshRenderer", "shape": "sphere"}]},
        {"name": "Hidden", "active": false, "position": [0, 0, 10], "components": [{"type": "MeshRenderer", "shape": "sphere"}]},
        {"name": "Parent", "position": [0, 0, 10], "children": [
            {"name": "Child", "components": [{"type": "MeshRenderer", "shape": "cone"}]}]}
    ]})");
    ASSERT_EQ(objs.size(), 4u);
    draw();
    EXPECT_EQ(allInstances(list).size(), 2u);

    objs[1]->setActive(true);
    objs[2]->setActive(false);  // hides the child with it
    draw();
    EXPECT_EQ(allInstances(list).size(), 2u);
    EXPECT_EQ(list.renderers, 2);

    objs[0]->get<MeshRenderer>()->setEnabled(false);
    draw();
    EXPECT_EQ(allInstances(list).size(), 1u);

    // A removed object leaves the world at the end of its frame.
    destroy(objs[1]);
    e.frame(1.0f / 60);
    draw();
    EXPECT_EQ(allInstances(list).size(), 0u);
    EXPECT_TRUE(world.renderers().empty());
}

TEST_F(RenderWorldTest, ACrowdOfModelsDrawsInAFewInstancedBatches) {
    builtInModels();
    // 300 creatures of the four models with two shared materials: the batches are one per mesh
    // and texture, however many creatures there are.
    const char* models[] = {"dog", "sheep", "bigcat", "bird"};
    std::size_t parts = 0;
    for (int i = 0; i < 300; ++i) {
        auto* o = createObject("C");
        o->transform().setPosition(Vec3(float(i % 20) - 10, 0, 20 + float(i / 20)));
        auto* r = o->add<MeshRenderer>();
        r->model = ModelName(models[i % 4]);
        parts += r->model.def->parts.size();
    }
    e.frame(1.0f / 60);
    draw();
    EXPECT_EQ(list.renderers, 300);
    EXPECT_EQ(list.culled, 0);
    EXPECT_EQ(list.instanceCount(), parts + 300);  // every part, and a blob shadow each
    EXPECT_LE(list.drawCallCount(), 8);
    for (const auto& b : list.batches) EXPECT_TRUE(b.instances.empty() || b.texture.empty());
}

TEST_F(RenderWorldTest, ObjectsBehindTheCameraAreCulled) {
    builtInModels();
    stage(R"({"objects": [
        {"name": "Ahead", "position": [0, 0, 20], "components": [{"type": "MeshRenderer", "model": "dog"}]},
        {"name": "Behind", "position": [0, 0, -20], "components": [{"type": "MeshRenderer", "model": "dog"}]},
        {"name": "FarLeft", "position": [-500, 0, 20], "components": [{"type": "MeshRenderer", "shape": "box"}]}
    ]})");
    draw();
    EXPECT_EQ(list.renderers, 3);
    EXPECT_EQ(list.culled, 2);
    EXPECT_EQ(allInstances(list).size(), findModel("dog")->parts.size());
}

TEST_F(RenderWorldTest, AModelMovesWithItsAnimatorState) {
    builtInModels();
    auto objs = stage(R"({"objects": [
        {"name": "Dog", "position": [0, 0, 10], "components": [
            {"type": "MeshRenderer", "model": "dog"},
            {"type": "Animator", "controller": "dog"}]}
    ]})");
    ASSERT_EQ(objs.size(), 1u);
    auto* r = objs[0]->get<MeshRenderer>();
    auto* a = objs[0]->get<Animator>();
    ASSERT_TRUE(a && a->controller);
    const std::size_t leg = 5;  // leg_fl
    ASSERT_EQ(findModel("dog")->parts[leg].role, PartRole::Leg);

    auto legSpread = [&](int frames) {
        float lo = 1e9f, hi = -1e9f;
        for (int f = 0; f < frames; ++f) {
            e.frame(1.0f / 60);
            float z = r->pose[leg][3].z;  // the middle of the leg, along the body
            lo = std::min(lo, z), hi = std::max(hi, z);
        }
        return hi - lo;
    };
    e.frame(1.0f / 60);
    EXPECT_EQ(a->getCurrentState(0).name, "idle");
    EXPECT_EQ(r->motion.motion, Motion::Idle);
    EXPECT_LT(legSpread(60), 0.01f);

    a->setFloat("vertical", 1.0f);
    legSpread(30);  // the transition and the ease into the gait
    EXPECT_EQ(r->motion.motion, Motion::Walk);
    EXPECT_GT(legSpread(60), 0.05f);

    a->setBool("isRunning", true);
    legSpread(30);
    EXPECT_EQ(r->motion.motion, Motion::Run);

    a->setTrigger("isDead");
    legSpread(90);
    EXPECT_EQ(r->motion.motion, Motion::Dead);
    EXPECT_GT(r->motion.lie, 0.99f);
}

TEST_F(RenderWorldTest, HeadlessRunsPoseNothingWhileStatesParametersAndEventsRun) {
    // No front end: nothing turns posing on. The state machine still reads its parameters,
    // changes state and calls the clip events the game binds.
    Engine headless;
    RenderWorld& bare = headless.service<RenderWorld>();
    EXPECT_FALSE(bare.posing());
    std::vector<LoadError> errors;
    auto ctl = AnimatorController::fromJson(Json::parse(R"({
      "parameters": [{"name": "Speed", "type": "Float", "default": 0}],
      "layers": [{"defaultState": "idle", "states": [
        {"name": "idle", "length": 1.0, "loop": true},
        {"name": "walk", "length": 1.0, "loop": true, "events": [{"time": 0.5, "op": "Hit", "arg": 7}]}],
        "transitions": [{"from": "idle", "to": "walk", "duration": 0,
          "conditions": [{"param": "Speed", "mode": "Greater", "threshold": 0.5}]}]}]})"),
        "walker.json", "walker", errors);
    ASSERT_TRUE(ctl) << (errors.empty() ? "" : errors.front().text());
    SceneObject* o = createObject("Walker");
    o->transform().setPosition(Vec3(0, 0, 10));
    auto* r = o->add<MeshRenderer>();
    r->model = ModelName("dog");
    auto* probe = o->add<animtest::AnimEventProbe>();
    auto* a = o->add<Animator>();
    a->controller = Asset<AnimatorController>("walker", ctl);
    for (int f = 0; f < 30; ++f) headless.frame(1.0f / 60);
    EXPECT_EQ(a->getCurrentState(0).name, "idle");
    a->setFloat("Speed", 2.0f);
    for (int f = 0; f < 100; ++f) {
        o->transform().translate(Vec3(2.0f / 60, 0, 0), Space::World);
        headless.frame(1.0f / 60);
    }
    EXPECT_EQ(a->getCurrentState(0).name, "walk");
    EXPECT_EQ(probe->ints, (std::vector<int>{7, 7}));  // at 0.5 and 1.5 s into the walk
    EXPECT_TRUE(r->pose.empty());
    EXPECT_EQ(r->motion.motion, Motion::Idle);  // never resolved
    EXPECT_FLOAT_EQ(r->groundSpeed, 0.0f);

    // A front end that turns posing on gets the walk at once.
    bare.setPosing(true);
    headless.frame(1.0f / 60);
    EXPECT_EQ(r->motion.motion, Motion::Walk);
    EXPECT_EQ(r->pose.size(), findModel("dog")->parts.size());
}

TEST_F(RenderWorldTest, WithoutAnAnimatorTheGaitFollowsTheSpeedOverTheGround) {
    builtInModels();
    auto* o = createObject("Sheep");
    o->transform().setPosition(Vec3(0, 0, 10));
    auto* r = o->add<MeshRenderer>();
    r->model = ModelName("sheep");
    for (int f = 0; f < 30; ++f) e.frame(1.0f / 60);
    EXPECT_EQ(r->motion.motion, Motion::Idle);
    struct Case { float metresPerSecond; Motion expected; };
    for (Case c : {Case{1.2f, Motion::Walk}, Case{5.0f, Motion::Run}, Case{0.0f, Motion::Idle}}) {
        for (int f = 0; f < 60; ++f) {
            o->transform().translate(Vec3(c.metresPerSecond / 60.0f, 0, 0), Space::World);
            e.frame(1.0f / 60);
        }
        EXPECT_EQ(r->motion.motion, c.expected) << c.metresPerSecond << " m/s";
    }
}

TEST_F(RenderWorldTest, BlobShadowsSitOnTheTerrainUnderMovingThingsOnly) {
    auto objs = stage(R"({"objects": [
        {"name": "Ground", "static": true, "position": [-50, 2, -50], "components": [
            {"type": "Terrain", "size": [100, 10, 100], "resolution": 3, "heights": [0,0,0, 0,0.5,0, 0,0,0]}]},
        {"name": "Dog", "position": [0, 6.5, 30], "components": [{"type": "MeshRenderer", "model": "dog"}]},
        {"name": "House", "static": true, "position": [3, 7, 10], "children": [
            {"name": "Walls", "components": [{"type": "MeshRenderer", "shape": "box"}]}]},
        {"name": "Flier", "position": [0, 40, 45], "components": [{"type": "MeshRenderer", "model": "bird"}]}
    ]})");
    ASSERT_EQ(objs.size(), 5u);
    engine().findWithTag("MainCamera")->transform().setPosition(Vec3(0, 10, -30));
    auto* t = objs[0]->get<Terrain>();
    // The middle sample is 0.5 of 10 m up from the corner at y = 2.
    EXPECT_NEAR(t->heightAt(0, 0), 7.0f, 1e-4f);
    EXPECT_NEAR(t->heightAt(-25, 0), 4.5f, 1e-4f);
    draw();
    EXPECT_EQ(list.culled, 0);
    EXPECT_EQ(list.terrains.size(), 1u);
    ASSERT_EQ(list.shadows.instances.size(), 1u);  // the dog; the house is scenery; the bird too high
    const Mat4& m = list.shadows.instances[0].model;
    EXPECT_NEAR(m[3].y, t->heightAt(0, 30) + 0.03f, 1e-3f);
    EXPECT_LT(list.shadows.instances[0].color.a, 0.42f);  // fainter: the dog is 2.5 m up
}

TEST_F(RenderWorldTest, WaterIsDrawnTranslucentAtItsSize) {
    stage(R"({"objects": [
        {"name": "Pond", "position": [0, 0, 15], "components": [{"type": "Water", "size": [8, 4], "color": [0.1, 0.3, 0.8, 0.5]}]}
    ]})");
    draw();
    ASSERT_EQ(list.water.instances.size(), 1u);
    const InstanceData& w = list.water.instances[0];
    EXPECT_NEAR(w.model[0].x, 0.8f, 1e-5f);  // the plane mesh is 10 m across
    EXPECT_NEAR(w.model[2].z, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(w.color.a, 0.5f);
}

}  // namespace

namespace {

TEST_F(RenderWorldTest, TheDrawnViewIsTheMainCamerasView) {
    // The picture and the game's own screen maths (touch targeting, markers) must agree.
    auto* camObj = engine().findWithTag("MainCamera");
    camObj->transform().setPosition(Vec3(3, 5, -8));
    camObj->transform().setEulerAngles(Vec3(20, 15, 0));
    auto* cam = camObj->add<Camera>();
    cam->fieldOfView = 50;
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        CameraView view = world.activeCamera();
        EXPECT_TRUE(view.fromScene);
        const float aspect = cam->effectiveAspect();
        Mat4 vp = projectionMatrix(view, aspect) * viewMatrix(view);
        for (Vec3 p : {Vec3(0, 0, 5), Vec3(4, 1, 12), Vec3(-3, 2, 3)}) {
            Vec4 clip = vp * Vec4(p, 1);
            Vec2 ndc = Vec2(clip) / clip.w;
            Vec3 expected = cam->worldToViewportPoint(p);
            EXPECT_NEAR(ndc.x * 0.5f + 0.5f, expected.x, 1e-4f) << (ortho ? "ortho " : "") << p.x;
            EXPECT_NEAR(ndc.y * 0.5f + 0.5f, expected.y, 1e-4f) << (ortho ? "ortho " : "") << p.x;
        }
    }
    // A disabled camera falls back to the tagged object's view with the default lens.
    cam->setEnabled(false);
    EXPECT_FLOAT_EQ(world.activeCamera().fieldOfView, 60.0f);
}

}  // namespace
