/*
 * Exposes the sun's settings as reflected fields and keeps the light registered with the render
 * world from enable to disable.
 */
#include "platform/render/light.h"

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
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
    // Unlike onEnable, this accepts a missing render world and does nothing.
    if (auto* w = engine().findService<RenderWorld>()) w->remove(*this);
}

PW_COMPONENT(Light)

}  // namespace pw
