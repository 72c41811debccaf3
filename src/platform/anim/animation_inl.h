// Per-frame advance of the clip player (included by animation.h; called by AnimationService).
#pragma once
#include <algorithm>
#include <cmath>

namespace pw {

template <class F>
void Animation::advance(float dt, F&& fire) {
    if (m_states.size() != clips.size()) sync();
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        AnimationClipState& s = m_states[i];
        if (!s.enabled) continue;
        const AnimationClip& c = clips[i];
        if (s.fadeRate > 0) {
            float step = s.fadeRate * dt;
            if (std::abs(s.targetWeight - s.weight) <= step + 1e-5f) {  // rounding of many small steps
                s.weight = s.targetWeight;
                s.fadeRate = 0;
                if (s.weight <= 0 && s.stopWhenFaded) {
                    s.enabled = false;
                    s.time = 0;
                    s.stopWhenFaded = false;
                    continue;
                }
            } else {
                s.weight += s.targetWeight > s.weight ? step : -step;
            }
        }
        const float from = s.time;
        const float to = from + dt * s.speed;
        if (!c.events.empty() && (s.weight > 0 || s.targetWeight > 0))
            forEachEventPassed(c.events.data(), int(c.events.size()), c.length, c.loop, from, to, s.fresh,
                               [&](int e) { fire(int(i), e); });
        s.fresh = false;
        s.time = to;
        if (c.loop) {
            if (c.length > 0 && (s.time >= c.length || s.time < 0)) s.time -= std::floor(s.time / c.length) * c.length;
        } else if ((s.speed >= 0 && s.time >= c.length) || (s.speed < 0 && s.time <= 0)) {
            // A clip that plays once ends at its end.
            s.enabled = false;
            s.time = 0;
            s.weight = 0;
            s.fadeRate = 0;
        }
    }
}

}  // namespace pw
