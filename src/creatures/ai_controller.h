// AIController: a hostile creature that roams the navigation mesh, notices the dog through its
// detection volume (PassTransform / ExitCollider), runs straight at it, strikes with one of its
// attacks (the attack animation calls OnAttack(x) at the strike) and sinks away after death.
// Health and death live in its StatusC; the status's death message calls Kill_Enemy.
//
// Contents: the attack record, fields, hooks, operations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "creatures/creature_kit.h"
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/status_c.h"

namespace pw {
class Animator;
class AudioSource;
class NavAgent;
}  // namespace pw

// One attack: the carrier spawned at each point, and the pause after the start of the strike
// and again after its moment.
struct EnemyProjectiles {
    pw::Asset<pw::ObjectTemplate> prefab;
    std::vector<pw::Ref<pw::SceneObject>> spawnPoints;
    float attackDelay = 0;

    static void describe(pw::Describe<EnemyProjectiles>& d);
};

class AIController : public pw::Component, public StatusListener {
public:
    bool moveFreely = false;
    bool StayIdle = false;
    bool Aggressive = false;
    bool isAnimal = false;
    float walkTime = 4;
    float idleTime = 2;
    float MoveRadius = 75;
    float DetectRange = 50;  // radius of the detection volume (PlayerDetector)
    float LostSightDistance = 75;
    float AttackDistance = 0;
    pw::Vec3 destPos{0};
    float walkSpeed = 0;
    float runSpeed = 0;
    creature::Sound DeathSoundClip;
    creature::Sound HurtSound;
    pw::Ref<pw::NavAgent> agent;
    pw::Ref<pw::Animator> anim;
    bool isEnemyDetected = false;
    bool leftCollider = false;
    std::int32_t state = 0;  // 0 idle, 1 walking freely, 3 chasing
    float tempStoppingDist = 0;  // unreachable free-walk picks
    float c_time = 0;            // the one countdown: idle, walk, or after a strike
    bool FreezeAll = false;
    bool startMove = false;
    bool isAttacking = false;
    bool PlayerDied = false;  // the dog died or is out of play
    pw::Ref<pw::SceneObject> Player;
    std::vector<EnemyProjectiles> Attacks;
    bool isDead = false;
    std::vector<creature::Sound> RoboSounds;
    bool isFollowing = false;
    pw::Ref<pw::AudioSource> AS;

    static void describe(pw::Describe<AIController>& d);

    void start() override;
    void update() override;

    void ChangeState(int x);
    void GoIdle();
    void StartWalkingFreely();
    // A random point on the mesh within MoveRadius; nothing when the draw finds no mesh.
    std::optional<pw::Vec3> RandomNavmeshLocation();
    bool IsDestinationReachable(pw::Vec3 TargetPos);
    void StartFollowingPlayer();
    void PrepareToAttack(int x);
    void OnAttack(int x);
    void CanAttackAgain(int x);
    void PassTransform(pw::SceneObject* playerTransform);
    void ExitCollider(pw::SceneObject* playerTransform);
    void HurtEnemy();
    void Kill_Enemy();

    // The dog's status died: no more chases or strikes until the dog is back in play.
    void statusDied(StatusC& s, const std::string& tag) override;
    // A hit that leaves the creature alive plays its hurt reaction.
    void statusHurt(StatusC& s, int) override {
        if (&s.object() == &object()) HurtEnemy();
    }
    // The quest put the dog into play (true) or took it out: every creature's PlayerDied.
    static void dogInPlay(bool inPlay);

private:
    void clearMoveFlags();
    void stopAgent();
    float playerDistance() const;
    std::vector<std::string> m_warned;
    bool m_sunk = false;  // the removal after sinking is scheduled
};
