// Model files in the running game: clips drive the state machines (lengths and events from the
// file, once per pass), cross-fades blend two clips, attachments follow the head, and models
// that are missing or broken show their stand-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "fixtures/glb_builder.h"
#include "test_data_dir.h"
#include "platform/anim/animation.h"
#include "platform/anim_fixture.h"
#include "platform/core/loader.h"
#include "platform/render/joint_attachment.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_world.h"

using namespace pw;
using animtest::AnimEventProbe;

namespace {

// "walk" is 3 s long and has no events in the machine; the model's walk clip is 1 s with a Step
// at 0.5 s. "sit" has no clip in the model and keeps the machine's 1.5 s.
const char* kMachine = R"({
  "parameters": [{"name": "moving", "type": "Bool"}],
  "layers": [{"name": "Base", "defaultState": "idle", "states": [
      {"name": "idle", "length": 5, "loop": true},
      {"name": "walk", "length": 3, "loop": true},
      {"name": "sit", "length": 1.5, "loop": true}]}]})";

class ModelFileTest : public animtest::AnimTest {
protected:
    RenderWorld& world = e.service<RenderWorld>();

    ModelFileTest() {
        std::string error;
        const auto bytes = test::packGlb(test::skinnedCreature());
        auto model = readModel(bytes.data(), bytes.size(), "creature_test.glb", error);
        EXPECT_TRUE(model) << error;
        e.service<AssetCache>().put<ModelAsset>("creature_test", model);
        controller(kMachine, "creature_machine");
    }

    std::vector<SceneObject*> stage(const std::string& json) {
        Loader loader;
        auto staged = loader.stageScene(Json::parse(json, nullptr, true, true), "test.json");
        EXPECT_TRUE(staged) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
        if (!staged) return {};
        auto objects = loader.commit(*staged, engine().sceneId());
        engine().activateLoaded(objects);
        return objects;
    }

    // The creature with its machine, a probe for clip events and a hat on its head.
    SceneObject* creature() {
        auto objs = stage(R"({"objects": [{"name": "Dog", "components": [
            {"type": "MeshRenderer", "model": "creature_test"},
            {"type": "Animator", "controller": "creature_machine"}],
          "children": [{"name": "Hat", "components": [
            {"type": "JointAttachment", "joint": "Head", "positionOffset": [0, 0.1, 0]}]}]}]})");
        EXPECT_FALSE(objs.empty());
        if (objs.empty()) return nullptr;
        objs[0]->add<AnimEventProbe>();
        return objs[0];
    }

    // Yaw of the head in the model frame, in degrees, as last posed (the clips turn it to the
    // model's left, so the walk's 60 degrees read -60 here).
    static float headYaw(const MeshRenderer& r) {
        const int head = r.model.asset->findNode("Head");
        const Vec3 f = Vec3(r.skinned.nodes[std::size_t(head)] * Vec4(0, 0, 1, 0));
        return std::atan2(f.x, f.z) * kRad2Deg;
    }
    static float yawOf(const Quat& q) {
        const Vec3 f = q * Vec3(0, 0, 1);
        return std::atan2(f.x, f.z) * kRad2Deg;
    }
};

TEST_F(ModelFileTest, ClipLengthsAndEventsComeFromTheModelAndFireOncePerPass) {
    SceneObject* dog = creature();
    ASSERT_TRUE(dog);
    auto* a = dog->get<Animator>();
    auto* probe = dog->get<AnimEventProbe>();
    a->play("walk");
    frames(1, 1.0f / 60);
    EXPECT_FLOAT_EQ(a->getCurrentState(0).length, 1.0f);  // the clip's, not the machine's 3 s
    // 3 s of walking at 60 frames a second: the Step at 0.5 s passes three times.
    frames(179, 1.0f / 60);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Step", "Step", "Step"}));
    // Big steps (0.3 s, from 3 s to 4.8 s) that jump past the event still fire it once per pass.
    probe->calls.clear();
    frames(6, 0.3f);
    EXPECT_EQ(probe->calls.size(), 2u);

    // A state whose clip the model lacks keeps the machine's timing.
    a->play("sit");
    frames(1, 1.0f / 60);
    EXPECT_FLOAT_EQ(a->getCurrentState(0).length, 1.5f);
    // The shared controller itself is untouched: another animator without the model sees 3 s.
    std::string error;
    auto* plain = animated(loadAsset<AnimatorController>("creature_machine", error));
    plain->play("walk");
    frames(1, 1.0f / 60);
    EXPECT_FLOAT_EQ(plain->getCurrentState(0).length, 3.0f);
}

TEST_F(ModelFileTest, AClipPlayerBesideTheModelTakesTheFilesTiming) {
    auto objs = stage(R"({"objects": [{"name": "Dog", "components": [
        {"type": "Animation", "clip": "walk", "clips": [{"name": "walk", "length": 3}, {"name": "sit", "length": 1.5}]},
        {"type": "MeshRenderer", "model": "creature_test"}]}]})");
    ASSERT_EQ(objs.size(), 1u);
    objs[0]->add<AnimEventProbe>();
    auto* clips = objs[0]->get<Animation>();
    EXPECT_FLOAT_EQ(clips->state("walk")->length, 1.0f);
    EXPECT_FLOAT_EQ(clips->state("sit")->length, 1.5f);
    frames(120, 1.0f / 60);
    EXPECT_EQ(objs[0]->get<AnimEventProbe>()->calls, (std::vector<std::string>{"Step", "Step"}));
}

TEST_F(ModelFileTest, ACrossFadeBlendsTheTwoClipsAndTheHatFollowsTheHead) {
    world.setPosing(true);
    SceneObject* dog = creature();
    ASSERT_TRUE(dog);
    auto* a = dog->get<Animator>();
    auto* r = dog->get<MeshRenderer>();
    Transform& hat = *dog->transform().child(0);
    frames(2, 1.0f / 60);
    EXPECT_NEAR(headYaw(*r), 0.0f, 0.01f);  // idle: head straight

    a->crossFade("walk", 0.5f);
    frames(15, 1.0f / 60);  // half way through the fade
    EXPECT_NEAR(headYaw(*r), -30.0f, 2.5f);
    EXPECT_NEAR(yawOf(hat.localRotation()), headYaw(*r), 0.05f);
    frames(30, 1.0f / 60);
    EXPECT_NEAR(headYaw(*r), -60.0f, 0.01f);  // the walk alone

    // The hat sits on the head joint (0.1 above it), turned with it.
    const int head = r->model.asset->findNode("Head");
    const Mat4& j = r->skinned.nodes[std::size_t(head)];
    EXPECT_NEAR(glm::length(hat.localPosition() - Vec3(j * Vec4(0, 0.1f, 0, 1))), 0.0f, 1e-5f);
    EXPECT_NEAR(yawOf(hat.localRotation()), -60.0f, 0.05f);
    // In the world too: moving the dog carries the hat.
    dog->transform().setPosition(Vec3(5, 0, 2));
    frames(1, 1.0f / 60);
    EXPECT_NEAR(glm::length(hat.position() - (Vec3(5, 0, 2) + Vec3(j * Vec4(0, 0.1f, 0, 1)))), 0.0f, 1e-4f);
}

TEST_F(ModelFileTest, HeadlessRunsPlaceAttachmentsOnTheRestPose) {
    SceneObject* dog = creature();
    ASSERT_TRUE(dog);
    dog->get<Animator>()->play("walk");
    frames(10, 1.0f / 60);
    Transform& hat = *dog->transform().child(0);
    const ModelAsset& m = *dog->get<MeshRenderer>()->model.asset;
    std::vector<NodePose> rest;
    std::vector<Mat4> nodes;
    restPose(m, rest);
    nodeMatrices(m, rest, nodes);
    EXPECT_NEAR(glm::length(hat.localPosition() - Vec3(nodes[std::size_t(m.findNode("Head"))] * Vec4(0, 0.1f, 0, 1))), 0, 1e-5f);
    EXPECT_NEAR(yawOf(hat.localRotation()), 0.0f, 0.01f);
}

TEST_F(ModelFileTest, ACrowdOfOneModelIsOneDrawPerPrimitive) {
    world.setPosing(true);
    std::string objects;
    for (int i = 0; i < 300; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "C", "position": [)" + std::to_string(i % 20 - 10) + ", 0, " +
                   std::to_string(10 + i / 20) +
                   R"(], "components": [{"type": "MeshRenderer", "model": "creature_test"},
                                        {"type": "Animator", "controller": "creature_machine"}]})";
    stage(R"({"objects": [{"name": "Cam", "tag": "MainCamera"},)" + objects + "]}");
    frames(2, 1.0f / 60);
    DrawList list;
    world.buildDrawList(list, 16.0f / 9.0f);
    ASSERT_EQ(list.skinned.size(), 1u);
    EXPECT_EQ(list.skinned[0].instances.size(), 300u);
    EXPECT_EQ(list.skinned[0].joints.size(), 300u * list.skinned[0].blockSize);
    EXPECT_LE(list.drawCallCount(), 3);  // the model's one primitive and the blob shadows
}

TEST_F(ModelFileTest, MissingAndBrokenFilesShowTheirStandIns) {
    // A broken file in a content folder of the test's own.
    const auto dir = test::dataDir() / "content";
    std::filesystem::create_directories(dir / "models");
    std::filesystem::create_directories(dir / "animation");
    std::ofstream(dir / "models" / "sheep.glb") << "not a model";
    e.setContentDir(dir);
    struct Case {
        const char* model;
        const char* fallback;  // the built-in drawn, or nullptr for magenta
        const char* logged;
    };
    for (Case c : {Case{"wolf", "bigcat", "no such file"}, Case{"fence", nullptr, "magenta stand-in"},
                   Case{"sheep", nullptr, "sheep.glb: not a glTF binary file"}}) {
        log::clear();
        auto objs = stage(std::string(R"({"objects": [{"name": "M", "position": [0, 0, 10], "components": [
            {"type": "MeshRenderer", "model": ")") + c.model + R"("}]}]})");
        ASSERT_EQ(objs.size(), 1u) << c.model;
        const ModelName& m = objs[0]->get<MeshRenderer>()->model;
        EXPECT_FALSE(m.asset) << c.model;
        EXPECT_EQ(m.def != nullptr, c.fallback != nullptr) << c.model;
        if (c.fallback && m.def) {
            EXPECT_EQ(m.def->name, c.fallback);
        }
        EXPECT_EQ(m.broken, c.fallback == nullptr) << c.model;
        EXPECT_EQ(animtest::countLogLines(c.logged), 1) << c.model;
        if (m.broken) {
            DrawList list;
            world.buildDrawList(list, 1.0f);
            bool magenta = false;
            for (const auto& b : list.batches)
                for (const auto& i : b.instances) magenta |= i.color == Color(1, 0, 1, 1);
            EXPECT_TRUE(magenta) << c.model;
        }
        destroy(objs[0]);
        frames(1, 1.0f / 60);
    }
    // A name that cannot name a model file is the loader's error.
    Loader loader;
    EXPECT_FALSE(loader.stageScene(Json::parse(R"({"objects": [{"name": "X", "components": [
        {"type": "MeshRenderer", "model": "../secret"}]}]})"), "bad.json"));
    ASSERT_FALSE(loader.errorTexts().empty());
    EXPECT_NE(loader.errorTexts().front().find("/objects/0/components/0/model"), std::string::npos);
}

}  // namespace
