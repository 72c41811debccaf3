// MyPatrollingAIScript: a small prey animal. It wanders in straight legs (stand, turn, walk) and
// bolts in random legs at run speed while the dog is within its detection volume. A herdable prey
// bolts only at a howl: to its pen (TargetPoint), where it counts as herded, or, without a pen,
// away from a dog close by, counting as scared. The dog can seize it (BeingEaten): the prey is
// tagged "DeathBody" with a rigid body in content, which makes it food for the eat button.
//
// Contents: fields, hooks, operations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "creatures/creature_kit.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_types.h"

namespace pw {
class Animator;
class Animation;
class AudioSource;
class NavAgent;
}  // namespace pw

class MyPatrollingAIScript : public pw::Component {
public:
    bool isMecanim = false;
    float speed = 4;       // current forward speed
    float WalkSpeed = 4;
    float RunSpeed = 10;   // also the agent's speed on a run to the pen
    float DetectRange = 25;  // radius of the detection volume
    std::int32_t state = 0;  // 0 standing, 1 moving
    std::string idleAnimation, walkAnimation, RunAnimation, inMouthAnimation;
    pw::Ref<pw::SceneObject> mainModel;  // carries the sound source, clip player and agent
    creature::Sound idleSound;
    creature::Sound DieSound;
    std::vector<creature::Sound> RunningSounds;
    float idleDuration = 2;
    float moveDuration = 3;
    float RunDuration = 10;
    float wait_ = 0;
    bool freeze = false;  // herded or seized: stands for good
    bool UseUpDownFollow = false;
    pw::Ref<pw::Animator> Anim;
    bool inChase = false;  // bolting
    pw::Ref<pw::SceneObject> Player;
    float tempIdleDuration = 0, tempRunDuration = 0;  // the calm durations during a bolt
    pw::Ref<pw::AudioSource> AS;
    bool isEnemyDetected = false;
    bool leftCollider = false;
    bool IsHerdable = false;
    bool CantRun = false;
    bool UseNavmash = false;
    pw::Ref<pw::SceneObject> TargetPoint;  // the pen
    pw::RaycastHit Hit;                    // not read
    pw::Ref<pw::NavAgent> agent;

    static void describe(pw::Describe<MyPatrollingAIScript>& d);

    void start() override;
    void update() override;
    void onCollisionEnter(const pw::Collision& collision) override;
    void onControllerHit(const pw::ControllerHit& hit) override;

    void PassTransform(pw::SceneObject* playerTransform);
    void ExitCollider(pw::SceneObject* playerTransform);
    void switchToRun(bool Run);
    void RandomTurning(bool HurdleAhed);
    // A found prey bolts for good (long legs); it counts for no quest.
    void RunAway();
    void checkHit(std::string Val);
    void BeingEaten();
    // The dog's mouth takes the prey (false) or is done with it (true).
    void DestroyEnemy(bool end);

private:
    pw::Animation* clips() const;
    bool howlStarted();
    void countFor(int questType);
    bool m_howlSeen = false;  // the howl flag as last seen (a bolt starts on its rise)
    bool m_counted = false;   // counted for the quest once
};
