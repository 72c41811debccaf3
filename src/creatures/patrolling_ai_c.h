// PatrollingAiC: a creature's wandering between rests and moves. Declared here with the fields
// the character status sets while the creature is iced; the creature AI builds the wandering.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class PatrollingAiC : public pw::Component {
public:
    float idleDuration = 2.0f;  // seconds of rest before the next move
    float moveDuration = 3.0f;  // seconds of a move
    bool Run = false;           // true while fleeing

    static void describe(pw::Describe<PatrollingAiC>& d) {
        d.field("idleDuration", &PatrollingAiC::idleDuration);
        d.field("moveDuration", &PatrollingAiC::moveDuration);
        d.field("Run", &PatrollingAiC::Run);
    }
};
