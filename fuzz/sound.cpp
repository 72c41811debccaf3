// WAV sound clips, decoded and converted to the engine's sample format.
#include "fuzz_targets.h"

#include "platform/audio/sound_clip.h"

namespace pw::fuzz::sound {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::string error;
    SoundClip::fromWav(data, size, error);
    return 0;
}

std::vector<std::string> generatedSeeds() {
    // A PCM WAV file: rate, channels, bits per sample and frames of silence.
    auto wav = [](unsigned rate, unsigned channels, unsigned bits, unsigned frames) {
        auto le = [](std::string& s, unsigned v, int bytes) {
            for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xff);
        };
        const unsigned block = channels * bits / 8;
        std::string s = "RIFF";
        le(s, 36 + frames * block, 4);
        s += "WAVEfmt ";
        le(s, 16, 4);
        le(s, 1, 2);
        le(s, channels, 2);
        le(s, rate, 4);
        le(s, rate * block, 4);
        le(s, block, 2);
        le(s, bits, 2);
        s += "data";
        le(s, frames * block, 4);
        return s + std::string(frames * block, '\0');
    };
    return {wav(22050, 1, 16, 200), wav(44100, 2, 16, 100), wav(8000, 1, 8, 300)};
}

}  // namespace pw::fuzz::sound
