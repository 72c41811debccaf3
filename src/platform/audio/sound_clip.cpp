#include "platform/audio/sound_clip.h"

#include <SDL.h>

#include <cstring>

namespace pw {

namespace {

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
    if (frameBytes <= 0 || wav.freq <= 0) {
        SDL_FreeWAV(buf);
        error = "WAV file has no usable sample format";
        return nullptr;
    }
    clip->length = float(double(len / Uint32(frameBytes)) / wav.freq);

    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, SoundClip::kChannels,
                                  SoundClip::kFrequency);
    if (built < 0) {
        SDL_FreeWAV(buf);
        error = std::string("cannot convert the WAV's sample format: ") + SDL_GetError();
        return nullptr;
    }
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
    clip->samples.resize(std::size_t(outBytes) / sizeof(std::int16_t) / SoundClip::kChannels * SoundClip::kChannels);
    if (!clip->samples.empty()) std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(std::int16_t));
    return clip;
}

}  // namespace

std::shared_ptr<SoundClip> SoundClip::fromWav(const void* data, std::size_t size, std::string& error) {
    return decode(SDL_RWFromConstMem(data, int(size)), error);
}

std::shared_ptr<SoundClip> SoundClip::fromFile(const std::filesystem::path& path, std::string& error) {
    auto clip = decode(SDL_RWFromFile(path.c_str(), "rb"), error);
    if (!clip) {
        error = path.string() + ": " + error;
        return nullptr;
    }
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
    for (std::size_t i = 0; i < mono.size(); ++i) clip->samples[2 * i] = clip->samples[2 * i + 1] = mono[i];
    clip->length = float(double(mono.size()) / kFrequency);
    return clip;
}

std::shared_ptr<SoundClip> AssetTraits<SoundClip>::load(const std::filesystem::path& path, std::string& error) {
    return SoundClip::fromFile(path, error);
}

}  // namespace pw
