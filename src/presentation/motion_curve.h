// The curve and gradient that material motion evaluates over time.
//
// MotionCurve: keys joined by straight lines; outside its keys the curve repeats, so a curve from
// (0, 0) to (1, 1) reads the time modulo 1. The default is that curve.
//   {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}
// ColorGradient: colour keys over [0, 1], joined by straight lines and held flat past the ends.
// The default is plain white over the whole cycle.
//   {"keys": [{"time": 0, "color": "#ff0000"}, {"time": 1, "color": "#0000ff"}]}
#pragma once
#include <vector>

#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/reflect_json.h"  // the describe below is defined in the class

struct MotionCurveKey {
    float time = 0;
    float value = 0;

    static void describe(pw::Describe<MotionCurveKey>& d) {
        d.field("time", &MotionCurveKey::time);
        d.field("value", &MotionCurveKey::value);
    }
};

struct MotionCurve {
    std::vector<MotionCurveKey> keys{{0, 0}, {1, 1}};  // in ascending time

    static void describe(pw::Describe<MotionCurve>& d) { d.field("keys", &MotionCurve::keys); }
    // 0 without keys; the one key's value with one key (or keys all at one time). The time is
    // double so hours of play still wrap to the exact phase.
    float evaluate(double time) const;
};

struct GradientKey {
    float time = 0;
    pw::Color color{1, 1, 1, 1};

    static void describe(pw::Describe<GradientKey>& d) {
        d.field("time", &GradientKey::time);
        d.field("color", &GradientKey::color);
    }
};

struct ColorGradient {
    std::vector<GradientKey> keys{{0, pw::Color(1, 1, 1, 1)}, {1, pw::Color(1, 1, 1, 1)}};  // ascending time

    static void describe(pw::Describe<ColorGradient>& d) { d.field("keys", &ColorGradient::keys); }
    // White without keys.
    pw::Color evaluate(float t) const;
};
