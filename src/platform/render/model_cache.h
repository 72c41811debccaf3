// The model cache: the loaded form of each model file kept in the data directory, so that later
// loads skip the glTF parse. The .glb stays the source of truth: an entry is named and keyed by a
// hash of the file's bytes and its size, so a changed file never reads a stale entry.
//
// Entry layout (native byte order):
//   header   magic "PWMODELC", format version, key, .glb size, payload size, payload checksum
//   payload  counts, then images, materials, skins, nodes, meshes (flat vertex and index
//            arrays), clips (flat key arrays) and their events
// Images are not copied into the entry: each names its byte range in the .glb, which the load
// has in memory anyway. Every count and offset is checked against the bytes left and the model
// limits of gltf_model.h, and the result against everything the glTF reader guarantees (parents
// before children, references in range, skinning joints inside their skin, finite numbers,
// sorted key times and events). A damaged entry is refused with the reason and rewritten from
// the .glb. The checksum catches damage, not forgery; the checks make a forged entry harmless.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/render/gltf_model.h"

namespace pw {

class ModelCache {
public:
    // Bump when the entry layout changes or the glTF reader makes something else of a file.
    static constexpr std::uint32_t kFormatVersion = 1;
    static constexpr std::size_t kHeaderSize = 48;
    static constexpr std::size_t kMaxEntryBytes = std::size_t(256) << 20;

    // Key of a model file's bytes: their size, a fast hash of them and the format version.
    static std::uint64_t key(const std::uint8_t* glb, std::size_t size);
    // "modelcache/<16 hex digits>.pwmodel" in the data directory.
    static std::filesystem::path pathFor(std::uint64_t key);

    // The entry for `model`, read from the .glb bytes `glb` (whose ranges its images name).
    static std::string serialize(const ModelAsset& model, const std::uint8_t* glb, std::size_t glbSize,
                                 std::uint64_t key);
    // Rewrites the payload size and checksum in an entry's header to match its payload: for tools
    // and tests that change an entry on purpose.
    static void reseal(std::string& entry);
    // The model an entry holds for the .glb bytes `glb` with key `key`; `file` names it as
    // ModelAsset::file. Nothing, with `reason` set, when the entry is damaged or for other bytes.
    static std::shared_ptr<ModelAsset> read(const std::uint8_t* entry, std::size_t entrySize, const std::uint8_t* glb,
                                            std::size_t glbSize, std::uint64_t key, const std::string& file,
                                            std::string& reason);

    // What a cached load did.
    enum class Outcome : std::uint8_t {
        Hit,       // read from the entry
        Written,   // parsed; no entry was there, one was written
        Rewritten, // parsed; the entry was refused (logged) and replaced
        Uncached,  // parsed (or failed to); no entry could be written
    };
};

// Loads a model file through the cache: the .glb is read, its entry used when it is sound, else
// the file is parsed (loadModelFile's errors) and its entry written. A failure to write the entry
// is logged once per process and the parsed model is used.
std::shared_ptr<ModelAsset> loadModelCached(const std::filesystem::path& path, std::string& error,
                                            ModelCache::Outcome* outcome = nullptr);

// The whole file at `path` into `out` (at most `limit` bytes); false with `error` set otherwise.
bool readWholeFile(const std::filesystem::path& path, std::size_t limit, std::unique_ptr<std::uint8_t[]>& out,
                   std::size_t& size, std::string& error);

}  // namespace pw
