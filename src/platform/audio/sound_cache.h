// The sound cache: each sound file's loaded form (decoded samples of an effect; format, length
// and caption of a streamed track) kept in the data directory, so that later loads skip the
// Vorbis decode. The sound file stays the source of truth: an entry is named by the file's path
// and the way it was loaded, and is trusted by the file's identity as the model cache's entries
// are (file_identity.h); a file whose identity changed is read and its bytes compared.
//
// Entry layout (native byte order):
//   header   magic "PWSOUNDC", format version, load way, content key, the file's identity, when
//            its bytes were read, payload size, payload checksum
//   payload  length (s), source rate and channels, caption, then the interleaved stereo samples
// Every count is checked against the bytes left and the clip limits of sound_clip.h before
// anything is allocated; a damaged entry is refused with the reason and rewritten from the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/sound_clip.h"
#include "platform/storage/file_identity.h"

namespace pw {

class SoundCache {
public:
    static constexpr std::uint32_t kFormatVersion = 1;
    static constexpr std::size_t kHeaderSize = 96;

    // "soundcache/<16 hex digits>.pwsound" in the data directory.
    static std::filesystem::path pathFor(const std::filesystem::path& soundFile, SoundClip::Load how);
    static std::string serialize(const SoundClip& clip, SoundClip::Load how, const CacheSource& source);
    // The clip an entry holds (named for `file`), when it is sound and made for `how`; nothing,
    // with `reason` set, otherwise.
    static std::shared_ptr<SoundClip> read(const std::uint8_t* entry, std::size_t size, const std::filesystem::path& file,
                                           SoundClip::Load how, std::string& reason, CacheSource* source = nullptr);
    // Rewrites the payload size and checksum to match the payload (tests and tools).
    static void reseal(std::string& entry);
};

// SoundClip::fromFile through the cache: the same clip and the same errors.
std::shared_ptr<SoundClip> loadSoundCached(const std::filesystem::path& path, std::string& error, SoundClip::Load how,
                                           CacheOutcome* outcome = nullptr);

}  // namespace pw
