/*
 * Looks up the button's key by name once, in awake, and keeps the button registered with the input
 * service while it is enabled.
 */
#include "platform/input/touch_button.h"

#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"

namespace pw {

void TouchButton::awake() {
    m_key = Key::None;
    if (keyName.empty()) return;
    if (auto k = keyFromName(keyName)) m_key = *k;
    else log::error("input", "TouchButton on {}: unknown key \"{}\"", object().name(), keyName);
}

void TouchButton::onEnable() { Input::service().addControl(this); }

void TouchButton::onDisable() {
    // Fingers still on the button are forgotten; a release that comes later finds zero, and
    // pointerUp leaves it there.
    m_held = 0;
    Input::service().removeControl(this);
}

void TouchButton::describe(Describe<TouchButton>& d) {
    d.base<Graphic>();
    d.field("buttonName", &TouchButton::buttonName);
    d.field("keyName", &TouchButton::keyName);
    d.field("label", &TouchButton::label);
}

PW_COMPONENT(TouchButton)

}  // namespace pw
