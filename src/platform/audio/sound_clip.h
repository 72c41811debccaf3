// SoundClip: a sound file from content/sounds/ (an effect) or content/music/ (a music track).
//
// Effects are decoded once into the engine's sample format (16-bit signed, native byte order,
// stereo, 44100 Hz) so every back end plays the same data. Music is streamed: only its format,
// length and comments are read here, and the sound device plays it from the file. Either way
// the length comes from the file's own data, so a headless run times it as a device would.
//
// Files are Ogg Vorbis (the game's own) or WAV. A file that does not decode (not a sound file,
// truncated, damaged, over the size limit) is a load error that names the file and the reason.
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
    // Decoded effects last at most this long (their samples are held in memory; longer sounds
    // are music, which streams).
    static constexpr double kMaxDecodedSeconds = 60;
    // Streamed music at most this long.
    static constexpr double kMaxStreamedSeconds = 30 * 60;

    std::string name;
    std::string file;
    std::vector<std::int16_t> samples;  // interleaved stereo frames; empty when streamed
    float length = 0;                   // seconds
    // Played from `file` by the device, never decoded whole (music).
    bool streamed = false;
    // What the sound means, for players who cannot hear it ("A wolf howls"): the Ogg file's
    // CAPTION comment. Empty for sounds that need no caption.
    std::string caption;
    // The file's own format, for reports.
    int sourceFrequency = 0;
    int sourceChannels = 0;

    std::size_t frames() const { return samples.size() / kChannels; }

    enum class Load { Decode, Stream };
    // Decodes sound file bytes (Ogg Vorbis or WAV, told apart by their first bytes); nothing
    // (and `error` set) when they do not decode. Streaming reads only the format and length.
    static std::shared_ptr<SoundClip> fromMemory(const void* data, std::size_t size, std::string& error,
                                                 Load how = Load::Decode);
    static std::shared_ptr<SoundClip> fromOgg(const void* data, std::size_t size, std::string& error,
                                              Load how = Load::Decode);
    static std::shared_ptr<SoundClip> fromWav(const void* data, std::size_t size, std::string& error);
    // Errors name the file.
    static std::shared_ptr<SoundClip> fromFile(const std::filesystem::path& path, std::string& error,
                                               Load how = Load::Decode);
    // A clip made in code (tests, generated sounds): mono samples at kFrequency.
    static std::shared_ptr<SoundClip> fromMono(const std::vector<std::int16_t>& mono, std::string name);
};

// A clip's name is looked up among the effects first, then among the music tracks (which load
// streamed): content names both by their bare names ("bark", "village").
template <>
struct AssetTraits<SoundClip> {
    static constexpr const char* folder = "sounds";
    static constexpr const char* musicFolder = "music";
    static constexpr const char* extension = ".ogg";
    static std::filesystem::path locate(const std::filesystem::path& contentDir, const std::string& name);
    static std::shared_ptr<SoundClip> load(const std::filesystem::path& path, std::string& error);
};

}  // namespace pw
