// PanelSwitch: shows and hides the object it sits on, for the screen's buttons (open the shop,
// the customize panel, the confirmation; close a warning or the success panel). Its operations
// also work while the object is hidden, which is when "Show" is pressed. A panel that takes the
// whole screen names the one it stands in for (`replaces`, e.g. the menu under the shop): that one
// hides while this one shows and comes back when it hides, so nothing of it shows through or
// takes the keyboard's focus behind.
//   {"type": "PanelSwitch", "replaces": "@menu"}   bound as {"target": "@shop:PanelSwitch", "op": "Show"}
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class PanelSwitch : public pw::Component {
public:
    static void describe(pw::Describe<PanelSwitch>& d);
    void Show();
    void Hide();
    void Toggle();

    pw::Ref<pw::SceneObject> replaces;  // may be empty
};
