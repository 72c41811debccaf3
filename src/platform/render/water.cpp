/*
 * Registers the water fields and keeps the surface on RenderWorld's list while enabled; onDisable
 * uses findService, so it does nothing if the service no longer exists.
 */
#include "platform/render/water.h"

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/render/render_world.h"

namespace pw {

void Water::describe(Describe<Water>& d) {
    d.field("size", &Water::size);
    d.field("color", &Water::color);
    d.field("waveHeight", &Water::waveHeight).range(0, 10);
    d.field("waveSpeed", &Water::waveSpeed).range(0, 100);
}

void Water::onEnable() { engine().service<RenderWorld>().add(*this); }

void Water::onDisable() {
    if (auto* w = engine().findService<RenderWorld>()) w->remove(*this);
}

PW_COMPONENT(Water)

}  // namespace pw
