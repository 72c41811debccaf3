// HerdingAnimal: an animal of the herding and scaring quests. Declared with what the rest of the
// game uses of it: its pen (set by the quest manager on the copies of a herding quest), and its
// bolt when the dog finds it at a check point.
// Waits for the herding AI: fleeing the dog, the pen, the counting.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/game_play.h"

class HerdingAnimal : public pw::Component, public CheckPointFind {
public:
    pw::Ref<pw::SceneObject> TargetPoint;  // the pen; empty: the animal bolts away when howled at

    static void describe(pw::Describe<HerdingAnimal>& d) {
        d.field("TargetPoint", &HerdingAnimal::TargetPoint);
        d.op("RunAway", &HerdingAnimal::RunAway);
    }

    // Bolts away for good. Waits for the herding AI's run.
    void RunAway() {}

    Kind checkPointKind() const override { return Kind::HerdAnimal; }
    void foundAtCheckPoint() override {
        setEnabled(true);
        RunAway();
    }
};
