#include "platform/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation_service.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

namespace pw {

void AnimationClip::describe(Describe<AnimationClip>& d) {
    d.field("name", &AnimationClip::name);
    d.field("length", &AnimationClip::length).range(0, 1e6);
    d.field("loop", &AnimationClip::loop);
    d.field("events", &AnimationClip::events);
}

PW_COMPONENT(Animation)

void Animation::describe(Describe<Animation>& d) {
    d.field("clip", &Animation::clip);
    d.field("clips", &Animation::clips);
    d.field("playAutomatically", &Animation::playAutomatically);
    d.op("Play", &Animation::PlayOp);
    d.op("CrossFade", &Animation::CrossFadeOp);
    d.op("Stop", &Animation::StopOp);
}

void Animation::sync() const {
    bool same = m_states.size() == clips.size();
    for (std::size_t i = 0; same && i < clips.size(); ++i) same = m_states[i].name == clips[i].name;
    if (!same) {
        std::vector<AnimationClipState> old;
        old.swap(m_states);
        m_states.resize(clips.size());
        for (std::size_t i = 0; i < clips.size(); ++i) {
            auto it = std::find_if(old.begin(), old.end(), [&](auto& s) { return s.name == clips[i].name; });
            if (it != old.end()) m_states[i] = std::move(*it);
            m_states[i].name = clips[i].name;
        }
    }
    for (std::size_t i = 0; i < clips.size(); ++i) {
        m_states[i].length = clips[i].length;
        m_states[i].loop = clips[i].loop;
    }
}

int Animation::indexOf(std::string_view name) const {
    sync();
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return int(i);
    return -1;
}

void Animation::warnUnknown(std::string_view name, const char* what) const {
    std::string key(name);
    if (std::find(m_warned.begin(), m_warned.end(), key) != m_warned.end()) return;
    m_warned.push_back(key);
    log::warn("anim", "Animation on \"{}\" has no clip \"{}\" ({})", object().name(), name, what);
}

bool Animation::play(std::string_view name) {
    int i = indexOf(name);
    if (i < 0) {
        warnUnknown(name, "play");
        return false;
    }
    AnimationClipState& target = m_states[std::size_t(i)];
    for (auto& s : m_states) {
        if (&s == &target || s.layer != target.layer || !s.enabled) continue;
        s.enabled = false;
        s.time = 0;
        s.weight = 0;
        s.fadeRate = 0;
    }
    if (!target.enabled) {
        target.time = 0;
        target.fresh = true;
    }
    target.enabled = true;
    target.weight = 1;
    target.targetWeight = 1;
    target.fadeRate = 0;
    target.stopWhenFaded = false;
    return true;
}

namespace {
void fadeTo(AnimationClipState& s, float target, float fadeLength, bool stopWhenFaded) {
    s.targetWeight = target;
    s.stopWhenFaded = stopWhenFaded;
    float gap = std::abs(target - s.weight);
    if (fadeLength <= 0 || gap == 0) {
        s.weight = target;
        s.fadeRate = 0;
        if (target <= 0 && stopWhenFaded) {
            s.enabled = false;
            s.time = 0;
        }
        return;
    }
    s.fadeRate = gap / fadeLength;
}
}  // namespace

void Animation::crossFade(std::string_view name, float fadeLength) {
    if (fadeLength <= 0) {
        play(name);
        return;
    }
    int i = indexOf(name);
    if (i < 0) {
        warnUnknown(name, "crossFade");
        return;
    }
    AnimationClipState& target = m_states[std::size_t(i)];
    if (!target.enabled) {
        target.enabled = true;
        target.time = 0;
        target.weight = 0;
        target.fresh = true;
    }
    fadeTo(target, 1.0f, fadeLength, false);
    for (auto& s : m_states)
        if (&s != &target && s.layer == target.layer && s.enabled) fadeTo(s, 0.0f, fadeLength, true);
}

void Animation::blend(std::string_view name, float targetWeight, float fadeLength) {
    int i = indexOf(name);
    if (i < 0) {
        warnUnknown(name, "blend");
        return;
    }
    AnimationClipState& s = m_states[std::size_t(i)];
    if (!s.enabled) {
        s.enabled = true;
        s.time = 0;
        s.weight = 0;
        s.fresh = true;
    }
    fadeTo(s, std::clamp(targetWeight, 0.0f, 1.0f), fadeLength, false);
}

void Animation::stop() {
    sync();
    for (auto& s : m_states) {
        s.enabled = false;
        s.time = 0;
        s.weight = 0;
        s.fadeRate = 0;
    }
}

void Animation::stop(std::string_view name) {
    int i = indexOf(name);
    if (i < 0) {
        warnUnknown(name, "stop");
        return;
    }
    auto& s = m_states[std::size_t(i)];
    s.enabled = false;
    s.time = 0;
    s.weight = 0;
    s.fadeRate = 0;
}

void Animation::rewind(std::string_view name) {
    if (auto* s = state(name)) {
        s->time = 0;
        s->fresh = true;
    }
}

bool Animation::isPlaying(std::string_view name) const {
    int i = indexOf(name);
    return i >= 0 && m_states[std::size_t(i)].enabled;
}

bool Animation::isPlaying() const {
    sync();
    return std::any_of(m_states.begin(), m_states.end(), [](auto& s) { return s.enabled; });
}

AnimationClipState* Animation::state(std::string_view name) {
    int i = indexOf(name);
    return i < 0 ? nullptr : &m_states[std::size_t(i)];
}

const AnimationClipState* Animation::state(std::string_view name) const {
    int i = indexOf(name);
    return i < 0 ? nullptr : &m_states[std::size_t(i)];
}

const std::vector<AnimationClipState>& Animation::states() const {
    sync();
    return m_states;
}

void Animation::addClip(const AnimationClip& c) {
    auto it = std::find_if(clips.begin(), clips.end(), [&](auto& x) { return x.name == c.name; });
    if (it != clips.end()) *it = c;
    else clips.push_back(c);
    sync();
}

void Animation::addMixingTransform(std::string_view clipName, std::string_view path, bool recursive) {
    AnimationClipState* s = state(clipName);
    if (!s) {
        warnUnknown(clipName, "addMixingTransform");
        return;
    }
    for (auto& m : s->mixingTransforms)
        if (m.path == path) {
            m.recursive = recursive;
            return;
        }
    s->mixingTransforms.push_back({std::string(path), recursive});
}

void Animation::addMixingTransform(std::string_view clipName, const Transform& t, bool recursive) {
    std::vector<std::string> names;
    const Transform* at = &t;
    const Transform* self = &transform();
    while (at && at != self) {
        names.push_back(at->object().name());
        at = at->parent();
    }
    std::string path;
    if (!at) {
        log::warn("anim", "Animation on \"{}\": mixing transform \"{}\" is not below it; kept by name", object().name(),
                  t.object().name());
        path = t.object().name();
    } else {
        for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
    }
    addMixingTransform(clipName, path, recursive);
}

float Animation::effectiveWeight(std::string_view name) const {
    int i = indexOf(name);
    if (i < 0 || !m_states[std::size_t(i)].enabled) return 0.0f;
    const int layer = m_states[std::size_t(i)].layer;
    // Layers from the top down; each takes its share of what is left.
    std::vector<int> layers;
    for (auto& s : m_states)
        if (s.enabled && std::find(layers.begin(), layers.end(), s.layer) == layers.end()) layers.push_back(s.layer);
    std::sort(layers.rbegin(), layers.rend());
    float remaining = 1.0f;
    for (int l : layers) {
        float sum = 0;
        for (auto& s : m_states)
            if (s.enabled && s.layer == l) sum += s.weight;
        if (l == layer) return sum > 0 ? remaining * m_states[std::size_t(i)].weight / std::max(sum, 1.0f) : 0.0f;
        remaining *= 1.0f - std::min(sum, 1.0f);
    }
    return 0.0f;
}

void Animation::onEnable() {
    engine().service<AnimationService>().add(this);
    if (playAutomatically && !clip.empty()) play(clip);
}

void Animation::onDisable() {
    if (auto* s = engine().findService<AnimationService>()) s->remove(this);
}

}  // namespace pw
