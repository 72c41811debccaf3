// SwitchAimModeC: key P toggles the player between the normal view and the aiming view: the
// attack controller's aiming type, the follow camera's target and height, and its lock-on.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class ARPGcameraC;

class SwitchAimModeC : public pw::Component {
public:
    float targetHeightNormal = 1.6f;
    float targetHeightRayCast = 1.2f;

    static void describe(pw::Describe<SwitchAimModeC>& d);
    void update() override;
    void SwitchMode();

    // True while the player aims (the attack controller's aiming type is Raycast).
    bool aiming() const;

private:
    ARPGcameraC* followCamera() const;
    bool m_aiming = false;  // the mode, for an attack controller that keeps none
};
