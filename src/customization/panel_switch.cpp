/*
 * Switches the component's own object and an optional second one in opposite directions, and
 * registers the operations by name.
 */
#include "customization/panel_switch.h"

#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

void PanelSwitch::describe(pw::Describe<PanelSwitch>& d) {
    d.op("Show", &PanelSwitch::Show);
    d.op("Hide", &PanelSwitch::Hide);
    d.op("Toggle", &PanelSwitch::Toggle);
    d.field("replaces", &PanelSwitch::replaces);
}

void PanelSwitch::Show() {
    if (replaces && replaces.get() != &object()) replaces->setActive(false);
    object().setActive(true);
}

void PanelSwitch::Hide() {
    object().setActive(false);
    // Skipped when empty or when it names this object, which would otherwise be switched straight
    // back on.
    if (replaces && replaces.get() != &object()) replaces->setActive(true);
}

void PanelSwitch::Toggle() {
    if (object().activeSelf()) Hide();
    else Show();
}

PW_COMPONENT(PanelSwitch)
