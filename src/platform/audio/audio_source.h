// AudioSource: plays sound clips on its object. play() restarts the source's clip; playOneShot
// adds an overlapping voice that neither stops nor is stopped by play(); stop() ends both.
// isPlaying() is true while any of its voices plays. Disabling the source stops it.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/audio/sound_clip.h"
#include "platform/core/component.h"

namespace pw {

// The mixer group a source's voices belong to; each group has its own volume under the master
// (the player's settings). Effects is the default; music and voices (barks, growls, howls) are
// set on their sources.
enum class SoundGroup { Effects = 0, Music = 1, Voices = 2 };
template <>
struct EnumNames<SoundGroup> {
    static constexpr std::array<std::string_view, 3> names{"Effects", "Music", "Voices"};
};

class AudioSource : public Component {
public:
    Asset<SoundClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;  // playback rate; the voice lasts length / pitch
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0.0f;  // 0 flat, 1 fully positional (kept for content)
    SoundGroup group = SoundGroup::Effects;
    // Shown while the source's sounds play, when the player has captions on; empty uses each
    // clip's own caption.
    std::string caption;

    static void describe(Describe<AudioSource>& d);

    void play();
    void playOneShot(const Asset<SoundClip>& oneShot, float volumeScale = 1.0f);
    void playOneShot(std::shared_ptr<SoundClip> oneShot, float volumeScale = 1.0f);
    void stop();
    bool isPlaying() const;
    // Seconds into the source's own clip (0 when it is not playing).
    float time() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void PlayOp() { play(); }
    void StopOp() { stop(); }
    int m_voice = 0;
};

}  // namespace pw
