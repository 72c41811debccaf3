// FollowPlayer: a peaceful follower (the kid, a mate, a herd follower). It walks after its master
// and runs when it falls far behind; it stands while the quest manager holds its freeze flag.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "creatures/creature_kit.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/game_play.h"

namespace pw {
class Animator;
class Animation;
class CharacterController;
}  // namespace pw

class FollowPlayer : public pw::Component, public CheckPointFind {
public:
    enum class AIStatef : std::int32_t { Pausing = 1, Idle = 2, FollowMaster = 3 };

    pw::Ref<pw::SceneObject> master;
    pw::Ref<pw::SceneObject> mainModel;
    bool useMecanim = false;
    bool isMate = false;      // the dog's mate: found with hearts
    bool isHerdable = false;  // a herd follower: its keeping distance varies
    pw::Ref<pw::Animator> animator;
    float detectRange = 50;
    float startFollowDistance = 2;
    float masterDistance = 1;  // keeping distance
    float RunSpeed = 7;
    float WalkSpeed = 3;
    float speed = 3;
    std::string movingAnimation, idleAnimation, hurtAnimation;
    bool freeze = false;  // stands still while set
    AIStatef followState = AIStatef::Idle;
    creature::Sound hurtVoice;
    pw::Ref<pw::CharacterController> controller;

    static void describe(pw::Describe<FollowPlayer>& d);

    void start() override;
    void update() override;

    Kind checkPointKind() const override { return Kind::Follower; }
    void foundAtCheckPoint() override { setEnabled(true); }
    bool isMateFind() const override { return isMate; }

private:
    pw::Animation* clips() const;
    void runAnim(bool run);
};

template <>
struct pw::EnumNames<FollowPlayer::AIStatef> {
    // Value 0 names no state; the loader takes only the names below by their values.
    static constexpr std::array<std::string_view, 4> names{"", "Pausing", "Idle", "FollowMaster"};
};
