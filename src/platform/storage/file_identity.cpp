// File identities, content keys and entry checksums for the derived-data caches.
#include "platform/storage/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/storage/paths.h"

namespace pw {

namespace {

// A fast 64-bit hash: four independent lanes over 32-byte blocks (so the multiplies overlap),
// then the tail word by word. For keys and damage, not a defence against forgery.
constexpr std::uint64_t kP1 = 0x9e3779b185ebca87ull, kP2 = 0xc2b2ae3d27d4eb4full;

// A multiply carries changes only towards higher bits; the rotation brings the high half down so
// that the next multiply spreads it too.
std::uint64_t mixWord(std::uint64_t h, std::uint64_t w) {
    h += w * kP2;
    h = (h << 31) | (h >> 33);
    return h * kP1;
}

// Spreads each input bit over the whole word. Every step can be undone, so two different states
// never end in the same value.
std::uint64_t finish(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

// The lanes start from different values, so the same word counts differently depending on the lane
// it falls in. Words are taken in the machine's byte order, so the result depends on it.
std::uint64_t hashBytes(const std::uint8_t* p, std::size_t n, std::uint64_t seed) {
    std::uint64_t a = seed, b = seed ^ 0x9e3779b97f4a7c15ull, c = seed + 0x6a09e667f3bcc909ull,
                  d = seed - 0xbb67ae8584caa73bull;
    const std::size_t blocks = n / 32;
    for (std::size_t i = 0; i < blocks; ++i, p += 32) {
        std::uint64_t w[4];
        // Copied rather than read through a cast pointer, because `p` need not be aligned for
        // 64-bit words.
        std::memcpy(w, p, 32);
        a = mixWord(a, w[0]);
        b = mixWord(b, w[1]);
        c = mixWord(c, w[2]);
        d = mixWord(d, w[3]);
    }
    const std::uint64_t lane[4] = {a, b, c, d};
    // Different multipliers keep two equal lanes from cancelling out in the xor, and make the
    // order of the lanes matter.
    std::uint64_t h = finish(lane[0]) ^ (finish(lane[1]) * 3) ^ (finish(lane[2]) * 7) ^ (finish(lane[3]) * 11);
    std::size_t rest = n % 32;
    while (rest > 0) {
        const std::size_t k = std::min<std::size_t>(rest, 8);
        std::uint64_t w = 0;
        std::memcpy(&w, p, k);
        // The tail word is padded with zeros, so its byte count (1 to 8) goes into the top bits:
        // the two bytes "ab" and the three bytes "ab\0" load the same word but mix in 2 and 3.
        h = mixWord(h, w ^ (std::uint64_t(k) << 59));
        p += k;
        rest -= k;
    }
    return finish(h ^ (std::uint64_t(n) * 0x9e3779b97f4a7c15ull));
}

// The payload checksum, read on every hit, so it runs at memory speed: four interleaved
// Fletcher-style pairs over 64-bit words (a running sum and the sum of running sums, so a changed,
// lost or moved word shows), mixed with the length at the end; the tail goes through hashBytes.
// It catches damage, not forgery.
std::uint64_t entryChecksum(const std::uint8_t* p, std::size_t n) {
    // Locals, not arrays, so that the sums stay in registers.
    std::uint64_t s0 = kP1, s1 = kP2, s2 = 0x165667b1ull, s3 = 0x27d4eb2full, t0 = 0, t1 = 0, t2 = 0, t3 = 0;
    const std::size_t blocks = n / 32;
    for (std::size_t i = 0; i < blocks; ++i, p += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p, 32);
        // Evaluated from the right: the word joins the sum, then the new sum joins the sum of
        // sums. Counting from zero, words 1, 2 give s = 3 and t = 1 + 3 = 4, while 2, 1 give s = 3
        // and t = 2 + 3 = 5, so a swap shows.
        t0 += s0 += w[0];
        t1 += s1 += w[1];
        t2 += s2 += w[2];
        t3 += s3 += w[3];
    }
    // The loop has moved `p` past the full blocks, so this covers the 0 to 31 bytes left. The
    // whole length is in the seed.
    std::uint64_t h = hashBytes(p, n % 32, std::uint64_t(n) * kP1);
    for (std::uint64_t v : {s0, t0, s1, t1, s2, t2, s3, t3}) h = mixWord(h, v);
    return finish(h);
}

// The version sits in the top 16 bits of the seed, so a new format version gives the same bytes
// another key. Versions that differ by a multiple of 65536 would share their seed.
std::uint64_t contentKey(const std::uint8_t* p, std::size_t n, std::uint64_t version) {
    return hashBytes(p, n, 0x9b05688c2b3e6c1full ^ (version << 48)) ^ (std::uint64_t(n) << 1);
}

namespace {
// Seconds and nanoseconds are joined into one count: 5 s and 20 ns become 5,000,000,020. Leaves
// `out` untouched for anything but a regular file.
bool stampOf(const struct stat& st, FileStamp& out) {
    if (!S_ISREG(st.st_mode)) return false;
    out.size = std::uint64_t(st.st_size);
    out.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    out.ctimeNs = std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    out.inode = std::uint64_t(st.st_ino);
    out.device = std::uint64_t(st.st_dev);
    return true;
}
}  // namespace

// Describes the file that is open, even if its path has since been given to another one.
bool FileStamp::ofFd(int fd, FileStamp& out) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && stampOf(st, out);
}

// Follows symbolic links and describes whatever file the path names at this moment.
bool FileStamp::ofPath(const std::filesystem::path& path, FileStamp& out) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && stampOf(st, out);
}

// With the 2 s margin, a file last changed at 10.0 s and read at 11.5 s is not trusted (10.0 is
// not below 9.5); read at 12.5 s it is (10.0 is below 10.5).
bool CacheSource::trusts(const FileStamp& now) const {
    // A write in the tick the bytes were read in could leave every field as it was; any later
    // write moves the change time past what is recorded.
    return now == stamp && std::max(stamp.mtimeNs, stamp.ctimeNs) < readNs - kRacyMarginNs;
}

// A failed open does not throw: `fd` stays -1, which the caller must test and the destructor
// skips.
FileHandle::FileHandle(const std::filesystem::path& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
FileHandle::~FileHandle() {
    if (fd >= 0) ::close(fd);
}

bool readExactly(int fd, std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // End of file before `size` bytes means the file is shorter than it was measured, which
        // fails like a read error.
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    // One more read must find the end of the file. With `size` 0 this is the only read, so an
    // empty file passes.
    std::uint8_t extra;
    ssize_t n;
    do n = ::read(fd, &extra, 1);
    while (n < 0 && errno == EINTR);
    return n == 0;
}

std::int64_t wallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool cacheHasRoom(const std::filesystem::path& dir, std::size_t bytes, std::string& error) {
    // statvfs needs an existing folder, so the folder is made before its free space is asked for.
    if (!createPrivateDirectories(dir, &error)) return false;
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0) {
        error = "cannot tell the free space: " + std::string(std::strerror(errno));
        return false;
    }
    // f_bavail counts the blocks an unprivileged process may use, in units of f_frsize. With the
    // 64 MB reserve, a 10 MB entry needs 74 MB free.
    const std::uint64_t free = std::uint64_t(fs.f_bavail) * std::uint64_t(fs.f_frsize);
    if (free < std::uint64_t(bytes) + kCacheReserveBytes) {
        error = "the disk is nearly full (" + std::to_string(free >> 20) + " MB free)";
        return false;
    }
    return true;
}

bool readSourceFile(const std::filesystem::path& path, std::size_t limit, std::uint64_t version, SourceBytes& out,
                    std::string& error) {
    // The clock is read before the stamp and the bytes. Taken later, it could make a change that
    // happened during the read look older than it was and pass the margin in trusts().
    out.source.readNs = wallClockNs();
    FileHandle f(path);
    if (f.fd < 0 || !FileStamp::ofFd(f.fd, out.source.stamp)) {
        error = "cannot be opened";
        return false;
    }
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (out.source.stamp.size > limit) {
        error = "the file has " + std::to_string(out.source.stamp.size) + " bytes, over the limit of " + std::to_string(limit);
        return false;
    }
    out.size = std::size_t(out.source.stamp.size);
    // At least one byte is allocated, so an empty file still has a non-null buffer. The contents
    // start uninitialised; readExactly fills them.
    out.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(out.size, 1));
    if (!readExactly(f.fd, out.bytes.get(), out.size)) {
        error = "cannot be read whole";
        return false;
    }
    FileStamp after;
    // Catches a change that kept the size, which readExactly cannot see. The call still succeeds,
    // with `stable` false.
    out.stable = FileStamp::ofFd(f.fd, after) && after == out.source.stamp;
    out.source.key = contentKey(out.bytes.get(), out.size, version);
    return true;
}

// `entry` must already hold kSize bytes of room followed by the finished payload, since sealing
// measures and sums what is there. A shorter entry is left as it is.
void CacheEntryHeader::write(std::string& entry, const char (&magic)[8], std::uint32_t version, std::uint32_t tag,
                             const CacheSource& source) {
    if (entry.size() < kSize) return;
    CacheEntryHeader h{};
    std::memcpy(h.magic, magic, sizeof h.magic);
    h.version = version;
    h.tag = tag;
    h.key = source.key;
    h.fileSize = source.stamp.size;
    h.mtimeNs = source.stamp.mtimeNs;
    h.ctimeNs = source.stamp.ctimeNs;
    h.inode = source.stamp.inode;
    h.device = source.stamp.device;
    h.readNs = source.readNs;
    std::memcpy(entry.data(), &h, sizeof h);
    seal(entry);
}

// Reads the head back and changes two fields only, so it can run again after the payload is edited
// without losing the source's identity. The checksum covers the payload, not the head.
void CacheEntryHeader::seal(std::string& entry) {
    if (entry.size() < kSize) return;
    auto* base = reinterpret_cast<std::uint8_t*>(entry.data());
    CacheEntryHeader h;
    std::memcpy(&h, base, sizeof h);
    h.payloadSize = entry.size() - kSize;
    h.checksum = entryChecksum(base + kSize, entry.size() - kSize);
    std::memcpy(base, &h, sizeof h);
}

// The cheap tests come first and the checksum last, because it reads the whole payload. The size
// test must precede the copy of the head. `out` is filled from then on, even when a later test
// fails.
bool CacheEntryHeader::check(const std::uint8_t* entry, std::size_t size, const char (&magic)[8], std::uint32_t version,
                             CacheEntryHeader& out, std::string& reason) {
    if (size < kSize) return reason = "too short", false;
    std::memcpy(&out, entry, sizeof out);
    if (std::memcmp(out.magic, magic, sizeof out.magic) != 0) return reason = "bad magic", false;
    if (out.version != version) return reason = "format version " + std::to_string(out.version), false;
    if (out.payloadSize != size - kSize) return reason = "wrong size", false;
    if (entryChecksum(entry + kSize, size - kSize) != out.checksum) return reason = "checksum mismatch", false;
    return true;
}

}  // namespace pw
