// PanelSwitch: shows and hides the object it sits on, for the screen's buttons (open the shop,
// the customize panel, the confirmation; close a warning or the success panel). Its operations
// also work while the object is hidden, which is when "Show" is pressed.
//   {"type": "PanelSwitch"}   bound as {"target": "@cartpanel:PanelSwitch", "op": "Show"}
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class PanelSwitch : public pw::Component {
public:
    static void describe(pw::Describe<PanelSwitch>& d);
    void Show();
    void Hide();
    void Toggle();
};
