/*
 * Turns the bytes of a sound file into a SoundClip. fromMemory picks the decoder by the leading
 * bytes: WAV data passes a chunk walk and is converted by SDL, Ogg data goes through ogg::read and
 * a linear resampler here. Both end as interleaved 16-bit stereo at kFrequency, except a streamed
 * Ogg, which keeps its format, length and caption but no samples. Assets enter through
 * AssetTraits, which chooses the load way by folder and goes through the sound cache; that in turn
 * calls fromMemory or fromFile on a miss.
 */
#include "platform/audio/sound_clip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/audio/ogg_reader.h"
#include "platform/audio/sound_cache.h"

namespace pw {

namespace {

// Sound files are clips and music tracks: anything larger is refused before it is decoded.
constexpr std::size_t kMaxWavBytes = ogg::kMaxFileBytes;
// And no decoded clip plays longer than this, which bounds the converted samples whatever the
// format.
constexpr double kMaxClipSeconds = SoundClip::kMaxDecodedSeconds;

// Built from single bytes, so host byte order and alignment do not matter: 44 AC 00 00 gives
// 0xAC44, or 44100. The casts come before the shifts because a byte shifted by 24 could overflow a
// signed int.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Walks the RIFF chunks of a WAV held in memory: every chunk must fit in what is left of the
// file, so no size written in a header can make the decoder allocate more than the file holds.
bool checkChunks(const unsigned char* d, std::size_t n, std::string& error) {
    // This bound also lets fromWav narrow the size to int without loss.
    if (n > kMaxWavBytes) {
        error = "WAV file of " + std::to_string(n) + " bytes is larger than " + std::to_string(kMaxWavBytes);
        return false;
    }
    // The length test comes first, so the comparisons do not read past a short buffer.
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        error = "not a WAV file SDL can decode: no RIFF/WAVE header";
        return false;
    }
    std::size_t at = 12;
    bool data = false;
    // Guarantees a whole chunk header at `at`, which keeps n - at - 8 below from wrapping. Fewer
    // than 8 trailing bytes are ignored.
    while (at + 8 <= n) {
        const std::uint32_t size = le32(d + at + 4);
        if (size > n - at - 8) {
            error = "not a WAV file SDL can decode: chunk \"" + std::string(reinterpret_cast<const char*>(d + at), 4) + "\" claims " +
                    std::to_string(size) + " bytes, the file has " + std::to_string(n - at - 8) + " left";
            return false;
        }
        if (std::memcmp(d + at, "data", 4) == 0) data = true;
        // Chunks are padded to an even size: one of 5 bytes advances by 8 + 5 + 1 = 14. The pad
        // byte may be absent at the end of the file; `at` then passes n and the loop stops.
        at += 8 + std::size_t(size) + (size & 1u);
    }
    if (!data) {
        error = "not a WAV file SDL can decode: no data chunk";
        return false;
    }
    return true;
}

// Takes ownership of `rw`: the 1 passed to SDL_LoadWAV_RW makes SDL close it, on failure too. From
// there `buf` belongs to this function, and each return before the copy into `work` has to free
// it.
std::shared_ptr<SoundClip> decode(SDL_RWops* rw, std::string& error) {
    if (!rw) {
        error = std::string("cannot open: ") + SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec wav{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len)) {
        error = std::string("not a WAV file SDL can decode: ") + SDL_GetError();
        return nullptr;
    }
    auto clip = std::make_shared<SoundClip>();
    clip->sourceFrequency = wav.freq;
    clip->sourceChannels = wav.channels;
    const int frameBytes = int(SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels;
    // Both values are divisors in the length calculation below.
    if (frameBytes <= 0 || wav.freq <= 0) {
        SDL_FreeWAV(buf);
        error = "WAV file has no usable sample format";
        return nullptr;
    }
    // The integer division drops a partial last frame. 176400 bytes of 16-bit stereo are 44100
    // frames, which at 44100 Hz last 1 s.
    clip->length = float(double(len / Uint32(frameBytes)) / wav.freq);
    // Tested before the conversion buffer is allocated, as a low source rate can make a small file
    // grow greatly at kFrequency.
    if (clip->length > kMaxClipSeconds) {
        SDL_FreeWAV(buf);
        error = "WAV clip of " + std::to_string(int(clip->length)) + " s is longer than " +
                std::to_string(int(kMaxClipSeconds)) + " s";
        return nullptr;
    }

    SDL_AudioCVT cvt;
    // 1 means a conversion is needed, 0 that the data already has the target format, and a
    // negative value an error.
    int built = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, SoundClip::kChannels,
                                  SoundClip::kFrequency);
    if (built < 0) {
        SDL_FreeWAV(buf);
        error = std::string("cannot convert the WAV's sample format: ") + SDL_GetError();
        return nullptr;
    }
    // SDL converts in place, so the buffer must hold the largest intermediate result, len *
    // len_mult bytes. The extra 16 keep it non-empty for a WAV without audio data.
    std::vector<Uint8> work(std::size_t(len) * std::size_t(cvt.len_mult) + 16);
    if (len) std::memcpy(work.data(), buf, len);
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = int(len);
    if (built == 1 && SDL_ConvertAudio(&cvt) != 0) {
        error = std::string("cannot convert the WAV's samples: ") + SDL_GetError();
        return nullptr;
    }
    const int outBytes = built == 1 ? cvt.len_cvt : int(len);
    // Rounds down to whole stereo frames: 10 bytes are 5 samples, of which 4 are kept.
    clip->samples.resize(std::size_t(outBytes) / sizeof(std::int16_t) / SoundClip::kChannels * SoundClip::kChannels);
    if (!clip->samples.empty()) std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(std::int16_t));
    return clip;
}

}  // namespace

// The chunk check has to come first, since it bounds what SDL will allocate from the sizes in the
// headers.
std::shared_ptr<SoundClip> SoundClip::fromWav(const void* data, std::size_t size, std::string& error) {
    if (!checkChunks(static_cast<const unsigned char*>(data), size, error)) return nullptr;
    return decode(SDL_RWFromConstMem(data, int(size)), error);
}

std::shared_ptr<SoundClip> SoundClip::fromOgg(const void* data, std::size_t size, std::string& error, Load how) {
    const double maxSeconds = how == Load::Stream ? kMaxStreamedSeconds : kMaxDecodedSeconds;
    ogg::StreamInfo info;
    std::vector<float> pcm;
    // A null pcm pointer makes ogg::read stop at format, length and comments, so streaming costs
    // no decode.
    if (!ogg::read(static_cast<const std::uint8_t*>(data), size, maxSeconds, info, how == Load::Decode ? &pcm : nullptr,
                   error))
        return nullptr;
    const double seconds = double(info.frames) / info.rate;
    auto clip = std::make_shared<SoundClip>();
    clip->sourceFrequency = info.rate;
    clip->sourceChannels = info.channels;
    clip->caption = info.caption;
    clip->length = float(seconds);
    clip->streamed = how == Load::Stream;
    if (how == Load::Stream) return clip;

    // At the engine's rate (linear resampling; the game's files need none).
    const std::size_t inFrames = pcm.size() / 2;
    // 1000 frames at 22050 Hz become 2000. An empty stream gives 0, so the loop below does not run
    // and inFrames - 1 cannot wrap there.
    const std::size_t outFrames =
        info.rate == kFrequency ? inFrames : std::size_t(std::llround(double(inFrames) * kFrequency / info.rate));
    const double step = double(info.rate) / kFrequency;
    // Decoded Vorbis can overshoot ±1, which would not fit 16 bits without the clamp. Full scale
    // maps to ±32767.
    auto sample = [](float v) { return std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); };
    clip->samples.resize(outFrames * 2);
    for (std::size_t f = 0; f < outFrames; ++f) {
        // Computed from `f` each time instead of summed, so rounding errors do not build up. At
        // 22050 Hz the step is 0.5: output frame 3 falls at 1.5, halfway between input frames 1
        // and 2.
        const double pos = double(f) * step;
        // Near the end both indices stay on the last input frame, which is held rather than read
        // past.
        const std::size_t i0 = std::min(inFrames - 1, std::size_t(pos));
        const std::size_t i1 = std::min(inFrames - 1, i0 + 1);
        const float w = float(pos - double(i0));
        for (std::size_t side = 0; side < 2; ++side)
            clip->samples[f * 2 + side] = sample(pcm[i0 * 2 + side] * (1 - w) + pcm[i1 * 2 + side] * w);
    }
    return clip;
}

// The file extension plays no part: RIFF data in a file named .ogg still decodes as an effect.
// Errors carry no path here; fromFile and loadSoundCached put it in front.
std::shared_ptr<SoundClip> SoundClip::fromMemory(const void* data, std::size_t size, std::string& error, Load how) {
    const auto* d = static_cast<const unsigned char*>(data);
    if (size >= 4 && std::memcmp(d, "OggS", 4) == 0) return fromOgg(data, size, error, how);
    if (size >= 4 && std::memcmp(d, "RIFF", 4) == 0) {
        if (how == Load::Stream) {
            error = "music must be an Ogg Vorbis file, not WAV";
            return nullptr;
        }
        return fromWav(data, size, error);
    }
    error = "not an Ogg Vorbis or WAV file";
    return nullptr;
}

std::shared_ptr<SoundClip> SoundClip::fromFile(const std::filesystem::path& path, std::string& error, Load how) {
    // Read whole (bounded) so the sizes written inside can be checked against what the file
    // really holds. A streamed file is read to check it, then played from the file.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    std::vector<unsigned char> data;
    // Must precede any use of `bytes`, which holds the largest possible value after a failure.
    if (ec) {
        error = path.string() + ": cannot open: " + ec.message();
        return nullptr;
    }
    if (bytes > kMaxWavBytes) {
        error = path.string() + ": sound file of " + std::to_string(bytes) + " bytes is larger than " +
                std::to_string(kMaxWavBytes);
        return nullptr;
    }
    data.resize(std::size_t(bytes));
    std::ifstream in(path, std::ios::binary);
    // Asks for exactly the size measured above, so a file that has shrunk since then fails here
    // instead of being decoded with a zero-filled tail.
    if (!in || !in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) {
        error = path.string() + ": cannot read";
        return nullptr;
    }
    auto clip = fromMemory(data.data(), data.size(), error, how);
    if (!clip) {
        error = path.string() + ": " + error;
        return nullptr;
    }
    // fromMemory cannot know these, and a streamed clip needs `file` to be played at all.
    clip->file = path.string();
    clip->name = path.stem().string();
    return clip;
}

std::shared_ptr<SoundClip> SoundClip::fromMono(const std::vector<std::int16_t>& mono, std::string name) {
    auto clip = std::make_shared<SoundClip>();
    clip->name = std::move(name);
    clip->sourceFrequency = kFrequency;
    clip->sourceChannels = 1;
    clip->samples.resize(mono.size() * 2);
    // Both sides get the same sample, so n mono samples make n frames; 22050 of them last 0.5 s.
    for (std::size_t i = 0; i < mono.size(); ++i) clip->samples[2 * i] = clip->samples[2 * i + 1] = mono[i];
    clip->length = float(double(mono.size()) / kFrequency);
    return clip;
}

// When neither file exists the effect path is returned, so the load error names the sounds folder.
// The error_code overloads keep exists from throwing, and a failed query counts as absent.
std::filesystem::path AssetTraits<SoundClip>::locate(const std::filesystem::path& contentDir, const std::string& name) {
    std::filesystem::path effect = contentDir / folder / (name + extension);
    std::filesystem::path music = contentDir / musicFolder / (name + extension);
    std::error_code ec;
    return !std::filesystem::exists(effect, ec) && std::filesystem::exists(music, ec) ? music : effect;
}

std::shared_ptr<SoundClip> AssetTraits<SoundClip>::load(const std::filesystem::path& path, std::string& error) {
    // The immediate parent folder decides, which matches the paths locate builds for plain names:
    // music/village.ogg streams, sounds/bark.ogg is decoded.
    const bool music = path.parent_path().filename() == musicFolder;
    return loadSoundCached(path, error, music ? SoundClip::Load::Stream : SoundClip::Load::Decode);
}

}  // namespace pw
