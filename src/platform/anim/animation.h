// Animation: the clip player of clip-based models. It holds named clips (timing data: length,
// loop, events) and plays them by name on layers, with cross-fades, per-clip speed and time, and
// mixing transforms (the child object paths a clip is restricted to, e.g. the upper body).
//
// Rules, as clip-based content expects them:
// - play(name) shows the clip alone on its layer at full weight; a clip already playing is not
//   rewound (call rewind for that). A clip that does not loop stops when it reaches its end.
// - crossFade(name, time) fades the clip in and the other clips of its layer out over `time`
//   seconds; those stop once faded out. A clip that was not playing starts from its beginning.
// - blend(name, weight, time) fades one clip towards a weight without touching the others.
// - Higher layers take precedence: effectiveWeight gives what the renderer shows of each clip.
// - Clip events fire once per pass of their time, as on the state machine.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_event.h"
#include "platform/core/component.h"

namespace pw {

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = true;
    std::vector<AnimationEvent> events;

    static void describe(Describe<AnimationClip>& d);
};

// Play state of one clip.
struct AnimationClipState {
    std::string name;
    float length = 1;
    bool loop = true;
    bool enabled = false;  // playing
    float speed = 1;
    float time = 0;        // seconds into the current pass
    float weight = 0;      // as set or faded, before layering
    int layer = 0;
    struct Mixing {
        std::string path;  // child object path from the animated object
        bool recursive = true;
    };
    std::vector<Mixing> mixingTransforms;  // empty: the whole model

    float normalizedTime() const { return length > 0 ? time / length : 0.0f; }
    void setNormalizedTime(float t) { time = t * length; }

    // Internal fade and event bookkeeping.
    float targetWeight = 0;
    float fadeRate = 0;  // weight per second; 0: no fade
    bool stopWhenFaded = false;
    bool fresh = true;
};

class Animation : public Component {
public:
    std::string clip;  // default clip, played on enable when playAutomatically
    std::vector<AnimationClip> clips;
    bool playAutomatically = true;

    static void describe(Describe<Animation>& d);

    bool play(std::string_view name);
    bool play() { return play(clip); }
    void crossFade(std::string_view name, float fadeLength = 0.3f);
    void blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
    void stop();
    void stop(std::string_view name);
    void rewind(std::string_view name);
    bool isPlaying(std::string_view name) const;
    bool isPlaying() const;  // any clip

    // Play state of a clip (nullptr for an unknown name): speed, time, layer, weight are writable.
    AnimationClipState* state(std::string_view name);
    const AnimationClipState* state(std::string_view name) const;
    const std::vector<AnimationClipState>& states() const;
    int clipCount() const { return int(clips.size()); }
    // Adds (or replaces) a clip.
    void addClip(const AnimationClip& c);
    // Restricts a clip to the child at `path` (relative to this object) and, when recursive, its
    // descendants. The transform form stores the path of that transform from this object.
    void addMixingTransform(std::string_view clipName, std::string_view path, bool recursive = true);
    void addMixingTransform(std::string_view clipName, const Transform& t, bool recursive = true);
    // Weight the renderer shows, after higher layers took their share.
    float effectiveWeight(std::string_view name) const;

    void onEnable() override;
    void onDisable() override;

    // Advanced by AnimationService; calls `fire(clipIndex, eventIndex)` for clip events.
    template <class F> void advance(float dt, F&& fire);

private:
    friend class AnimationService;
    void sync() const;  // play states follow the clip list
    int indexOf(std::string_view name) const;
    void warnUnknown(std::string_view name, const char* what) const;
    void PlayOp(std::string name) { play(name); }
    void CrossFadeOp(std::string name) { crossFade(name); }
    void StopOp() { stop(); }

    mutable std::vector<AnimationClipState> m_states;
    mutable std::vector<std::string> m_warned;
};

}  // namespace pw

#include "platform/anim/animation_inl.h"
