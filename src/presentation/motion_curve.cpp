/*
 * Samples keyed curves by walking the keys in ascending time to the first one at or past the asked
 * time, then blending linearly from the key before it. The curve first wraps the time into its key
 * span, while the gradient holds its end colours.
 */
#include "presentation/motion_curve.h"

#include <cmath>

float MotionCurve::evaluate(double time) const {
    if (keys.empty()) return 0;
    const double first = keys.front().time;
    const double span = double(keys.back().time) - first;
    if (keys.size() == 1 || !(span > 0)) return keys.front().value;
    if (!std::isfinite(time)) return keys.front().value;
    // Repeat: bring the time into [first, last).
    double t = std::fmod(time - first, span);
    // fmod keeps the sign of its first argument: with keys at 0 and 1, time -0.25 gives -0.25 and
    // is moved to 0.75.
    if (t < 0) t += span;
    t += first;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const MotionCurveKey& a = keys[i - 1];
        const MotionCurveKey& b = keys[i];
        if (t > double(b.time)) continue;
        const double w = double(b.time) - double(a.time);
        if (!(w > 0)) return b.value;
        const double f = (t - double(a.time)) / w;
        return float(double(a.value) + (double(b.value) - double(a.value)) * f);
    }
    return keys.back().value;
}

pw::Color ColorGradient::evaluate(float t) const {
    if (keys.empty()) return pw::Color(1, 1, 1, 1);
    // Written as a negated test so that a NaN also takes the first colour.
    if (!(t > keys.front().time)) return keys.front().color;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const GradientKey& a = keys[i - 1];
        const GradientKey& b = keys[i];
        if (t > b.time) continue;
        const float w = b.time - a.time;
        if (!(w > 0)) return b.color;
        return glm::mix(a.color, b.color, (t - a.time) / w);
    }
    return keys.back().color;
}
