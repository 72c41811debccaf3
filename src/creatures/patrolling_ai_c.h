// PatrollingAiC: a creature's wandering between rests and moves. Declared with the fields the
// character status sets while the creature is iced and its end at the creature's death.
// Waits for the wandering itself: rests, moves, bolts.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "player/status_c.h"

class PatrollingAiC : public pw::Component, public StatusListener {
public:
    float idleDuration = 2.0f;  // seconds of rest before the next move
    float moveDuration = 3.0f;  // seconds of a move
    bool Run = false;           // true while fleeing
    pw::Ref<pw::SceneObject> Target;             // marker shown while the super attack targets
    pw::Ref<pw::SceneObject> SelectedParticles;  // shown once the super attack picked the creature

    static void describe(pw::Describe<PatrollingAiC>& d) {
        d.field("idleDuration", &PatrollingAiC::idleDuration);
        d.field("moveDuration", &PatrollingAiC::moveDuration);
        d.field("Run", &PatrollingAiC::Run);
        d.field("Target", &PatrollingAiC::Target);
        d.field("SelectedParticles", &PatrollingAiC::SelectedParticles);
    }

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
};
