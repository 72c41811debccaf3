// WAV sound clips, decoded and converted to the engine's sample format.
#include "fuzz_targets.h"

#include "platform/audio/sound_clip.h"

namespace pw::fuzz::sound {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::string error;
    SoundClip::fromWav(data, size, error);
    return 0;
}

}  // namespace pw::fuzz::sound
