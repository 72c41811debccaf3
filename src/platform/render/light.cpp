#include "platform/render/light.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/render_world.h"

namespace pw {

void Light::describe(Describe<Light>& d) {
    d.field("color", &Light::color);
    d.field("intensity", &Light::intensity).range(0, 8);
    d.field("ambient", &Light::ambient);
    d.field("skyColor", &Light::skyColor);
    d.field("followSky", &Light::followSky);
}

void Light::onEnable() { engine().service<RenderWorld>().add(*this); }

void Light::onDisable() {
    if (auto* w = engine().findService<RenderWorld>()) w->remove(*this);
}

Sunlight sunAtTimeOfDay(float dayFraction, const Sunlight& base, float yawDegrees) {
    float f = dayFraction - std::floor(dayFraction);
    // The sun rises in the east at 0.25, stands highest at 0.5 and sets at 0.75.
    float angle = (f - 0.25f) * 2.0f * 3.14159265f;  // 0 at dawn, pi at dusk
    float elevation = std::sin(angle);                // 1 at noon, < 0 at night
    float yaw = yawDegrees * kDeg2Rad;
    Vec3 toSun(std::cos(angle) * std::cos(yaw), std::max(elevation, 0.05f), std::cos(angle) * std::sin(yaw));
    Sunlight s = base;
    s.direction = -glm::normalize(toSun);
    const Color night{0.05f, 0.07f, 0.16f, 1}, dusk{0.98f, 0.55f, 0.35f, 1};
    float day = std::clamp(elevation * 3.0f, 0.0f, 1.0f);     // 0 at night .. 1 by mid-morning
    float low = std::clamp(1.0f - std::abs(elevation) * 4.0f, 0.0f, 1.0f);  // near the horizon
    s.color = glm::mix(Color(0.15f, 0.18f, 0.3f, 1), glm::mix(base.color, dusk, low * 0.7f), day);
    s.sky = glm::mix(night, glm::mix(base.sky, dusk, low * 0.5f), std::clamp(elevation * 2.5f + 0.3f, 0.0f, 1.0f));
    s.ambient = glm::mix(Color(0.12f, 0.14f, 0.22f, 1), base.ambient, std::clamp(elevation * 2.0f + 0.4f, 0.0f, 1.0f));
    return s;
}

PW_COMPONENT(Light)

}  // namespace pw
