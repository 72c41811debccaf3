// Ogg Vorbis sound files, read as the game reads them: decoded whole (an effect) and checked for
// streaming (a music track). The pages' checksums are made to match the mutated bytes first, so
// inputs get past the page check to the Vorbis decoder itself.
#include <cstdlib>
#include <vector>

#include "fuzz_targets.h"

#include "platform/audio/ogg_reader.h"
#include "platform/audio/sound_clip.h"

namespace pw::fuzz::ogg {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    pw::ogg::fixPageCrcs(bytes.data(), bytes.size());
    std::string error;
    for (auto how : {SoundClip::Load::Decode, SoundClip::Load::Stream}) {
        auto clip = SoundClip::fromOgg(bytes.data(), bytes.size(), error, how);
        // What was read is what the game would play: the length fits the samples decoded.
        if (clip && how == SoundClip::Load::Decode && clip->frames() > std::size_t(clip->length * SoundClip::kFrequency) + 2)
            std::abort();
    }
    return 0;
}

}  // namespace pw::fuzz::ogg
