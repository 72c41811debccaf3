// AttackTriggerC: the player's fighting component. Declared here with the two camera rigs the
// quest screens switch between; the attack controller builds the rest.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class AttackTriggerC : public pw::Component {
public:
    pw::Ref<pw::SceneObject> Maincam;   // follow camera
    pw::Ref<pw::SceneObject> OtherCam;  // alternative (overview) camera

    static void describe(pw::Describe<AttackTriggerC>& d) {
        d.field("Maincam", &AttackTriggerC::Maincam);
        d.field("OtherCam", &AttackTriggerC::OtherCam);
    }
};
