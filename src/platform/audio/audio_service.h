// AudioService: the voices of every sound source, master volume, and the sound device.
//
// Every voice's timing is kept here, in engine time that stands still while the engine is paused
// (sound does not follow the game's time scale, as a real device does not): a voice stops
// playing after its clip's length divided by its pitch; a looping voice plays until stopped.
// With a device open (SDL2_mixer, openDevice) the same voices are also heard; without one
// (headless runs, tests, machines without sound) nothing is heard and the timing is the same.
// Streamed clips (music) always play at their own rate, and the device plays one at a time:
// the latest started is heard.
//
// A voice is heard at source volume x group volume x master, applied to its mixer channel (or
// the music stream) at once when any of them changes.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace pw {

class AudioBackend;
class SoundClip;

class AudioService : public EngineService {
public:
    AudioService();
    ~AudioService() override;

    int order() const override { return 20; }
    void beginFrame(float unscaledDt) override;
    void pauseChanged(bool paused) override;

    // Opens the sound device through SDL2_mixer (the windowed front end calls this). False, with
    // the reason logged, when there is none: the service then stays silent.
    bool openDevice();
    void closeDevice();
    bool deviceOpen() const { return m_backend != nullptr; }
    const char* backendName() const;

    void setMasterVolume(float volume);
    float masterVolume() const { return m_master; }
    // Group volumes (0..1) multiply the master; applied to playing voices at once.
    void setGroupVolume(SoundGroup group, float volume);
    float groupVolume(SoundGroup group) const { return m_groups[std::size_t(group)]; }
    // Silences every voice while set (the window lost focus and the player asked for that);
    // timing goes on as usual.
    void setFocusMuted(bool muted);
    bool focusMuted() const { return m_focusMuted; }

    // Voices, for AudioSource. Ids are above 0.
    int startVoice(AudioSource* source, std::shared_ptr<SoundClip> clip, float volumeScale, bool loop, bool oneShot);
    // A voice of no source (interface sounds): heard at `volume` x its group x master.
    int playSound(std::shared_ptr<SoundClip> clip, SoundGroup group, float volume = 1.0f);
    void stopVoice(int id);
    void stopVoices(const AudioSource* source);
    bool voicePlaying(int id) const;
    bool anyPlaying(const AudioSource* source) const;
    float voiceTime(int id) const;  // seconds into the clip
    std::size_t voiceCount() const { return m_voices.size(); }
    // The back end's channel of a voice (-1 silent), for tests of the device path.
    int voiceChannel(int id) const;
    // The volume a voice is heard at now (source, group, master and focus mute applied).
    float voiceVolume(int id) const;
    // The volume the device plays a voice's channel at (-1 when it is not on the device).
    float deviceVolume(int id) const;
    // The clips a source is playing now, oldest voice first (what a player hears from it).
    std::vector<const SoundClip*> playingClips(const AudioSource* source) const;
    // The captions of the sounds heard now (a source's own caption, else its clip's), oldest
    // first, each once. A muted source is not heard and has none.
    std::vector<std::string> captions() const;

private:
    struct Voice {
        int id = 0;
        AudioSource* source = nullptr;
        std::shared_ptr<SoundClip> clip;
        SoundGroup group = SoundGroup::Effects;  // of a voice without a source
        float volumeScale = 1;
        float pitch = 1;
        bool loop = false;
        bool oneShot = false;
        double elapsed = 0;   // seconds of engine time since the start
        double duration = 0;  // seconds of engine time the clip lasts once
        int channel = -1;
    };
    bool playing(const Voice& v) const { return v.duration > 0 && (v.loop || v.elapsed < v.duration); }
    const Voice* find(int id) const;
    int start(Voice v);
    float volumeOf(const Voice& v) const;
    void applyVolumes();

    std::vector<Voice> m_voices;
    int m_nextId = 1;
    float m_master = 1.0f;
    std::array<float, 3> m_groups{1.0f, 1.0f, 1.0f};
    bool m_focusMuted = false;
    bool m_paused = false;
    std::unique_ptr<AudioBackend> m_backend;
};

}  // namespace pw
