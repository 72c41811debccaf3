/*
 * Derives the sun's direction, its light and the sky's colour from a single number, the time of
 * day. update advances that number and stores it, while the light and colour getters compute
 * afresh from the sun's height on each call, so they agree with each other. The free functions at
 * the end reach a sky through a scene reference or the main one.
 */
#include "platform/kits/sky.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/storage/settings.h"

namespace pw {

namespace {
const Color kNightSky{0.02f, 0.03f, 0.08f, 1};
const Color kDawnSky{0.85f, 0.52f, 0.36f, 1};
const Color kDaySky{0.45f, 0.66f, 0.95f, 1};
const Color kLowSun{1.0f, 0.55f, 0.28f, 1};
const Color kHighSun{1.0f, 0.97f, 0.9f, 1};
}  // namespace

Sky* Sky::main() {
    for (Sky* s : Engine::current().findObjectsOfType<Sky>())
        if (s->enabled()) return s;
    return nullptr;
}

void Sky::setTimeOfDay(float t) {
    // A NaN or infinity has no place in the day, so the current time is kept.
    if (!std::isfinite(t)) return;
    t = t - std::floor(t);
    // A tiny negative such as -1e-9 rounds to exactly 1 after the floor is taken off; it becomes 0
    // to keep the time below 1.
    m_timeOfDay = t >= 1.0f ? 0.0f : t;
}

Vec3 Sky::sunDirection() const {
    // The sun rises in the east (+X) at 0.25, stands highest at 0.5 and sets in the west at 0.75.
    float a = (m_timeOfDay - 0.25f) * 2.0f * 3.14159265f;
    Vec3 d(std::cos(a), std::sin(a), 0);
    Quat tilt = angleAxis(sunTilt, kRight);  // leans the noon sun towards +Z
    return glm::normalize(tilt * d);
}

float Sky::sunIntensity() const {
    float h = sunDirection().y;
    // Reaches 1 at a height of 0.25, about 14 degrees up.
    return clamp01(h * 4.0f);  // full a little above the horizon
}

Color Sky::sunColor() const {
    float h = clamp01(sunDirection().y * 2.0f);
    Color c = glm::mix(kLowSun, kHighSun, h) * sunIntensity();
    // Scaling by the intensity also scaled alpha, so it is set back to 1.
    c.a = 1;
    return c;
}

Color Sky::skyColor() const {
    float h = sunDirection().y;
    // Both blends meet at the dawn colour at height 0.1, so the sky never jumps. At 0.25 it is
    // halfway from dawn to day: (0.25 - 0.1) / 0.3 = 0.5.
    if (h <= -0.2f) return kNightSky;
    if (h < 0.1f) return glm::mix(kNightSky, kDawnSky, (h + 0.2f) / 0.3f);
    if (h < 0.4f) return glm::mix(kDawnSky, kDaySky, (h - 0.1f) / 0.3f);
    return kDaySky;
}

void Sky::update() {
    if (advance && secondsPerDay > 0) setTimeOfDay(m_timeOfDay + Time::deltaTime() / secondsPerDay);
    // Stored even when the clock is not advancing, so a time set by hand is kept too.
    if (!saveKey.empty()) Settings::setFloat(saveKey, m_timeOfDay);
}

void Sky::describe(Describe<Sky>& d) {
    d.field("timeOfDay", &Sky::m_timeOfDay).range(0, 1);
    d.field("secondsPerDay", &Sky::secondsPerDay);
    d.field("advance", &Sky::advance);
    d.field("saveKey", &Sky::saveKey);
    d.field("sunTilt", &Sky::sunTilt).range(-89, 89);
    d.op("SetTimeOfDay", &Sky::SetTimeOfDayOp);
}

namespace {
// The sky set in the scene, else the scene's main sky.
Sky* skyOf(const Ref<SceneObject>& sky) {
    // An object that is set but has no sky on it or below it also falls through to the main sky.
    if (sky)
        if (auto* s = sky->getInChildren<Sky>(true)) return s;
    return Sky::main();
}
}  // namespace

void setSkyTime(const Ref<SceneObject>& sky, float dayFraction) {
    if (auto* s = skyOf(sky)) s->setTimeOfDay(dayFraction);
}

float skyTime(const Ref<SceneObject>& sky, float fallback) {
    auto* s = skyOf(sky);
    return s ? s->timeOfDay() : fallback;
}

PW_COMPONENT(Sky)

}  // namespace pw
