// FollowPlayer: a follower (pet, kid, mate). Declared with what the rest of the game uses of it:
// the freeze flag the quest manager raises while the dog is out of play, the mate switch, and its
// start when the dog finds it at a check point.
// Waits for the follower behaviour: the master, the follow and idle steps.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "player/game_play.h"

class FollowPlayer : public pw::Component, public CheckPointFind {
public:
    bool freeze = false;   // stands still while set
    bool isMate = false;   // the dog's mate: found with hearts

    static void describe(pw::Describe<FollowPlayer>& d) {
        d.field("freeze", &FollowPlayer::freeze);
        d.field("isMate", &FollowPlayer::isMate);
    }

    Kind checkPointKind() const override { return Kind::Follower; }
    void foundAtCheckPoint() override { setEnabled(true); }
    bool isMateFind() const override { return isMate; }
};
