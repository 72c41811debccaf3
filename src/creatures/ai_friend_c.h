// AIfriendC: a fighting companion of the clan. Declared with what the rest of the game uses of
// it: the freeze flag the quest manager raises while the dog is out of play, the animation mode
// and target, and its end at the companion's death.
// Waits for the companion AI: following, target choice, attacks and skills.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/status_c.h"

class AIfriendC : public pw::Component, public StatusListener {
public:
    pw::Ref<pw::SceneObject> master;        // whom it guards; the dog's Master point
    bool freeze = false;                    // stands still while set
    bool useMecanim = false;                // state machine (true) or named clips (false)
    pw::Ref<pw::SceneObject> followTarget;  // the nearest enemy, or the mate

    static void describe(pw::Describe<AIfriendC>& d) {
        d.field("master", &AIfriendC::master);
        d.field("freeze", &AIfriendC::freeze);
        d.field("useMecanim", &AIfriendC::useMecanim);
        d.field("followTarget", &AIfriendC::followTarget);
    }

    // The companion's death: the AI stops; a state-machine companion plays its death and goes.
    void statusDied(StatusC& s, const std::string& tag) override;
};
