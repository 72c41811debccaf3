// The model cache: the loaded form of each model file kept in the data directory, so that later
// loads skip the glTF parse. The .glb stays the source of truth. An entry is named by the model
// file's path and records what it was made from (file_identity.h): while the file shows that
// identity, and did not change too recently to tell, the entry is used without reading the
// file. Otherwise the file is read and hashed: same bytes (a touched or copied file) still use
// the entry, which is refreshed; other bytes are parsed and the entry replaced.
//
// Entry layout (native byte order; every array starts on a 4-byte boundary):
//   header   magic "PWMODELC", format version, content key, the file's identity, when its bytes
//            were read, payload size, payload checksum
//   payload  counts, then images (PNG bytes), materials, skins, nodes, meshes (flat vertex and
//            index arrays), clips (flat key arrays) and their events
// Every count and offset is checked against the bytes left and the model limits of gltf_model.h,
// and the result against everything the glTF reader guarantees (parents before children,
// references in range, skinning joints inside their skin, finite numbers, sorted key times and
// events). A damaged entry is refused with the reason and rewritten from the .glb. The checksum
// catches damage, not forgery; the checks make a forged entry harmless.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/render/gltf_model.h"
#include "platform/storage/file_identity.h"

namespace pw {

class ModelCache {
public:
    // Bump when the entry layout changes or the glTF reader makes something else of a file.
    static constexpr std::uint32_t kFormatVersion = 3;
    static constexpr std::size_t kHeaderSize = 96;
    static constexpr std::size_t kMaxEntryBytes = std::size_t(256) << 20;
    // Key of a model file's bytes: their size, a fast hash of them and the format version.
    static std::uint64_t key(const std::uint8_t* glb, std::size_t size);
    // "modelcache/<16 hex digits>.pwmodel" in the data directory, named by the model file's
    // absolute path.
    static std::filesystem::path pathFor(const std::filesystem::path& modelFile);

    using Source = CacheSource;

    static std::string serialize(const ModelAsset& model, const Source& source);
    // Rewrites the payload size and checksum in an entry's header to match its payload: for tools
    // and tests that change an entry on purpose.
    static void reseal(std::string& entry);
    // The model an entry holds (`file` names it as ModelAsset::file) and what it was made from.
    // Nothing, with `reason` set, when the entry is damaged or malformed.
    static std::shared_ptr<ModelAsset> read(const std::uint8_t* entry, std::size_t entrySize, const std::string& file,
                                            std::string& reason, Source* source = nullptr);

    // What a cached load did (Written and Rewritten: parsed).
    using Outcome = CacheOutcome;
};

// Loads a model file through the cache: the entry when it is sound and made from the file as it
// is, else the file is parsed (loadModelFile's errors) and its entry written (only where the disk
// keeps kCacheReserveBytes free after it). A failure to write the entry is logged once per
// process and the parsed model is used.
std::shared_ptr<ModelAsset> loadModelCached(const std::filesystem::path& path, std::string& error,
                                            ModelCache::Outcome* outcome = nullptr);

// The whole file at `path` into `out` (at most `limit` bytes); false with `error` set otherwise.
bool readWholeFile(const std::filesystem::path& path, std::size_t limit, std::unique_ptr<std::uint8_t[]>& out,
                   std::size_t& size, std::string& error);

}  // namespace pw
