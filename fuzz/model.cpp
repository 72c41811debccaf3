// Model files, as the asset cache loads them for a renderer's field; what loads is then posed
// through each clip and turned into the joint blocks the front end uploads.
#include "fuzz_targets.h"
#include "scratch.h"

#include "fixtures/glb_builder.h"
#include "platform/render/gltf_model.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_world.h"

namespace pw::fuzz::model {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    FreshDataDir dataDir;  // the load writes the model's cache entry there
    const std::filesystem::path file = writeBytes(scratchDir() / "models" / "fuzz.glb", data, size);
    std::string error;
    auto m = AssetTraits<ModelAsset>::load(file, error);
    if (!m) return 0;
    SkinnedPose pose;
    for (const ModelClip& clip : m->clips)
        for (float t : {0.0f, clip.duration * 0.5f, clip.duration, clip.duration + 1.0f}) {
            restPose(*m, pose.local);
            sampleClip(clip, t, pose.local);
            nodeMatrices(*m, pose.local, pose.nodes);
            skinMatrices(*m, 0, pose.nodes, pose.skin);
        }
    std::vector<Mat4> block(jointBlockSize(*m));
    fillJointBlock(*m, pose, block.data());
    for (std::size_t i = 0; i < m->nodes.size(); ++i) (void)subtreeMask(*m, int(i));
    return 0;
}

std::vector<std::string> generatedSeeds() {
    std::vector<std::string> out;
    auto add = [&](const test::GlbParts& p) {
        const auto bytes = test::packGlb(p);
        out.emplace_back(bytes.begin(), bytes.end());
    };
    add(test::skinnedCreature());
    add(test::skinnedCreature({{"turn", 0.5f, 0, 90, nullptr, "STEP"}}));
    test::GlbParts textured = test::skinnedCreature();
    textured.json["textures"] = nlohmann::json::array({{{"source", 0}}});
    textured.json["images"] = nlohmann::json::array({{{"bufferView", 0}, {"mimeType", "image/png"}}});
    textured.json["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    add(textured);
    return out;
}

}  // namespace pw::fuzz::model
