// Event crossing (included by animation_event.h); inline because the animation loop calls it
// for every playing clip that has events.
#pragma once
#include <algorithm>
#include <cmath>

namespace pw {

template <class F>
void forEachEventPassed(const AnimationEvent* events, int count, float length, bool loop, float from,
                        float to, bool includeFrom, F&& fire, int maxPasses) {
    if (count <= 0 || (to == from && !includeFrom)) return;
    const bool forward = to >= from;
    auto inRange = [&](float t) {
        if (forward) return (t > from || (includeFrom && t == from)) && t <= to;
        return (t < from || (includeFrom && t == from)) && t >= to;
    };
    if (!loop || length <= 0) {
        if (forward) {
            for (int i = 0; i < count; ++i)
                if (inRange(events[i].time)) fire(i);
        } else {
            for (int i = count - 1; i >= 0; --i)
                if (inRange(events[i].time)) fire(i);
        }
        return;
    }
    const long first = long(std::floor(from / length));
    const long last = long(std::floor(to / length));
    if (forward) {
        const long end = std::min(last, first + maxPasses - 1);
        for (long k = first; k <= end; ++k) {
            const float base = float(k) * length;
            for (int i = 0; i < count; ++i)
                if (inRange(base + events[i].time)) fire(i);
        }
    } else {
        const long end = std::max(last, first - maxPasses + 1);
        for (long k = first; k >= end; --k) {
            const float base = float(k) * length;
            for (int i = count - 1; i >= 0; --i)
                if (inRange(base + events[i].time)) fire(i);
        }
    }
}

}  // namespace pw
