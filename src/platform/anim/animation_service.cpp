#include "platform/anim/animation_service.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace pw {

void AnimationService::add(Animator* a) {
    if (a->m_serviceSlot >= 0) return;
    a->m_serviceSlot = int(m_animators.size());
    m_animators.push_back(a);
}

void AnimationService::remove(Animator* a) {
    int slot = a->m_serviceSlot;
    if (slot < 0 || slot >= int(m_animators.size()) || m_animators[std::size_t(slot)] != a) return;
    Animator* last = m_animators.back();
    m_animators[std::size_t(slot)] = last;
    last->m_serviceSlot = slot;
    m_animators.pop_back();
    a->m_serviceSlot = -1;
}

void AnimationService::add(Animation* a) {
    if (std::find(m_players.begin(), m_players.end(), a) == m_players.end()) m_players.push_back(a);
}

void AnimationService::remove(Animation* a) {
    auto it = std::find(m_players.begin(), m_players.end(), a);
    if (it == m_players.end()) return;
    *it = m_players.back();
    m_players.pop_back();
}

namespace {

using StepState = AnimatorController::StepState;
using StepTransition = AnimatorController::StepTransition;
using StepCondition = AnimatorController::StepCondition;
using Test = AnimatorController::Test;

// Moves a state's clip time by `delta` seconds; loops wrap into [0, length) and count passes.
inline void advanceClip(const StepState& s, float& time, int& loops, float delta) {
    time += delta;
    if (!(time >= s.wrapLow && time < s.wrapHigh)) [[unlikely]] {
        if (s.loop && (time >= s.length || time < 0)) {
            float passes = std::floor(time * s.invLength);
            time -= passes * s.length;
            if (time >= s.length) time = 0;  // rounding at the boundary
            loops += int(passes);
        }
    }
}

inline bool holds(const StepCondition& c, const AnimatorParamValue p) {
    switch (c.test) {
        case Test::Set:
        case Test::TriggerSet: return p.i != 0;
        case Test::Clear: return p.i == 0;
        case Test::FloatGreater: return p.f > c.threshold.f;
        case Test::FloatLess: return p.f < c.threshold.f;
        case Test::IntGreater: return float(p.i) > c.threshold.f;
        case Test::IntLess: return float(p.i) < c.threshold.f;
        case Test::IntEquals: return p.i == c.threshold.i;
        case Test::IntNotEqual: return p.i != c.threshold.i;
    }
    return false;
}

inline bool conditionsHold(const StepCondition* cond, std::uint32_t count, const AnimatorParamValue* params) {
    for (const StepCondition* end = cond + count; cond != end; ++cond)
        if (!holds(*cond, params[cond->param])) return false;
    return true;
}

// The same for a transition that has conditions (those without an exit time always do).
inline bool someConditionsHold(const StepCondition* cond, std::uint32_t count, const AnimatorParamValue* params) {
    const StepCondition* end = cond + count;
    do
        if (!holds(*cond, params[cond->param])) return false;
    while (++cond != end);
    return true;
}

// Exit time of `t` reached by the step from normalised time n0 to n1 of `s`. A state that plays
// once stays past its exit time; a looping state passes an exit time below 1 once per loop, and
// one of 1 or more once.
inline bool exitReached(const StepTransition& t, const StepState& s, float n0, float n1) {
    const float e = t.exitTime;
    if (!s.loop) return n1 >= e;
    if (e >= 1) return n0 < e && e <= n1;
    return std::floor(n1 - e) > std::floor(n0 - e);
}

inline void clearTriggers(const StepCondition* cond, std::uint32_t count, AnimatorParamValue* params) {
    for (const StepCondition* end = cond + count; cond != end; ++cond)
        if (cond->test == Test::TriggerSet) params[cond->param].i = 0;
}

// The first transition of `s` whose exit time (if any) the step from (time0, loops0) to (time1,
// loops1) reached and whose conditions hold, or nullptr.
inline const StepTransition* chooseTransition(const StepTransition* transitions, const StepCondition* conditions,
                                              const StepState& s, const AnimatorParamValue* params, float time0,
                                              int loops0, float time1, int loops1) {
    const StepTransition* t = transitions + s.firstTransition;
    const StepTransition* end = t + s.transitionCount;
    if (!s.exitTimed) {
        for (; t != end; ++t)
            if (someConditionsHold(conditions + t->firstCondition, t->conditionCount, params)) return t;
        return nullptr;
    }
    const float n0 = float(loops0) + time0 * s.invLength;
    const float n1 = float(loops1) + time1 * s.invLength;
    for (; t != end; ++t) {
        if (t->hasExitTime && !exitReached(*t, s, n0, n1)) continue;
        if (conditionsHold(conditions + t->firstCondition, t->conditionCount, params)) return t;
    }
    return nullptr;
}

inline void take(Animator::LayerRun& L, const StepTransition& t, const AnimatorController& c,
                 AnimatorParamValue* params) {
    if (t.clearsTriggers) clearTriggers(c.stepConditions.data() + t.firstCondition, t.conditionCount, params);
    if (t.duration <= 0) {
        L.state = t.to;
        L.time = t.startTime;
        L.loops = 0;
        L.fresh = true;
    } else {
        L.next = t.to;
        L.nextTime = t.startTime;
        L.nextLoops = 0;
        L.nextFresh = true;
        L.elapsed = 0;
        L.duration = t.duration;
    }
}

}  // namespace

void AnimationService::queueEvents(Animator& a, const StepState& s, float time, float delta, bool fresh) {
    const AnimatorController* c = a.m_run->bound;
    forEachEventPassed(c->events.data() + s.firstEvent, int(s.eventCount), s.length, s.loop, time, time + delta,
                       fresh, [&](int e) {
                           m_events.push_back({&a, a.handle(), c, -1, s.firstEvent + std::uint32_t(e)});
                       });
}

void AnimationService::stepAnimator(Animator& a, float dt) {
    Animator::Run& r = *a.m_run;
    if (a.controller.get() != r.bound && !a.ensureBound()) return;
    const AnimatorController* cp = r.bound;
    if (!cp) return;
    const AnimatorController& c = *cp;
    const StepState* states = c.stepStates.data();
    const StepTransition* transitions = c.stepTransitions.data();
    const StepCondition* conditions = c.stepConditions.data();
    const float dtState = dt * a.speed;
    AnimatorParamValue* params = r.params.data();

    Animator::LayerRun* L = r.layers.data();
    for (Animator::LayerRun* end = L + r.layers.size(); L != end; ++L) {
        const StepState& s = states[L->state];
        const float delta = dtState * (s.speed * params[s.speedSlot].f);
        if (s.eventCount && L->weight > 0) [[unlikely]]
            queueEvents(a, s, L->time, delta, L->fresh);
        const float time0 = L->time;
        const int loops0 = L->loops;
        advanceClip(s, L->time, L->loops, delta);
        L->fresh = false;

        if (L->next >= 0) {
            // Blending into the next state: both clips run; the blend is not interrupted.
            const StepState& n = states[L->next];
            const float ndelta = dtState * (n.speed * params[n.speedSlot].f);
            if (n.eventCount && L->weight > 0) [[unlikely]]
                queueEvents(a, n, L->nextTime, ndelta, L->nextFresh);
            advanceClip(n, L->nextTime, L->nextLoops, ndelta);
            L->nextFresh = false;
            L->elapsed += std::abs(dtState);
            if (L->elapsed >= L->duration) {
                L->state = L->next;
                L->time = L->nextTime;
                L->loops = L->nextLoops;
                L->next = -1;
            }
            continue;
        }

        // Transitions are tested every frame: a test is a few compares of flat data, cheaper than
        // keeping track of which parameters changed on every write.
        if (!s.transitionCount) continue;
        if (const StepTransition* t =
                chooseTransition(transitions, conditions, s, params, time0, loops0, L->time, L->loops)) [[unlikely]]
            take(*L, *t, c, params);
    }
}

void AnimationService::animate(float dt) {
    m_events.clear();
    Animator* const* animators = m_animators.data();
    const std::size_t n = m_animators.size();
    for (std::size_t i = 0; i < n; ++i) stepAnimator(*animators[i], dt);
    for (Animation* p : m_players) {
        p->advance(dt, [&](int clip, int event) { m_events.push_back({p, p->handle(), nullptr, clip, std::uint32_t(event)}); });
    }
    // Game code runs from here on: receivers may play states, add animators or remove objects.
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        PendingEvent e = m_events[i];
        deliver(e);
    }
    m_events.clear();
}

void AnimationService::deliver(const PendingEvent& e) {
    // A receiver earlier in the list may have removed this one (a scene load between frames).
    if (HandleTable::lookupCurrent(e.handle) != static_cast<Handled*>(e.owner)) return;
    Component* owner = e.owner;
    if (owner->destroyed() || !owner->enabled() || !owner->object().activeInHierarchy()) return;
    const AnimationEvent* ev = nullptr;
    const AnimatorController* warnIn = nullptr;
    if (e.controller) {
        auto* a = static_cast<Animator*>(owner);
        if (a->m_run->bound != e.controller || e.event >= e.controller->events.size()) return;
        ev = &e.controller->events[e.event];
        warnIn = e.controller;
    } else {
        auto* p = static_cast<Animation*>(owner);
        if (e.clip < 0 || std::size_t(e.clip) >= p->clips.size()) return;
        const auto& clip = p->clips[std::size_t(e.clip)];
        if (e.event >= clip.events.size()) return;
        ev = &clip.events[e.event];
    }
    // Copies: the receiver may change the clip list or the controller.
    std::string op = ev->op;
    Value arg = ev->arg.value;
    SceneObject& obj = owner->object();
    if (obj.sendMessage(op, arg) == 0) {
        std::string key = "event:" + op + "@" + obj.name();
        bool first = warnIn ? warnIn->warnOnce(key) : true;
        if (first && !warnIn) {
            auto* p = static_cast<Animation*>(owner);
            first = std::find(p->m_warned.begin(), p->m_warned.end(), key) == p->m_warned.end();
            if (first) p->m_warned.push_back(key);
        }
        if (first) log::warn("anim", "animation event \"{}\" on \"{}\" has no receiver", op, obj.name());
    }
}

}  // namespace pw
