// What a sound device does for the AudioService. The service keeps every voice's timing itself
// (the same with or without a device); a back end only makes the sound. Decoded clips play on
// mixer channels; a streamed clip (music) plays on the one music stream, whose handle is
// kMusicChannel: a new track takes the stream over from the one before.
#pragma once
#include <memory>

namespace pw {

class SoundClip;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    static constexpr int kMusicChannel = 1 << 20;

    virtual const char* name() const = 0;
    // Starts a voice; returns the back end's handle (a channel) or -1 when it cannot play it.
    virtual int start(const std::shared_ptr<SoundClip>& clip, float volume, float pitch, bool loop, int voiceId) = 0;
    virtual void setVolume(int channel, float volume) = 0;
    // The volume the device plays the channel at now (0..1).
    virtual float volume(int channel) const = 0;
    // Stops the channel if it still plays that voice.
    virtual void stop(int channel, int voiceId) = 0;
    virtual void pause(bool paused) = 0;
};

}  // namespace pw
