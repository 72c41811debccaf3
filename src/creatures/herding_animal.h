// HerdingAnimal: an animal of the herding and scaring quests. Declared here with its pen, which
// the quest manager sets on the copies it makes for a herding quest; the herding AI builds the
// rest.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class HerdingAnimal : public pw::Component {
public:
    pw::Ref<pw::SceneObject> TargetPoint;  // the pen; empty: the animal bolts away when howled at

    static void describe(pw::Describe<HerdingAnimal>& d) { d.field("TargetPoint", &HerdingAnimal::TargetPoint); }
};
