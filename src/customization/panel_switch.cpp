#include "customization/panel_switch.h"

#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

void PanelSwitch::describe(pw::Describe<PanelSwitch>& d) {
    d.op("Show", &PanelSwitch::Show);
    d.op("Hide", &PanelSwitch::Hide);
    d.op("Toggle", &PanelSwitch::Toggle);
}

void PanelSwitch::Show() { object().setActive(true); }
void PanelSwitch::Hide() { object().setActive(false); }
void PanelSwitch::Toggle() { object().setActive(!object().activeSelf()); }

PW_COMPONENT(PanelSwitch)
