// What a sound device does for the AudioService. The service keeps every voice's timing itself
// (the same with or without a device); a back end only makes the sound.
#pragma once
#include <memory>

namespace pw {

class SoundClip;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Starts a voice; returns the back end's handle (a channel) or -1 when it cannot play it.
    virtual int start(const std::shared_ptr<SoundClip>& clip, float volume, float pitch, bool loop, int voiceId) = 0;
    virtual void setVolume(int channel, float volume) = 0;
    // Stops the channel if it still plays that voice.
    virtual void stop(int channel, int voiceId) = 0;
    virtual void pause(bool paused) = 0;
};

}  // namespace pw
