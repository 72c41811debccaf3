// AIsetC: the hostile creature AI. Declared here with the target the quest manager clears when
// the player leaves play; the creature AI builds the rest.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class AIsetC : public pw::Component {
public:
    pw::Ref<pw::SceneObject> followTarget;  // the body the creature chases; empty: none

    static void describe(pw::Describe<AIsetC>& d) { d.field("followTarget", &AIsetC::followTarget); }
};
