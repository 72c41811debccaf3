/*
 * Connects a scene object's sound settings to the voices held by AudioService. The source itself
 * stores only m_voice, the id of the voice last started by play; one-shot voices are found again
 * through the source pointer they carry. play and playOneShot start voices, stop ends them all,
 * and the enable, disable and destroy hooks call these same methods.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_service.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

namespace pw {

PW_COMPONENT(AudioSource)

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip);
    d.field("volume", &AudioSource::volume).range(0, 1);
    d.field("pitch", &AudioSource::pitch).range(-3, 3);
    d.field("loop", &AudioSource::loop);
    d.field("playOnAwake", &AudioSource::playOnAwake);
    d.field("mute", &AudioSource::mute);
    d.field("spatialBlend", &AudioSource::spatialBlend).range(0, 1);
    d.field("group", &AudioSource::group);
    d.field("caption", &AudioSource::caption);
    d.op("Play", &AudioSource::PlayOp);
    d.op("Stop", &AudioSource::StopOp);
}

void AudioSource::play() {
    auto& audio = engine().service<AudioService>();
    // The id may belong to a voice that has already ended; stopVoice ignores ids it does not find.
    if (m_voice) audio.stopVoice(m_voice);
    // Cleared before the clip check, so time() gives 0 after a play without a clip.
    m_voice = 0;
    if (!clip) {
        log::debug("audio", "AudioSource on \"{}\": play without a clip", object().name());
        return;
    }
    m_voice = audio.startVoice(this, clip.shared(), 1.0f, loop, false);
}

void AudioSource::playOneShot(const Asset<SoundClip>& oneShot, float volumeScale) {
    playOneShot(oneShot.shared(), volumeScale);
}

void AudioSource::playOneShot(std::shared_ptr<SoundClip> oneShot, float volumeScale) {
    if (!oneShot) return;
    // The new id is not kept, so play() cannot cut this voice off. The source's loop setting is
    // not used either.
    engine().service<AudioService>().startVoice(this, std::move(oneShot), std::max(0.0f, volumeScale), false, true);
}

void AudioSource::stop() {
    m_voice = 0;
    if (auto* audio = engine().findService<AudioService>()) audio->stopVoices(this);
}

bool AudioSource::isPlaying() const {
    auto* audio = engine().findService<AudioService>();
    return audio && audio->anyPlaying(this);
}

float AudioSource::time() const {
    auto* audio = engine().findService<AudioService>();
    return audio && m_voice ? audio->voiceTime(m_voice) : 0.0f;
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

// The service's voices point at this object, so none may outlive it.
void AudioSource::onDestroy() { stop(); }

}  // namespace pw
