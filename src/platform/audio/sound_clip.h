// SoundClip: a WAV file from content/sounds/, decoded once into the engine's sample format
// (16-bit signed, native byte order, stereo, 44100 Hz) so every back end plays the same data.
// The length comes from the file's own data. A file that does not decode is a load error that
// names the file and SDL's reason.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"

namespace pw {

class SoundClip {
public:
    static constexpr int kFrequency = 44100;
    static constexpr int kChannels = 2;

    std::string name;
    std::string file;
    std::vector<std::int16_t> samples;  // interleaved stereo frames
    float length = 0;                   // seconds
    // The file's own format, for reports.
    int sourceFrequency = 0;
    int sourceChannels = 0;

    std::size_t frames() const { return samples.size() / kChannels; }

    // Decodes WAV data; nothing (and `error` set) when it does not decode.
    static std::shared_ptr<SoundClip> fromWav(const void* data, std::size_t size, std::string& error);
    static std::shared_ptr<SoundClip> fromFile(const std::filesystem::path& path, std::string& error);
    // A clip made in code (tests, generated sounds): mono samples at kFrequency.
    static std::shared_ptr<SoundClip> fromMono(const std::vector<std::int16_t>& mono, std::string name);
};

template <>
struct AssetTraits<SoundClip> {
    static constexpr const char* folder = "sounds";
    static constexpr const char* extension = ".wav";
    static std::shared_ptr<SoundClip> load(const std::filesystem::path& path, std::string& error);
};

}  // namespace pw
