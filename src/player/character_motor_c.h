// CharacterMotorC: moves a character through its character controller. Declared here as the
// component the character status switches off at death; the motor builds the movement.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class CharacterMotorC : public pw::Component {
public:
    bool canControl = true;  // input moves the character while set

    static void describe(pw::Describe<CharacterMotorC>& d) { d.field("canControl", &CharacterMotorC::canControl); }
};
