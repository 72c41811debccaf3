// PlayerMecanimAnimationC: drives a state-machine character's animation. Declared here with the
// pose call the character status uses; the animation drivers build the rest.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class PlayerMecanimAnimationC : public pw::Component {
public:
    static void describe(pw::Describe<PlayerMecanimAnimationC>& d);
    // Plays the named state at once on the character's state machine.
    void PlayAnim(std::string name);
};
