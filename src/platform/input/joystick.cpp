/*
 * Turns a finger's screen position into a stick vector and registers the control with the input
 * service while it is enabled. Moves count only between pointerDown and pointerUp, and disabling
 * releases the stick first so no value stays behind.
 */
#include "platform/input/joystick.h"

#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/ui_rect.h"

namespace pw {

void Joystick::pointerDown(Vec2 p) {
    m_held = true;
    pointerMove(p);
}

void Joystick::pointerMove(Vec2 p) {
    if (!m_held) return;
    UiRect* r = get<UiRect>();
    if (!r) return;
    Rect sr = r->screenRect();
    float scale = r->scaleFactor();
    // With radius 0, a 200 by 100 rectangle gives a reach of 50, so a finger 30 right of the
    // centre reads 0.6.
    float reach = (radius > 0 ? radius * scale : 0.5f * std::min(sr.width, sr.height));
    if (reach <= 0) return;
    Vec2 v = (p - sr.center()) / reach;
    float len = glm::length(v);
    if (len > 1.0f) v /= len;
    // The dead zone only cuts off small values; the rest is not rescaled.
    m_value = len < deadZone ? Vec2(0) : v;
}

void Joystick::pointerUp() {
    m_held = false;
    m_value = Vec2(0);
}

void Joystick::onEnable() { Input::service().addControl(this); }

void Joystick::onDisable() {
    pointerUp();
    Input::service().removeControl(this);
}

void Joystick::describe(Describe<Joystick>& d) {
    d.base<Graphic>();
    d.field("horizontalAxis", &Joystick::horizontalAxis);
    d.field("verticalAxis", &Joystick::verticalAxis);
    d.field("radius", &Joystick::radius);
    d.field("deadZone", &Joystick::deadZone).range(0, 1);
    d.field("knobSprite", &Joystick::knobSprite);
}

PW_COMPONENT(Joystick)

}  // namespace pw
