/*
 * Keeps the list of running voices, counts their time and mirrors them on a sound device when one
 * is open. startVoice and playSound each fill in a Voice and pass it to start, which fixes its
 * duration, gives it an id and asks the back end for a channel. beginFrame then advances the
 * clocks, drops finished voices and sends the volumes again. Whether a voice is playing is decided
 * from this bookkeeping, not by asking the device. Voices hold a plain pointer to their source, so
 * a source must call stopVoices before it goes away.
 */
#include "platform/audio/audio_service.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/audio/mixer_backend.h"
#include "platform/audio/sound_clip.h"
#include "platform/core/log.h"

namespace pw {

// Picks up a pause that is already on, so voices started now stand still until
// pauseChanged(false).
AudioService::AudioService() : m_paused(Engine::exists() && Engine::current().paused()) {}
AudioService::~AudioService() { closeDevice(); }

bool AudioService::openDevice() {
    if (m_backend) return true;
    std::string why;
    auto b = MixerBackend::open(why);
    if (!b) {
        log::warn("audio", "no sound device ({}); sounds stay silent", why);
        return false;
    }
    log::info("audio", "sound device open: {} Hz, {} channels", b->frequency(), b->channels());
    m_backend = std::move(b);
    // The pause flag is kept without a device too, so a device opened during a pause has to be
    // told here.
    if (m_paused) m_backend->pause(true);
    // Voices already running keep their timing; they are heard from their next start.
    return true;
}

void AudioService::closeDevice() {
    if (!m_backend) return;
    // The handles belong to the back end being destroyed; kept, they could name some other voice's
    // channel on the next device.
    for (auto& v : m_voices) v.channel = -1;
    m_backend.reset();
}

const char* AudioService::backendName() const { return m_backend ? m_backend->name() : "silent"; }

void AudioService::setMasterVolume(float volume) {
    m_master = std::clamp(volume, 0.0f, 1.0f);
    applyVolumes();
}

void AudioService::setGroupVolume(SoundGroup group, float volume) {
    std::size_t g = std::size_t(group);
    if (g >= m_groups.size()) return;
    m_groups[g] = std::clamp(volume, 0.0f, 1.0f);
    applyVolumes();
}

void AudioService::setFocusMuted(bool muted) {
    m_focusMuted = muted;
    applyVolumes();
}

void AudioService::applyVolumes() {
    // Voices off the device pass -1 here, which the back end has to ignore.
    if (m_backend)
        for (auto& v : m_voices) m_backend->setVolume(v.channel, volumeOf(v));
}

float AudioService::volumeOf(const Voice& v) const {
    if (m_focusMuted || (v.source && v.source->mute)) return 0.0f;
    std::size_t g = std::size_t(v.source ? v.source->group : v.group);
    float group = g < m_groups.size() ? m_groups[g] : 1.0f;
    float own = v.source ? v.source->volume * v.volumeScale : v.volumeScale;
    // Only the source's share is clamped, so a scale above 1 can make up for a quiet source but
    // not for the player's settings: 0.8 x 2 becomes 1, then group 0.5 and master 0.5 give 0.25.
    return std::clamp(own, 0.0f, 1.0f) * group * m_master;
}

// Pitch is read from the source once, so a later change reaches only voices started after it,
// while volume, mute and group are read afresh by volumeOf. Returns 0, which is never a voice's
// id, when nothing was started.
int AudioService::startVoice(AudioSource* source, std::shared_ptr<SoundClip> clip, float volumeScale, bool loop,
                             bool oneShot) {
    if (!clip) return 0;
    Voice v;
    v.source = source;
    v.clip = std::move(clip);
    v.volumeScale = volumeScale;
    // Reverse play is not supported: a negative pitch plays forwards at that rate.
    v.pitch = std::clamp(std::abs(source ? source->pitch : 1.0f), 0.01f, 3.0f);
    v.loop = loop;
    v.oneShot = oneShot;
    return start(std::move(v));
}

int AudioService::playSound(std::shared_ptr<SoundClip> clip, SoundGroup group, float volume) {
    if (!clip) return 0;
    Voice v;
    v.clip = std::move(clip);
    v.group = group;
    v.volumeScale = std::max(0.0f, volume);
    v.oneShot = true;
    return start(std::move(v));
}

int AudioService::start(Voice v) {
    if (v.clip->streamed) v.pitch = 1.0f;  // a stream plays at its own rate
    // Must follow the stream rule above, as it uses the final pitch: a 3 s clip at pitch 1.5 lasts
    // 2 s.
    v.duration = double(v.clip->length) / v.pitch;
    if (v.duration <= 0) return 0;  // nothing to hear, nothing to wait for
    v.id = m_nextId++;
    if (m_backend) {
        v.channel = m_backend->start(v.clip, volumeOf(v), v.pitch, v.loop, v.id);
        // The music stream now plays this voice; the one it played before is no longer heard.
        if (v.channel == AudioBackend::kMusicChannel)
            for (auto& other : m_voices)
                if (other.channel == AudioBackend::kMusicChannel) other.channel = -1;
    }
    // Added only after the loop above, which would otherwise clear the new voice's own music
    // channel. A voice the device refused is added as well, with channel -1, so its timing still
    // runs.
    m_voices.push_back(std::move(v));
    return m_voices.back().id;
}

void AudioService::stopVoice(int id) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.id == id; });
    if (it == m_voices.end()) return;
    if (m_backend) m_backend->stop(it->channel, it->id);
    m_voices.erase(it);
}

void AudioService::stopVoices(const AudioSource* source) {
    // The predicate also halts each matching voice on the device before its entry goes. A null
    // source matches the voices made by playSound.
    std::erase_if(m_voices, [&](const Voice& v) {
        if (v.source != source) return false;
        if (m_backend) m_backend->stop(v.channel, v.id);
        return true;
    });
}

// The pointer is good only until m_voices next changes.
const AudioService::Voice* AudioService::find(int id) const {
    for (const auto& v : m_voices)
        if (v.id == id) return &v;
    return nullptr;
}

bool AudioService::voicePlaying(int id) const {
    const Voice* v = find(id);
    return v && playing(*v);
}

bool AudioService::anyPlaying(const AudioSource* source) const {
    for (const auto& v : m_voices)
        if (v.source == source && playing(v)) return true;
    return false;
}

std::vector<const SoundClip*> AudioService::playingClips(const AudioSource* source) const {
    std::vector<const SoundClip*> out;
    for (const auto& v : m_voices)
        if (v.source == source && playing(v)) out.push_back(v.clip.get());
    return out;
}

std::vector<std::string> AudioService::captions() const {
    std::vector<std::string> out;
    for (const auto& v : m_voices) {
        if (!playing(v) || (v.source && v.source->mute)) continue;
        const std::string& text = v.source && !v.source->caption.empty() ? v.source->caption : v.clip->caption;
        if (!text.empty() && std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
    }
    return out;
}

float AudioService::voiceTime(int id) const {
    const Voice* v = find(id);
    if (!v || !playing(*v)) return 0.0f;
    // Engine time becomes clip time through the pitch: 2 s elapsed at pitch 1.5 is 3 s into the
    // clip.
    double t = v->elapsed * v->pitch;
    double len = v->clip->length;
    return float(v->loop ? std::fmod(t, len) : std::min(t, len));
}

float AudioService::voiceVolume(int id) const {
    const Voice* v = find(id);
    return v ? volumeOf(*v) : 0.0f;
}

float AudioService::deviceVolume(int id) const {
    const Voice* v = find(id);
    return v && m_backend && v->channel >= 0 ? m_backend->volume(v->channel) : -1.0f;
}

int AudioService::voiceChannel(int id) const {
    const Voice* v = find(id);
    return v ? v->channel : -1;
}

void AudioService::beginFrame(float unscaledDt) {
    if (m_voices.empty()) return;
    if (!m_paused) {
        for (auto& v : m_voices) {
            v.elapsed += unscaledDt;
            // Keeps the remainder so the loop does not drift: 2.1 s in a 2 s loop becomes 0.1 s.
            if (v.loop && v.elapsed >= v.duration) v.elapsed = std::fmod(v.elapsed, v.duration);
        }
    }
    // Voices that ended leave; the device's channel is free by then too.
    std::erase_if(m_voices, [&](const Voice& v) { return !playing(v); });
    // A source's volume, mute and group are plain fields that notify nobody, so this resend each
    // frame is what makes a change to them heard.
    applyVolumes();
}

void AudioService::pauseChanged(bool paused) {
    m_paused = paused;
    if (m_backend) m_backend->pause(paused);
}

}  // namespace pw
