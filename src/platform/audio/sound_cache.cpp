/*
 * Loads a sound by way of an entry file in the data directory, so that an unchanged sound file
 * needs no decode. loadSoundCached finds the entry by path and load way, parses it with
 * SoundCache::read, then compares the recorded source identity with the sound file as it is now. A
 * matching stamp returns the clip at once; otherwise the file's bytes are read and their key
 * compared, and a mismatch leads to a fresh decode and a new entry. serialize and read must agree
 * on field order, widths and padding, and a change to either calls for a new kFormatVersion.
 */
#include "platform/audio/sound_cache.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/ogg_reader.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"

namespace pw {

namespace {

constexpr char kMagic[8] = {'P', 'W', 'S', 'O', 'U', 'N', 'D', 'C'};

// serialize reserves kHeaderSize bytes and CacheEntryHeader fills them in afterwards, so differing
// sizes would shift the payload or overwrite its start.
static_assert(CacheEntryHeader::kSize == SoundCache::kHeaderSize);

// The most samples a decoded clip holds, with a frame of slack for rounding.
constexpr std::size_t kMaxSamples =
    std::size_t(SoundClip::kMaxDecodedSeconds * SoundClip::kFrequency + 1) * SoundClip::kChannels;
constexpr std::size_t kMaxCaptionBytes = ogg::kMaxFileBytes;  // a caption comes from the file

// Appends the raw bytes of a value. The reader copies back exactly 4 bytes per field, which is why
// callers cast to fixed-width types first.
template <class T>
void put(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Works on the size of the whole string, while skipPad in read works on one field's size. The two
// agree because the header and all fields before a pad add up to a multiple of 4. A 5-byte caption
// gets 3 zero bytes, an 8-byte one none.
void pad(std::string& s) { s.append((4 - s.size() % 4) % 4, '\0'); }

}  // namespace

std::filesystem::path SoundCache::pathFor(const std::filesystem::path& soundFile, SoundClip::Load how) {
    std::error_code ec;
    std::filesystem::path abs = soundFile.is_absolute() ? soundFile : std::filesystem::absolute(soundFile, ec);
    if (ec) abs = soundFile;
    // Normalized as text alone, so "a/../b.ogg" and "b.ogg" share an entry without the disk being
    // touched.
    const std::string name = abs.lexically_normal().string();
    // The load way shifts the hash seed, so the decoded and the streamed form of one file get
    // separate entries.
    const std::uint64_t h = hashBytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(),
                                      0x510e527fade682d1ull + std::uint64_t(how));
    return DataDir::file(fmt::format("soundcache/{:016x}.pwsound", h), DataKind::Cache);
}

std::string SoundCache::serialize(const SoundClip& clip, SoundClip::Load how, const CacheSource& source) {
    std::string s(kHeaderSize, '\0');
    put(s, clip.length);
    put(s, std::int32_t(clip.sourceFrequency));
    put(s, std::int32_t(clip.sourceChannels));
    put(s, std::uint32_t(clip.caption.size()));
    s += clip.caption;
    pad(s);
    put(s, std::uint32_t(clip.samples.size()));
    s.append(reinterpret_cast<const char*>(clip.samples.data()), clip.samples.size() * sizeof(std::int16_t));
    pad(s);
    // Last, because the header records the size and checksum of the payload, which must be
    // complete by now.
    CacheEntryHeader::write(s, kMagic, kFormatVersion, std::uint32_t(how), source);
    return s;
}

void SoundCache::reseal(std::string& entry) { CacheEntryHeader::seal(entry); }

// Parses in the order serialize wrote, with `p` and `left` moving together. Any refusal returns
// null with `reason` set and leaves `source` untouched.
std::shared_ptr<SoundClip> SoundCache::read(const std::uint8_t* entry, std::size_t size, const std::filesystem::path& file,
                                            SoundClip::Load how, std::string& reason, CacheSource* source) {
    auto refuse = [&](std::string why) -> std::shared_ptr<SoundClip> {
        reason = std::move(why);
        return nullptr;
    };
    CacheEntryHeader h;
    std::string why;
    if (!CacheEntryHeader::check(entry, size, kMagic, kFormatVersion, h, why)) return refuse(std::move(why));
    if (h.tag != std::uint32_t(how)) return refuse("made for another way of loading");

    const std::uint8_t* p = entry + kHeaderSize;
    std::size_t left = size - kHeaderSize;
    auto take = [&](void* out, std::size_t n) {
        // Compared with the bytes left, not by advancing `p` first, so a huge count cannot
        // overflow the pointer.
        if (n > left) return false;
        if (n) std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    };
    auto skipPad = [&](std::size_t n) {
        // The outer modulo turns a pad of 4 into 0. The cap at `left` keeps the subtraction from
        // wrapping when the entry ends inside the padding.
        const std::size_t k = std::min((4 - n % 4) % 4, left);
        p += k;
        left -= k;
    };
    auto clip = std::make_shared<SoundClip>();
    std::int32_t rate = 0, channels = 0;
    std::uint32_t captionBytes = 0, samples = 0;
    if (!take(&clip->length, 4) || !take(&rate, 4) || !take(&channels, 4) || !take(&captionBytes, 4))
        return refuse("truncated");
    const bool streamed = how == SoundClip::Load::Stream;
    const double maxSeconds = streamed ? SoundClip::kMaxStreamedSeconds : SoundClip::kMaxDecodedSeconds;
    // isfinite has to be tested separately: a NaN length would pass both range comparisons.
    if (!std::isfinite(clip->length) || clip->length < 0 || clip->length > maxSeconds || rate <= 0 || rate > 768000 ||
        channels <= 0 || channels > 255)
        return refuse("a length or format out of range");
    if (captionBytes > kMaxCaptionBytes || captionBytes > left) return refuse("a caption that does not fit");
    clip->caption.assign(reinterpret_cast<const char*>(p), captionBytes);
    p += captionBytes;
    left -= captionBytes;
    skipPad(captionBytes);
    if (!take(&samples, 4)) return refuse("truncated");
    // Widened before doubling so the byte count cannot wrap in 32 bits. An odd count would leave
    // half a stereo frame, and a streamed clip carries no samples at all.
    if (samples > kMaxSamples || samples % SoundClip::kChannels != 0 || std::size_t(samples) * 2 > left ||
        (streamed && samples != 0))
        return refuse("a sample count that does not fit");
    clip->samples.resize(samples);
    take(clip->samples.data(), std::size_t(samples) * 2);
    skipPad(std::size_t(samples) * 2);
    if (left != 0) return refuse("bytes after the clip");
    // The samples run as long as the file says, to the frame (the resampling rounds).
    if (!streamed && std::abs(double(clip->frames()) / SoundClip::kFrequency - double(clip->length)) > 2.0 / rate + 1e-3)
        return refuse("samples that do not match the length");
    clip->streamed = streamed;
    clip->sourceFrequency = rate;
    clip->sourceChannels = channels;
    // The names come from the caller's path; the entry does not store them.
    clip->file = file.string();
    clip->name = file.stem().string();
    if (source) *source = h.source();
    return clip;
}

namespace {

// A failed write costs later loads a decode but does not fail this one. The warning appears once
// per process, however many sounds are affected.
bool writeEntry(const std::filesystem::path& entryPath, const SoundClip& clip, SoundClip::Load how,
                const CacheSource& source) {
    std::string werr;
    const std::string entry = SoundCache::serialize(clip, how, source);
    if (cacheHasRoom(entryPath.parent_path(), entry.size(), werr) && writeFileAtomic(entryPath, entry, &werr))
        return true;
    static std::atomic<bool> logged{false};
    // exchange returns the previous value, so of several threads failing together just one logs.
    if (!logged.exchange(true))
        log::warn("audio", "sound cache: cannot write {}: {}; sounds are decoded on every load", entryPath.string(), werr);
    return false;
}

}  // namespace

std::shared_ptr<SoundClip> loadSoundCached(const std::filesystem::path& path, std::string& error, SoundClip::Load how,
                                           CacheOutcome* outcome) {
    // Set up front so that each return below which does not name another outcome reports Uncached.
    if (outcome) *outcome = CacheOutcome::Uncached;
    error.clear();
    const std::filesystem::path entryPath = SoundCache::pathFor(path, how);
    SourceBytes file;
    bool haveFile = false, refused = false;
    std::string why;
    if (!entryPath.empty()) {
        FileHandle entry(entryPath);
        FileStamp entryStamp;
        // An entry that cannot be opened is an ordinary miss and logs nothing. The stamp is taken
        // from the open descriptor, so the size belongs to the file being read.
        if (entry.fd >= 0 && FileStamp::ofFd(entry.fd, entryStamp)) {
            std::shared_ptr<SoundClip> clip;
            CacheSource source;
            // An entry holds at most a clip's samples and a caption.
            if (entryStamp.size > SoundCache::kHeaderSize + 64 + kMaxCaptionBytes + kMaxSamples * 2) {
                why = "too large";
            } else {
                // At least one byte, so data() is a real pointer even for an empty entry, which
                // read then refuses.
                std::vector<std::uint8_t> bytes(std::max<std::size_t>(std::size_t(entryStamp.size), 1));
                if (!readExactly(entry.fd, bytes.data(), std::size_t(entryStamp.size))) why = "cannot be read whole";
                else clip = SoundCache::read(bytes.data(), std::size_t(entryStamp.size), path, how, why, &source);
            }
            if (clip) {
                FileStamp now;
                if (FileStamp::ofPath(path, now) && source.trusts(now)) {
                    if (outcome) *outcome = CacheOutcome::Hit;
                    return clip;
                }
                haveFile = readSourceFile(path, ogg::kMaxFileBytes, SoundCache::kFormatVersion, file, why);
                if (haveFile && file.source.key == source.key && file.size == source.stamp.size) {
                    // The bytes are the same but the stamp is not, so the entry is written again
                    // under the new identity and the next load can skip this comparison.
                    if (file.stable && file.source.trusts(file.source.stamp)) writeEntry(entryPath, *clip, how, file.source);
                    if (outcome) *outcome = CacheOutcome::Checked;
                    return clip;
                }
            } else {
                refused = true;
                log::warn("audio", "sound cache {} for {}: {}; rewritten from the sound file", entryPath.string(),
                          path.string(), why);
            }
        }
    }
    // Bytes already read for the comparison above are reused for the decode.
    if (!haveFile && !readSourceFile(path, ogg::kMaxFileBytes, SoundCache::kFormatVersion, file, why))
        return SoundClip::fromFile(path, error, how);  // its own words for a file it cannot read
    auto clip = SoundClip::fromMemory(file.bytes.get(), file.size, error, how);
    if (!clip) {
        error = path.string() + ": " + error;
        return nullptr;
    }
    clip->file = path.string();
    clip->name = path.stem().string();
    // A file that was not stable while being read gets no entry, since its bytes could be filed
    // under the wrong identity.
    if (entryPath.empty() || !file.stable) return clip;
    if (writeEntry(entryPath, *clip, how, file.source) && outcome)
        *outcome = refused ? CacheOutcome::Rewritten : CacheOutcome::Written;
    return clip;
}

}  // namespace pw
