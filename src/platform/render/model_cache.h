// The model cache: the loaded form of each model file kept in the data directory, so that later
// loads skip the glTF parse. The .glb stays the source of truth. An entry is named by the model
// file's path and records what it was made from: a hash of the file's bytes and the file's
// identity (size, modification and change times in ns, inode, device) as read when the bytes were.
// A load whose file shows the same identity trusts the entry without reading the file, unless the
// file changed less than kRacyMarginNs before the entry read it: a change within the same
// timestamp tick could leave the identity as it was, so such a file is read and its hash compared
// (the racy-timestamp rule). A file whose identity changed is read and hashed too: same bytes
// (a touched or copied file) still use the entry, which is refreshed; other bytes are parsed.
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

namespace pw {

// A file's identity as the file system reports it: any write, rename over it or metadata change
// alters at least one of these.
struct ModelFileStamp {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    std::uint64_t inode = 0, device = 0;
    bool operator==(const ModelFileStamp&) const = default;
    // The stamp of an open file or of a path; false when it cannot be had.
    static bool ofFd(int fd, ModelFileStamp& out);
    static bool ofPath(const std::filesystem::path& path, ModelFileStamp& out);
};

class ModelCache {
public:
    // Bump when the entry layout changes or the glTF reader makes something else of a file.
    static constexpr std::uint32_t kFormatVersion = 2;
    static constexpr std::size_t kHeaderSize = 96;
    static constexpr std::size_t kMaxEntryBytes = std::size_t(256) << 20;
    // A file changed less than this before its bytes were read is checked by its bytes on every
    // load: wider than the coarsest timestamp tick of the file systems the game runs from.
    static constexpr std::int64_t kRacyMarginNs = 2'000'000'000;

    // Key of a model file's bytes: their size, a fast hash of them and the format version.
    static std::uint64_t key(const std::uint8_t* glb, std::size_t size);
    // "modelcache/<16 hex digits>.pwmodel" in the data directory, named by the model file's
    // absolute path.
    static std::filesystem::path pathFor(const std::filesystem::path& modelFile);

    // What an entry was made from: the file's bytes (by key), its identity, and the wall-clock
    // time (ns since the epoch) just before those bytes were read.
    struct Source {
        std::uint64_t key = 0;
        ModelFileStamp stamp;
        std::int64_t readNs = 0;
        // Whether a file now showing `now` may be taken for these bytes without reading it.
        bool trusts(const ModelFileStamp& now) const;
    };

    static std::string serialize(const ModelAsset& model, const Source& source);
    // Rewrites the payload size and checksum in an entry's header to match its payload: for tools
    // and tests that change an entry on purpose.
    static void reseal(std::string& entry);
    // The model an entry holds (`file` names it as ModelAsset::file) and what it was made from.
    // Nothing, with `reason` set, when the entry is damaged or malformed.
    static std::shared_ptr<ModelAsset> read(const std::uint8_t* entry, std::size_t entrySize, const std::string& file,
                                            std::string& reason, Source* source = nullptr);

    // What a cached load did.
    enum class Outcome : std::uint8_t {
        Hit,       // read from the entry; the model file was not read
        Checked,   // read from the entry after the model file's bytes were read and matched it
        Written,   // parsed; no entry for these bytes was there, one was written
        Rewritten, // parsed; the entry was refused (logged) and replaced
        Uncached,  // parsed (or failed to); no entry could be written
    };
};

// Loads a model file through the cache: the entry when it is sound and made from the file as it
// is, else the file is parsed (loadModelFile's errors) and its entry written. A failure to write
// the entry is logged once per process and the parsed model is used.
std::shared_ptr<ModelAsset> loadModelCached(const std::filesystem::path& path, std::string& error,
                                            ModelCache::Outcome* outcome = nullptr);

// The whole file at `path` into `out` (at most `limit` bytes); false with `error` set otherwise.
bool readWholeFile(const std::filesystem::path& path, std::size_t limit, std::unique_ptr<std::uint8_t[]>& out,
                   std::size_t& size, std::string& error);

}  // namespace pw
