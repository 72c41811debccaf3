// AIsetC: the hostile creature AI. Declared with what the rest of the game uses of it: the
// chased target (cleared by the quest manager when the dog leaves play), the animation mode, the
// hit reaction, its end at the creature's death and its waking at a check point.
// Waits for the hostile creature AI: hunting, attacks, give-up and flight.
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/game_play.h"
#include "player/status_c.h"

class AIsetC : public pw::Component, public StatusListener, public CheckPointFind {
public:
    pw::Ref<pw::SceneObject> followTarget;  // the body the creature chases; empty: none
    bool useMecanim = false;                // true: animate through the state machine; false: named clips

    static void describe(pw::Describe<AIsetC>& d);

    // Hit by a damage carrier with flinch set. Waits for the hostile AI's knock-back and hurt clip.
    void Flinch(pw::Vec3 dir) {}

    // The creature's death: the AI stops; a state-machine creature plays its death and goes.
    void statusDied(StatusC& s, const std::string& tag) override;
    // Hidden at a check point: found, the creature wakes (its motor, this AI, its wandering).
    Kind checkPointKind() const override { return Kind::HiddenCreature; }
    void foundAtCheckPoint() override;
};
