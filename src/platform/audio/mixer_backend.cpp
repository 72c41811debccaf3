/*
 * Plays clips on an SDL_mixer device. start sends streamed clips to startMusic and the others
 * through chunkFor, which builds or reuses a chunk in the device's own format, and then onto a
 * free channel. m_owner and m_musicVoice record the voice id last given to each channel and to the
 * stream; stop compares against them, so a late call for an old voice cannot cut off a newer one.
 * Chunks stay cached until the destructor, because the mixer reads their samples in place.
 */
#include "platform/audio/mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/sound_clip.h"

namespace pw {

std::unique_ptr<MixerBackend> MixerBackend::open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no audio driver: ") + SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(SoundClip::kFrequency, AUDIO_S16SYS, SoundClip::kChannels, 1024) != 0) {
        why = std::string("no audio device: ") + Mix_GetError();
        // No object exists yet whose destructor would undo the init above.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Music streams from Ogg files; effects are decoded by the engine and need no decoder here.
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        SDL_Log("sdl2_mixer: no Ogg music decoder (%s); music stays silent", Mix_GetError());
    std::unique_ptr<MixerBackend> b(new MixerBackend());
    // The device may have opened with other settings than those asked for; chunkFor converts to
    // the ones read here.
    Mix_QuerySpec(&b->m_frequency, &b->m_format, &b->m_channels);
    // An owner of 0 means no voice, as the service's ids start at 1.
    b->m_owner.assign(std::size_t(Mix_AllocateChannels(32)), 0);
    return b;
}

MixerBackend::~MixerBackend() {
    // Playback halts before any samples are freed, and chunks are freed before the device closes.
    haltMusic();
    Mix_HaltChannel(-1);
    for (auto& c : m_chunks) Mix_FreeChunk(c->chunk);
    m_chunks.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerBackend::haltMusic() {
    if (!m_music) return;
    Mix_HaltMusic();
    Mix_FreeMusic(m_music);
    m_music = nullptr;
    m_musicVoice = 0;
}

int MixerBackend::startMusic(const std::shared_ptr<SoundClip>& clip, float volume, bool loop, int voiceId) {
    haltMusic();
    if (clip->file.empty()) return -1;
    m_music = Mix_LoadMUS(clip->file.c_str());
    if (!m_music) {
        SDL_Log("sdl2_mixer: cannot stream %s: %s", clip->file.c_str(), Mix_GetError());
        return -1;
    }
    setVolume(kMusicChannel, volume);
    // The music call counts plays, so 1 is once; Mix_PlayChannel counts extra repeats, so there
    // once is 0.
    if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0) {
        Mix_FreeMusic(m_music);
        m_music = nullptr;
        return -1;
    }
    m_musicVoice = voiceId;
    return kMusicChannel;
}

Mix_Chunk* MixerBackend::chunkFor(const std::shared_ptr<SoundClip>& clip, float pitch) {
    // Pitches that round to the same hundredth share a chunk: 1.004 and 1 both give 100. The floor
    // of 1 keeps the step below above zero.
    const int key = std::max(1, int(std::lround(pitch * 100)));
    for (auto& c : m_chunks)
        if (c->clip == clip && c->pitchKey == key) return c->chunk;

    // Pitch: resample the clip (linear) so it plays `pitch` times as fast.
    const std::vector<std::int16_t>* src = &clip->samples;
    std::vector<std::int16_t> resampled;
    if (key != 100) {
        const double step = key / 100.0;
        const std::size_t inFrames = clip->frames();
        // At key 150 the step is 1.5, so 48000 frames become 32000, and output frame 3 reads
        // position 4.5, an even blend of input frames 4 and 5.
        const std::size_t outFrames = std::size_t(double(inFrames) / step);
        resampled.resize(outFrames * 2);
        for (std::size_t f = 0; f < outFrames; ++f) {
            double pos = double(f) * step;
            std::size_t i0 = std::min(inFrames - 1, std::size_t(pos));
            // Slow pitches read past the last frame: 4 frames at key 50 make 8, and the last sits
            // at 3.5, where both indices stay at 3 and the final sample is held.
            std::size_t i1 = std::min(inFrames - 1, i0 + 1);
            double w = pos - double(i0);
            for (int ch = 0; ch < 2; ++ch)
                resampled[f * 2 + std::size_t(ch)] = std::int16_t(
                    std::lround(clip->samples[i0 * 2 + std::size_t(ch)] * (1 - w) + clip->samples[i1 * 2 + std::size_t(ch)] * w));
        }
        src = &resampled;
    }
    auto c = std::make_unique<Chunk>();
    c->clip = clip;
    c->pitchKey = key;
    const std::size_t bytes = src->size() * sizeof(std::int16_t);
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, SoundClip::kChannels, SoundClip::kFrequency, m_format,
                                  std::uint8_t(m_channels), m_frequency);
    if (built < 0) return nullptr;
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len_mult
    // times the source.
    c->data.resize(std::max<std::size_t>(4, bytes * std::size_t(std::max(1, cvt.len_mult)) + 16));
    if (bytes) std::memcpy(c->data.data(), src->data(), bytes);
    std::size_t outBytes = bytes;
    // 1 means a conversion is needed; 0 means the formats already match and the copied bytes serve
    // as they are.
    if (built == 1) {
        cvt.buf = c->data.data();
        cvt.len = int(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
        outBytes = std::size_t(cvt.len_cvt);
    }
    // The mixer keeps this pointer instead of copying, so c->data must not be resized or freed
    // while the chunk exists.
    c->chunk = Mix_QuickLoad_RAW(c->data.data(), Uint32(std::max<std::size_t>(outBytes, 4)));
    if (!c->chunk) return nullptr;
    Mix_Chunk* out = c->chunk;
    m_chunks.push_back(std::move(c));
    return out;
}

int MixerBackend::start(const std::shared_ptr<SoundClip>& clip, float volume, float pitch, bool loop, int voiceId) {
    if (clip->streamed) return startMusic(clip, volume, loop, voiceId);
    Mix_Chunk* chunk = chunkFor(clip, pitch);
    if (!chunk) return -1;
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0) {
        // Every channel busy: add more.
        int now = Mix_AllocateChannels(-1);
        // Doubles the channels, 32 to 64 the first time, and gives the new ones owner 0.
        m_owner.resize(std::size_t(Mix_AllocateChannels(now * 2)), 0);
        ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0) return -1;
    }
    if (std::size_t(ch) >= m_owner.size()) m_owner.resize(std::size_t(ch) + 1, 0);
    m_owner[std::size_t(ch)] = voiceId;
    setVolume(ch, volume);
    return ch;
}

// Maps 0..1 to the mixer's integer steps, so 0.5 becomes 64 of 128. Negative channels must be
// dropped: SDL_mixer takes -1 as all channels, and one silent voice would set the volume of every
// other.
void MixerBackend::setVolume(int channel, float volume) {
    if (channel == kMusicChannel) Mix_VolumeMusic(int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    else if (channel >= 0) Mix_Volume(channel, int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

float MixerBackend::volume(int channel) const {
    // A volume of -1 asks for the current level without changing it.
    if (channel == kMusicChannel) return float(Mix_VolumeMusic(-1)) / MIX_MAX_VOLUME;
    return channel >= 0 ? float(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME : 0.0f;
}

void MixerBackend::stop(int channel, int voiceId) {
    if (channel == kMusicChannel) {
        if (m_musicVoice == voiceId) haltMusic();
        return;
    }
    // The sign test also keeps -1 from Mix_HaltChannel, where it would halt every channel.
    if (channel < 0 || std::size_t(channel) >= m_owner.size() || m_owner[std::size_t(channel)] != voiceId) return;
    m_owner[std::size_t(channel)] = 0;
    Mix_HaltChannel(channel);
}

void MixerBackend::pause(bool paused) {
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

bool MixerBackend::channelPlaying(int channel) const {
    if (channel == kMusicChannel) return m_music && Mix_PlayingMusic() != 0;
    return channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace pw
