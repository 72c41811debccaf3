// Clip events: at a clip time, a bound operation is called by name on the animated object, with
// its argument. Shared by the state machine (Animator) and the clip player (Animation).
//
// Content form: {"time": 0.4, "op": "OnAttack", "arg": 1}. `time` is in seconds of clip time;
// `arg` is optional and may be an integer, a number, true/false or a text.
#pragma once
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/value.h"

namespace pw {

// The argument an event passes. A record of its own, so the loader reads it as one scalar.
struct EventArg {
    Value value;
};

template <>
struct FieldCodec<EventArg> {
    static bool read(EventArg& out, const Json& j, LoadContext& ctx, const std::string& path);
    static Json write(const EventArg& a);
};

struct AnimationEvent {
    float time = 0;  // seconds of clip time, 0..clip length
    std::string op;
    EventArg arg;

    static void describe(Describe<AnimationEvent>& d);
};

// Events of one clip whose time is passed while the clip time moves from `from` to `to` (seconds,
// not wrapped: a looping clip's pass k covers [k*length, (k+1)*length)). Each pass of an event
// time counts once; `includeFrom` also counts an event exactly at `from` (the first step after a
// clip starts). Calls `fire(index)` for each, in time order; a reversed step (to < from) walks
// backwards. At most `maxPasses` passes of a looping clip count in one step.
template <class F>
void forEachEventPassed(const AnimationEvent* events, int count, float length, bool loop, float from,
                        float to, bool includeFrom, F&& fire, int maxPasses = 16);

}  // namespace pw

#include "platform/anim/animation_event_inl.h"
