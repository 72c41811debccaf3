// What derived-data caches (models, decoded sounds) need to tell, without reading a content
// file, whether an entry made from it still stands; and the hashes their entries use.
//
// A cache entry records what it was made from (CacheSource): a hash of the content file's bytes
// and the file's identity (size, modification and change times in ns, inode, device) as read
// when the bytes were, with the wall-clock time just before that read. A later load whose file
// shows the same identity trusts the entry without reading the file, unless the file changed
// less than kRacyMarginNs before the entry read it: a change within the same timestamp tick could
// leave the identity as it was, so such a file is read and its hash compared (the racy-timestamp
// rule). Any later write moves the change time past what is recorded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace pw {

// A file's identity as the file system reports it: any write, rename over it or metadata change
// alters at least one of these.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    std::uint64_t inode = 0, device = 0;
    bool operator==(const FileStamp&) const = default;
    // The stamp of an open file or of a path (a regular file only); false when it cannot be had.
    static bool ofFd(int fd, FileStamp& out);
    static bool ofPath(const std::filesystem::path& path, FileStamp& out);
};

// What a cache entry was made from.
struct CacheSource {
    // A file changed less than this before its bytes were read is checked by its bytes on every
    // load: wider than the coarsest timestamp tick of the file systems the game runs from.
    static constexpr std::int64_t kRacyMarginNs = 2'000'000'000;

    std::uint64_t key = 0;  // contentKey of the bytes
    FileStamp stamp;
    std::int64_t readNs = 0;  // wall clock (ns since the epoch) just before the bytes were read
    // Whether a file now showing `now` may be taken for these bytes without reading it.
    bool trusts(const FileStamp& now) const;
};

// The fixed head of every cache's entries (96 bytes): the cache's magic and format version, a word
// of its own (`tag`), what the entry was made from, and its payload's size and checksum.
struct CacheEntryHeader {
    static constexpr std::size_t kSize = 96;

    char magic[8];
    std::uint32_t version;
    std::uint32_t tag;
    std::uint64_t key;
    std::uint64_t fileSize;
    std::int64_t mtimeNs, ctimeNs;
    std::uint64_t inode, device;
    std::int64_t readNs;
    std::uint64_t payloadSize;
    std::uint64_t checksum;
    std::uint64_t reserved;

    // Writes the head for `source` over the first kSize bytes of `entry` and seals it.
    static void write(std::string& entry, const char (&magic)[8], std::uint32_t version, std::uint32_t tag,
                      const CacheSource& source);
    // Sets the payload's size and checksum to what follows the head (nothing on a short entry).
    static void seal(std::string& entry);
    // Reads the head of `entry` into `out` when it is long enough and its magic, version, payload
    // size and checksum hold; false with `reason` ("too short", "bad magic", "format version N",
    // "wrong size", "checksum mismatch") otherwise.
    static bool check(const std::uint8_t* entry, std::size_t size, const char (&magic)[8], std::uint32_t version,
                      CacheEntryHeader& out, std::string& reason);
    CacheSource source() const { return CacheSource{key, FileStamp{fileSize, mtimeNs, ctimeNs, inode, device}, readNs}; }
};
static_assert(sizeof(CacheEntryHeader) == CacheEntryHeader::kSize);

// What a load through such a cache did.
enum class CacheOutcome : std::uint8_t {
    Hit,       // read from the entry; the content file was not read
    Checked,   // read from the entry after the content file's bytes were read and matched it
    Written,   // made from the file; no entry for these bytes was there, one was written
    Rewritten, // made from the file; the entry was refused (logged) and replaced
    Uncached,  // made from the file (or failed to); no entry could be written
};

// A fast 64-bit hash of bytes (four lanes over 32-byte blocks). For keys and names, not a
// defence against forgery.
std::uint64_t hashBytes(const std::uint8_t* p, std::size_t n, std::uint64_t seed);
// Key of a content file's bytes for a cache of format `version`: their size and hash.
std::uint64_t contentKey(const std::uint8_t* p, std::size_t n, std::uint64_t version);
// The checksum of an entry's payload, read on every hit so it runs at memory speed (Fletcher-style
// sums over 64-bit words). It catches damage, not forgery.
std::uint64_t entryChecksum(const std::uint8_t* p, std::size_t n);
// Wall clock in ns since the epoch: only for CacheSource::readNs, never for game rules.
std::int64_t wallClockNs();

// A content file read whole, with what a cache entry made of it records. `stable` is false when
// the file changed while it was read: its bytes may be used, but no entry should be made of them.
struct SourceBytes {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    CacheSource source;
    bool stable = false;
};
// Reads `path` (at most `limit` bytes) and keys it for `version`; false with `error` ("cannot be
// opened", "the file has N bytes, over the limit of L", "cannot be read whole") otherwise.
bool readSourceFile(const std::filesystem::path& path, std::size_t limit, std::uint64_t version, SourceBytes& out,
                    std::string& error);

// Whether an entry of `bytes` may go into the cache folder `dir` (made when missing): caches
// never crowd out saved data, so an entry is written only where at least kCacheReserveBytes stay
// free after it. False with `error` saying why otherwise.
inline constexpr std::uint64_t kCacheReserveBytes = std::uint64_t(64) << 20;
bool cacheHasRoom(const std::filesystem::path& dir, std::size_t bytes, std::string& error);

// An open file, closed when it goes.
struct FileHandle {
    int fd = -1;
    explicit FileHandle(const std::filesystem::path& path);
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};
// `size` bytes of `fd` into `out`, and nothing after them (a file that grew since it was measured
// is not read in part).
bool readExactly(int fd, std::uint8_t* out, std::size_t size);

}  // namespace pw
