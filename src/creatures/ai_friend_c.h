// AIfriendC: a fighting companion of the clan. Declared here with the freeze flag the quest
// manager raises and lowers while the player is out of play; the companion AI builds the rest.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class AIfriendC : public pw::Component {
public:
    bool freeze = false;  // stands still while set

    static void describe(pw::Describe<AIfriendC>& d) { d.field("freeze", &AIfriendC::freeze); }
};
