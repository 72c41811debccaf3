// Model cache entries. Each input is tried as it is and resealed (payload size and checksum set to
// match the input's bytes), which takes it past the header's checks to the payload's; what reads
// is posed through every clip and turned into the joint blocks the front end uploads.
#include "fuzz_targets.h"

#include "fixtures/glb_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_cache.h"
#include "platform/render/render_world.h"

namespace pw::fuzz::modelcache {

namespace {

// The model the generated seed is the entry of: a skinned, animated creature with a texture.
const std::vector<std::uint8_t>& modelFile() {
    static const std::vector<std::uint8_t> bytes = [] {
        test::GlbParts textured = test::skinnedCreature();
        test::addTexture(textured);
        return test::packGlb(textured);
    }();
    return bytes;
}

void tryEntry(const std::string& bytes) {
    std::string reason;
    auto m = ModelCache::read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "fuzz.glb", reason);
    if (!m) return;
    SkinnedPose pose;
    for (const ModelClip& clip : m->clips)
        for (float t : {0.0f, clip.duration * 0.5f, clip.duration + 1.0f}) {
            restPose(*m, pose.local);
            sampleClip(clip, t, pose.local);
            nodeMatrices(*m, pose.local, pose.nodes);
            for (std::size_t s = 0; s < m->skins.size(); ++s) skinMatrices(*m, int(s), pose.nodes, pose.skin);
        }
    std::vector<Mat4> block(jointBlockSize(*m));
    fillJointBlock(*m, pose, block.data());
}

}  // namespace

bool reseal(std::string& entry) {
    if (entry.size() < ModelCache::kHeaderSize) return false;
    ModelCache::reseal(entry);
    return true;
}

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    tryEntry(bytes);
    std::string sealed = bytes;
    if (reseal(sealed) && sealed != bytes) tryEntry(sealed);
    return 0;
}

std::vector<std::string> generatedSeeds() {
    const auto& glb = modelFile();
    std::string error;
    auto m = readModel(glb.data(), glb.size(), "fuzz.glb", error);
    if (!m) return {};
    ModelCache::Source source;
    source.key = ModelCache::key(glb.data(), glb.size());
    source.stamp.size = glb.size();
    return {ModelCache::serialize(*m, source)};
}

}  // namespace pw::fuzz::modelcache
