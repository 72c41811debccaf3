// PatrollingAiC: a hostile creature's wandering between rests and moves, and the flight of a
// timid one (Run, set by AIsetC's flee check). It moves only while the creature's AIsetC is idle;
// the AI hands it its model, animation mode and clips at start-up.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/status_c.h"

namespace pw {
class Animator;
class Animation;
}  // namespace pw

// What the wandering asks of the creature's hostile AI (AIsetC implements it): whether the AI is
// idle, the only time the creature wanders.
class WanderingLead {
public:
    virtual bool leadIsIdle() const = 0;

protected:
    ~WanderingLead() = default;
};

class PatrollingAiC : public pw::Component, public StatusListener {
public:
    float walkSpeed = 1.5f;  // while wandering
    float runSpeed = 2.5f;   // while fleeing
    float speed = 4.0f;      // current speed
    pw::Ref<pw::Component> ai;  // the hostile AI on the same object (its AIsetC)
    std::int32_t state = 0;  // 0 resting, 1 moving
    std::string movingAnimation, walkAnimation, idleAnimation;  // copied from ai
    pw::Ref<pw::SceneObject> mainModel;
    float idleDuration = 2.0f;  // seconds of rest before the next move
    float moveDuration = 3.0f;  // seconds of a move
    float Duration = 0, d2 = 0;  // the scene's rest and move durations, restored after a flight
    bool useMecanim = false;
    pw::Ref<pw::Animator> animator;
    bool Run = false;   // true while fleeing
    float wait = 0;     // seconds spent in the current rest or move
    pw::Ref<pw::SceneObject> Target;             // hidden at start-up
    pw::Ref<pw::SceneObject> SelectedParticles;  // not used by the wandering
    pw::Ref<pw::SceneObject> Player;
    std::int32_t i = 0;  // 1 once the flight has turned

    static void describe(pw::Describe<PatrollingAiC>& d);

    void start() override;
    void update() override;
    void onControllerHit(const pw::ControllerHit& hit) override;

    // Turns to a random heading and starts a move (a flight leg when Run).
    void RandomTurning();

    // Iced: the creature rests instead of moving.
    void statusIced(StatusC& s) override {
        Run = false;
        idleDuration = 6;
        moveDuration = 0;
    }
    // An enemy's death ends its wandering.
    void statusDied(StatusC& s, const std::string& tag) override {
        if (tag == "Enemy" && &s.object() == &object()) setEnabled(false);
    }

private:
    pw::Animation* clips() const;
    void idleAnim();
};
