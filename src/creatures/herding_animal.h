// HerdingAnimal: an animal of the herding and scaring quests. Left alone it idles and wanders on
// the navigation mesh. When the dog is within its detection volume and howls, an animal with a
// pen (TargetPoint) runs there and, once close, stands and counts as herded; an animal without a
// pen bolts away from the dog and counts as scared in a scare quest (and is removed 24 s later).
// In quest index 11 the roles turn: the animals walk to the point by themselves (MoveToTarget),
// the quest is lost when one gets there, and a howl drives them off.
//
// Contents: fields, hooks, operations, check points.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "creatures/creature_kit.h"
#include "game/level_type.h"
#include "platform/core/bound_call.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/game_play.h"
#include "player/status_c.h"

namespace pw {
class Animator;
class Animation;
class AudioSource;
class NavAgent;
}  // namespace pw

class HerdingAnimal : public pw::Component, public CheckPointFind, public StatusListener {
public:
    // The quest whose animals walk to the point by themselves and are driven off by a howl.
    static constexpr int kReversedQuest = 11;

    pw::Ref<pw::SceneObject> MainModel;  // carries the agent, animation and sound source
    bool UseMecanim = false;
    bool moveFreely = false;
    bool StayIdle = false;
    bool MoveToTarget = false;  // walks to TargetPoint by itself from the start
    float walkTime = 4;
    float idleTime = 2;
    float RunAwayTime = 25;
    float MoveRadius = 75;
    float DetectRange = 50;  // radius of the detection volume
    std::string idleAnimation, walkAnimation, RunAnimation;
    float walkSpeed = 0, runSpeed = 0;
    creature::Sound idleSound;
    std::vector<creature::Sound> RunningSounds;
    creature::Sound DeathSoundClip, HurtSound;
    pw::Ref<pw::NavAgent> agent;
    pw::Ref<pw::Animator> anim;
    pw::Ref<pw::Animation> legecyAnim;
    bool isEnemyDetected = false;
    bool leftCollider = false;
    std::int32_t state = 0;  // 0 idle, 1 moving
    pw::Vec3 destPos{0};
    float tempStoppingDist = 0;  // failed draws, reset by a success
    float c_time = 0;
    bool FreezeAll = false;  // herded or dead
    pw::Ref<pw::SceneObject> Player;
    bool isDead = false;
    bool isFollowing = false;  // running to the pen
    bool RunningAway = false;  // has bolted; never cleared
    pw::Ref<pw::SceneObject> TargetPoint;  // the pen; empty: the animal bolts away when howled at
    pw::Ref<pw::AudioSource> AS;
    pw::Ref<pw::SceneObject> P_Detect;  // the detection volume among the children
    bool destFound = false;
    // Called once when the animal stands herded at its pen (scene bindings: a lesson's end).
    std::vector<pw::BoundCall> onHerded;

    static void describe(pw::Describe<HerdingAnimal>& d);

    void start() override;
    void update() override;

    void PassTransform(pw::SceneObject* playerTransform);
    void ExitCollider(pw::SceneObject* playerTransform);
    void ChangeState(int x);
    void GoIdle();
    void MoveToPoint();
    void StartWalkingFreely();
    // Bolts away from the dog (counted in a scare quest).
    void RunAway();
    void RunTowardsTarget();
    std::optional<pw::Vec3> RandomNavmeshLocation();
    bool IsDestinationReachable(pw::Vec3 TargetPos);
    void HurtEnemy();
    void Kill_Enemy();
    // A hit that leaves the animal alive plays its hurt reaction.
    void statusHurt(StatusC& s, int) override {
        if (&s.object() == &object()) HurtEnemy();
    }

    Kind checkPointKind() const override { return Kind::HerdAnimal; }
    // Found at a check point: the animal bolts, counting for no quest.
    void foundAtCheckPoint() override;

private:
    pw::Animation* clips();
    // A reachable destination: one draw, then up to ten more.
    std::optional<pw::Vec3> drawDestination();
    void bolt(bool counts);
    bool howlRose();
    void count(LevelType kind);
    std::vector<std::string> m_warned;
    bool m_howlSeen = false;
    bool m_counted = false;  // counted for the quest once
    bool m_sunk = false;
    float m_fleeLeft = 0;    // seconds of a straight flight (no destination found)
};
