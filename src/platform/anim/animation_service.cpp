#include "platform/anim/animation_service.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace pw {

using State = AnimatorController::State;
using Transition = AnimatorController::Transition;
using Condition = AnimatorController::Condition;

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

// Moves a state's clip time by `delta` seconds; loops wrap into [0, length) and count passes.
inline void advanceClip(const State& s, float& time, int& loops, float delta) {
    time += delta;
    if (s.loop && (time >= s.length || time < 0)) {
        float passes = std::floor(time * s.invLength);
        time -= passes * s.length;
        if (time >= s.length) time = 0;  // rounding at the boundary
        loops += int(passes);
    }
}

inline bool conditionsHold(const AnimatorController& c, const Transition& t, const AnimatorParamValue* params) {
    const Condition* cond = c.conditions.data() + t.firstCondition;
    for (std::uint32_t k = 0; k < t.conditionCount; ++k, ++cond) {
        const AnimatorParamValue& p = params[cond->param];
        const bool isFloat = cond->type == AnimatorParameterType::Float;
        bool ok = false;
        switch (cond->mode) {
            case AnimatorConditionMode::If: ok = p.i != 0; break;
            case AnimatorConditionMode::IfNot: ok = p.i == 0; break;
            case AnimatorConditionMode::Greater: ok = isFloat ? p.f > cond->threshold : float(p.i) > cond->threshold; break;
            case AnimatorConditionMode::Less: ok = isFloat ? p.f < cond->threshold : float(p.i) < cond->threshold; break;
            case AnimatorConditionMode::Equals: ok = p.i == cond->intThreshold; break;
            case AnimatorConditionMode::NotEqual: ok = p.i != cond->intThreshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Exit time of `t` reached by the step from normalised time n0 to n1 of `s`. A state that plays
// once stays past its exit time; a looping state passes an exit time below 1 once per loop, and
// one of 1 or more once.
inline bool exitReached(const Transition& t, const State& s, float n0, float n1) {
    if (!t.hasExitTime) return true;
    const float e = t.exitTime;
    if (!s.loop) return n1 >= e;
    if (e >= 1) return n0 < e && e <= n1;
    return std::floor(n1 - e) > std::floor(n0 - e);
}

inline void consumeTriggers(const AnimatorController& c, const Transition& t, AnimatorParamValue* params) {
    const Condition* cond = c.conditions.data() + t.firstCondition;
    for (std::uint32_t k = 0; k < t.conditionCount; ++k, ++cond)
        if (cond->mode == AnimatorConditionMode::If && cond->type == AnimatorParameterType::Trigger)
            params[cond->param].i = 0;
}

}  // namespace

void AnimationService::stepAnimator(Animator& a, float dt) {
    Animator::Run& r = a.m_run;
    if (a.controller.get() != r.bound && !a.ensureBound()) return;
    const AnimatorController* cp = r.bound;
    if (!cp) return;
    const AnimatorController& c = *cp;
    const float dtState = dt * a.speed;
    const std::uint32_t test = r.dirty;
    r.dirty = 0;
    AnimatorParamValue* params = r.params.data();

    const std::size_t layerCount = r.layers.size();
    for (std::size_t l = 0; l < layerCount; ++l) {
        Animator::LayerRun& L = r.layers[l];
        const State& s = c.states[std::size_t(L.state)];
        float speed = s.speed;
        if (s.speedParameter >= 0) speed *= params[s.speedParameter].f;
        const float delta = dtState * speed;
        const bool showing = L.weight > 0;

        if (s.eventCount && showing) {
            forEachEventPassed(c.events.data() + s.firstEvent, int(s.eventCount), s.length, s.loop, L.time,
                               L.time + delta, L.fresh, [&](int e) {
                                   m_events.push_back({&a, a.handle(), cp, -1, s.firstEvent + std::uint32_t(e)});
                               });
        }
        const float time0 = L.time;
        const int loops0 = L.loops;
        advanceClip(s, L.time, L.loops, delta);
        L.fresh = false;

        if (L.next >= 0) {
            // Blending into the next state: both clips run; the blend is not interrupted.
            const State& n = c.states[std::size_t(L.next)];
            float nspeed = n.speed;
            if (n.speedParameter >= 0) nspeed *= params[n.speedParameter].f;
            const float ndelta = dtState * nspeed;
            if (n.eventCount && showing) {
                forEachEventPassed(c.events.data() + n.firstEvent, int(n.eventCount), n.length, n.loop, L.nextTime,
                                   L.nextTime + ndelta, L.nextFresh, [&](int e) {
                                       m_events.push_back({&a, a.handle(), cp, -1, n.firstEvent + std::uint32_t(e)});
                                   });
            }
            advanceClip(n, L.nextTime, L.nextLoops, ndelta);
            L.nextFresh = false;
            L.elapsed += std::abs(dtState);
            if (L.elapsed >= L.duration) {
                L.state = L.next;
                L.time = L.nextTime;
                L.loops = L.nextLoops;
                L.next = -1;
                r.dirty |= AnimatorController::layerBit(l);
            }
            continue;
        }

        const AnimatorController::Layer& layer = c.layers[l];
        if (!(test & AnimatorController::layerBit(l)) && !s.hasExitTransitions && !layer.anyHasExitTime) continue;

        // Transitions from any state first, then the current state's, in file order.
        const float n0 = float(loops0) + time0 * s.invLength;
        const float n1 = float(L.loops) + L.time * s.invLength;
        const Transition* chosen = nullptr;
        const Transition* t = c.transitions.data() + layer.firstAny;
        for (std::uint32_t k = 0; k < layer.anyCount && !chosen; ++k, ++t) {
            if (t->to == L.state && !t->canTransitionToSelf) continue;
            if (exitReached(*t, s, n0, n1) && conditionsHold(c, *t, params)) chosen = t;
        }
        t = c.transitions.data() + s.firstTransition;
        for (std::uint32_t k = 0; k < s.transitionCount && !chosen; ++k, ++t)
            if (exitReached(*t, s, n0, n1) && conditionsHold(c, *t, params)) chosen = t;
        if (!chosen) continue;

        consumeTriggers(c, *chosen, params);
        const State& target = c.states[std::size_t(chosen->to)];
        r.dirty |= AnimatorController::layerBit(l);
        if (chosen->duration <= 0) {
            L.state = chosen->to;
            L.time = chosen->offset * target.length;
            L.loops = 0;
            L.fresh = true;
        } else {
            L.next = chosen->to;
            L.nextTime = chosen->offset * target.length;
            L.nextLoops = 0;
            L.nextFresh = true;
            L.elapsed = 0;
            L.duration = chosen->duration;
        }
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
    if (HandleTable::instance().lookup(e.handle) != static_cast<Handled*>(e.owner)) return;
    Component* owner = e.owner;
    if (owner->destroyed() || !owner->enabled() || !owner->object().activeInHierarchy()) return;
    const AnimationEvent* ev = nullptr;
    const AnimatorController* warnIn = nullptr;
    if (e.controller) {
        auto* a = static_cast<Animator*>(owner);
        if (a->m_run.bound != e.controller || e.event >= e.controller->events.size()) return;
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
