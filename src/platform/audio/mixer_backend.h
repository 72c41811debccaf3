// The SDL2_mixer back end: one mixer channel per voice, chunks made from the decoded clips (and
// resampled once per pitch, since the mixer has no pitch control of its own); streamed clips
// (music) play from their files through the mixer's music stream, at their own rate.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace pw {

class MixerBackend : public AudioBackend {
public:
    // Opens the audio device; nothing (with the reason) when there is none.
    static std::unique_ptr<MixerBackend> open(std::string& why);
    ~MixerBackend() override;

    const char* name() const override { return "sdl2_mixer"; }
    int start(const std::shared_ptr<SoundClip>& clip, float volume, float pitch, bool loop, int voiceId) override;
    void setVolume(int channel, float volume) override;
    float volume(int channel) const override;
    void stop(int channel, int voiceId) override;
    void pause(bool paused) override;

    int frequency() const { return m_frequency; }
    int channels() const { return m_channels; }
    bool channelPlaying(int channel) const;
    // The voice the music stream plays (0 when none).
    int musicVoice() const { return m_musicVoice; }

private:
    MixerBackend() = default;
    struct Chunk {
        std::shared_ptr<SoundClip> clip;
        int pitchKey = 100;  // pitch in hundredths
        std::vector<std::uint8_t> data;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* chunkFor(const std::shared_ptr<SoundClip>& clip, float pitch);
    int startMusic(const std::shared_ptr<SoundClip>& clip, float volume, bool loop, int voiceId);
    void haltMusic();

    int m_frequency = 0;
    std::uint16_t m_format = 0;
    int m_channels = 0;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::vector<int> m_owner;  // voice playing on each mixer channel
    _Mix_Music* m_music = nullptr;
    int m_musicVoice = 0;
};

}  // namespace pw
