// The glTF model reader: what a sound file gives, and every kind of bad file refused by name.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/glb_builder.h"
#include "platform/render/gltf_model.h"

using namespace pw;
using nlohmann::json;

namespace {

// Reads from memory under the fixed name "test.glb", which the refusal tests expect at the start
// of each error.
std::shared_ptr<ModelAsset> read(const std::vector<std::uint8_t>& bytes, std::string& error) {
    return readModel(bytes.data(), bytes.size(), "test.glb", error);
}

TEST(GltfModel, ReadsNodesSkinClipsAndEvents) {
    std::string error;
    auto m = read(test::packGlb(test::skinnedCreature()), error);
    ASSERT_TRUE(m) << error;
    for (const std::string& joint : test::glbJointNames()) EXPECT_GE(m->findNode(joint), 0) << joint;
    // Parents come before their children, and the first node can only have a negative parent. One
    // forward pass over the nodes can therefore rely on the parent being done already.
    for (std::size_t i = 0; i < m->nodes.size(); ++i) EXPECT_LT(m->nodes[i].parent, int(i));
    ASSERT_EQ(m->skins.size(), 1u);
    EXPECT_EQ(m->skins[0].joints.size(), 6u);
    EXPECT_EQ(m->triangles, 6u * 12u);
    ASSERT_EQ(m->materials.size(), 1u);
    EXPECT_FLOAT_EQ(m->materials[0].roughness, 0.8f);
    const ModelClip* walk = m->clip("walk");
    ASSERT_TRUE(walk);
    EXPECT_FLOAT_EQ(walk->duration, 1.0f);
    ASSERT_EQ(walk->events.size(), 1u);
    EXPECT_EQ(walk->events[0].op, "Step");
    EXPECT_FLOAT_EQ(walk->events[0].time, 0.5f);
    // std::get throws if another kind is held, so this checks that the argument was read as an int
    // as well as its value.
    EXPECT_EQ(std::get<int>(walk->events[0].arg.value), 1);
    EXPECT_FLOAT_EQ(m->clip("idle")->duration, 2.0f);

    // The bind pose skins every vertex onto itself; the walk turns the head (60 degrees about the
    // file's +Y, which is to the model's left: -60 in the engine's left-handed frame).
    std::vector<NodePose> pose;
    std::vector<Mat4> nodes, skin;
    // The data runs in one direction: a pose per node, then node matrices from the pose, then skin
    // matrices from the node matrices. After the pose changes, nodeMatrices must run again or the
    // old positions are read.
    restPose(*m, pose);
    nodeMatrices(*m, pose, nodes);
    skinMatrices(*m, 0, nodes, skin);
    // In the bind pose each skin matrix should be the identity. A point away from the origin, with
    // w = 1, shows a stray translation as well as a stray rotation.
    for (const Mat4& s : skin) EXPECT_NEAR(glm::length(Vec3(s * Vec4(1, 2, 3, 1)) - Vec3(1, 2, 3)), 0, 1e-5f);
    sampleClip(*walk, 0.25f, pose);
    nodeMatrices(*m, pose, nodes);
    const int head = m->findNode("Head");
    // With w = 0 the vector is a direction, so the head's position drops out and only its turn is
    // left.
    const Vec3 fwd = Vec3(nodes[std::size_t(head)] * Vec4(0, 0, 1, 0));
    // atan2(x, z) measures the angle from +Z towards +X. A turn of -60 degrees makes the forward
    // vector about (-0.87, 0, 0.5).
    EXPECT_NEAR(std::atan2(fwd.x, fwd.z) * kRad2Deg, -60.0f, 0.01f);
    // Mirrored on X: the tail joint keeps its place behind, the head's box its place in front.
    EXPECT_LT(nodes[std::size_t(m->findNode("Tail1"))][3].z, 0.0f);
}

TEST(GltfModel, StepChannelsHoldTheirKey) {
    std::string error;
    auto m = read(test::packGlb(test::skinnedCreature({{"turn", 1.0f, 0, 90, nullptr, "STEP"}})), error);
    ASSERT_TRUE(m) << error;
    std::vector<NodePose> pose;
    restPose(*m, pose);
    const auto head = std::size_t(m->findNode("Head"));
    for (float t : {0.0f, 0.5f, 0.99f}) {
        sampleClip(m->clips[0], t, pose);
        // A w of 1 or -1 is the same absence of rotation, hence the absolute value. Blending
        // linearly would have turned the head 89.1 degrees by 0.99, where w is about 0.71.
        EXPECT_NEAR(std::abs(pose[head].rotation.w), 1.0f, 1e-5f) << t;
    }
    sampleClip(m->clips[0], 1.0f, pose);
    // At exactly the second key's time the new value already applies. The angle carries no axis,
    // so this checks how far the head turned but not which way.
    EXPECT_NEAR(glm::angle(pose[head].rotation) * kRad2Deg, 90.0f, 0.01f);
}

// Each bad file is refused with the file's name and the reason; none loads anything.
TEST(GltfModel, BadFilesAreRefusedNamingTheFault) {
    // Each row holds a function rather than bytes, so a file is built only when its row runs.
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>()> make;
        const char* reason;
    };
    // Starts from a new sound creature each time, so one row's damage cannot reach another. The
    // edit is captured by value because the returned function outlives this call.
    auto edited = [](std::function<void(test::GlbParts&)> edit) {
        return [edit] {
            test::GlbParts p = test::skinnedCreature();
            edit(p);
            return test::packGlb(p);
        };
    };
    const std::vector<Case> cases{
        {"empty", [] { return std::vector<std::uint8_t>{}; }, "not a glTF binary file"},
        {"text file", [] { std::string s = "{\"asset\": {\"version\": \"2.0\"}}"; return std::vector<std::uint8_t>(s.begin(), s.end()); },
         "no \"glTF\" magic"},
        {"truncated", [] { auto b = test::packGlb(test::skinnedCreature()); b.resize(b.size() - 40); return b; },
         "truncated"},
        {"chunk longer than the file", [] {
             auto b = test::packGlb(test::skinnedCreature());
             // Bytes 12 to 15 hold the first chunk's length, lowest byte first, right after the
             // 12-byte file header. They now claim 0x7fffffff, or 2147483647 bytes.
             b[12] = 0xff, b[13] = 0xff, b[14] = 0xff, b[15] = 0x7f;
             return b;
         }, "claims"},
        {"bad JSON", [] { return test::packGlb(json("x"), {}); }, "not a valid glTF model"},
        {"deep JSON", [] {
             // The hundred nested lists sit inside the outer object, well past the limit of 64.
             // The brackets are balanced, so the text is valid JSON and depth is the only reason
             // to refuse it.
             return test::packGlbText("{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(100, '[') +
                                          std::string(100, ']') + "}", {});
         }, "deeper than 64"},
        {"accessor past its view", edited([](test::GlbParts& p) { p.json["accessors"][0]["count"] = 100000; }),
         "reads past the end of buffer view"},
        {"view past its buffer", edited([](test::GlbParts& p) { p.json["bufferViews"][1]["byteLength"] = 1 << 24; }),
         "points outside its buffer"},
        {"missing accessor", edited([](test::GlbParts& p) { p.json["meshes"][0]["primitives"][0]["indices"] = 999; }),
         "accessor out of bounds"},
        {"index past the vertices", edited([](test::GlbParts& p) {
             // The first index becomes 65535.
             const std::size_t at = p.json["bufferViews"][3]["byteOffset"].get<std::size_t>();
             // Counts on the fixture keeping its 16-bit indices in buffer view 3. If the order of
             // the views changes, this edit damages something else and the row fails.
             p.bin[at] = 0xff, p.bin[at + 1] = 0xff;
         }), "past its"},
        {"joint outside the skin", edited([](test::GlbParts& p) {
             const std::size_t at = p.json["bufferViews"][1]["byteOffset"].get<std::size_t>();
             // The skin has six joints, numbered 0 to 5, so 40 names none of them. This relies on
             // buffer view 1 starting with joint numbers.
             p.bin[at] = 40;
         }), "which its skin does not have"},
        {"animated bone not there", edited([](test::GlbParts& p) { p.json["animations"][0]["channels"][0]["target"]["node"] = 77; }),
         "animates node 77, which is not there"},
        {"texture not there", edited([](test::GlbParts& p) {
             p.json["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 3}};
         }), "names texture 3, which is not there"},
        {"image not PNG", edited([](test::GlbParts& p) {
             p.json["images"] = json::array({{{"bufferView", 0}, {"mimeType", "image/png"}}});
         }), "not a PNG"},
        {"external buffer file", edited([](test::GlbParts& p) { p.json["buffers"].push_back({{"byteLength", 4}, {"uri", "../../secret.bin"}}); }),
         "File not found"},
        {"many primitives sharing one long index list", edited([](test::GlbParts& p) {
             // 1024 primitives of 3102 indices each: small in the file, over the total once read.
             const std::size_t at = p.bin.size();
             // Adds 6204 bytes at the end, two for each index. They are zero, so every index names
             // vertex 0 and is valid, which leaves the total of 1024 times 3102, or 3176448
             // indices, as the fault.
             p.bin.resize(at + 3102 * 2, 0);
             p.json["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", 3102 * 2}});
             // The declared length has to grow with the data, or the new view would be refused for
             // pointing outside its buffer before the total is counted.
             p.json["buffers"][0]["byteLength"] = p.bin.size();
             p.json["accessors"].push_back({{"bufferView", p.json["bufferViews"].size() - 1}, {"componentType", 5123},
                                            {"type", "SCALAR"}, {"count", 3102}});
             // Copied before the list is emptied below, since the copies are made from it.
             json prim = p.json["meshes"][0]["primitives"][0];
             prim["indices"] = p.json["accessors"].size() - 1;
             p.json["meshes"][0]["primitives"] = json::array();
             for (int i = 0; i < 1024; ++i) p.json["meshes"][0]["primitives"].push_back(prim);
         }), "elements, over the limit"},
        {"cycle", edited([](test::GlbParts& p) { p.json["nodes"][4]["children"] = {1}; }), "more than one parent"},
        {"cubic spline", edited([](test::GlbParts& p) { p.json["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE"; }),
         "only LINEAR and STEP"},
        {"event after the clip", edited([](test::GlbParts& p) { p.json["animations"][1]["extras"]["events"][0]["time"] = 5; }),
         "extras.events[0].time lies outside the clip"},
        {"event without op", edited([](test::GlbParts& p) { p.json["animations"][1]["extras"]["events"][0].erase("op"); }),
         "extras.events[0].op is missing"},
        {"event with a list argument", edited([](test::GlbParts& p) { p.json["animations"][1]["extras"]["events"][0]["arg"] = {1, 2}; }),
         "extras.events[0].arg is not"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto m = read(c.make(), error);
        EXPECT_FALSE(m) << c.what;
        // Every refusal has to begin with the file's name, whatever stage of reading found the
        // fault.
        EXPECT_EQ(error.rfind("test.glb: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(GltfModel, OversizedAndMissingFilesAreRefusedBeforeReading) {
    std::string error;
    // One byte over the limit and filled with zeros. The expected reason is the size and not the
    // missing magic, so the size has to be checked first.
    std::vector<std::uint8_t> big(kMaxModelFileBytes + 1);
    EXPECT_FALSE(read(big, error));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
    EXPECT_FALSE(loadModelFile("/nonexistent/dog.glb", error));
    // Here the name in the error is the path as it was passed in.
    EXPECT_NE(error.find("/nonexistent/dog.glb: cannot read"), std::string::npos) << error;
}

TEST(GltfModel, ContentNamesResolveUnderModels) {
    struct Case { const char* name; const char* asset; };
    // The folder and the extension are optional, so sheep, sheep.glb and models/sheep.glb all name
    // one asset. Folders below models stay in the name: models/animals/cow.glb gives animals/cow.
    for (Case c : {Case{"sheep", "sheep"}, Case{"sheep.glb", "sheep"}, Case{"models/sheep.glb", "sheep"},
                   Case{"models/animals/cow.glb", "animals/cow"}, Case{"textures/sheep.glb", ""},
                   Case{"models/../secret.glb", ""}, Case{"/etc/passwd", ""}, Case{"", ""}})
        EXPECT_EQ(modelAssetName(c.name), c.asset) << c.name;
}

}  // namespace
