// AIsetC: the hostile creature of the fight quests. An aggressive creature searches for the dog
// and its allies around it, chases the nearest, strikes it with a spawned damage carrier, flinches
// when hit and gives up when the target runs beyond lostSight (healing in full). A timid one never
// attacks: it has its wandering companion (PatrollingAiC) flee from the dog.
//
// Contents: fields, hooks, operations, routines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "creatures/creature_kit.h"
#include "creatures/patrolling_ai_c.h"
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/game_play.h"
#include "player/status_c.h"

namespace pw {
class Animator;
class Animation;
class Canvas;
class AudioSource;
}  // namespace pw

class AIsetC : public pw::Component, public StatusListener, public CheckPointFind, public WanderingLead {
public:
    bool Agressive = false;              // hunts the dog and its allies; false: timid, flees
    pw::Ref<pw::SceneObject> mainModel;  // carries the clip player; own object when empty
    pw::Ref<pw::SceneObject> followTarget;  // the body the creature chases; empty: none
    float approachDistance = 2.0f;       // at or within this flat distance it stops and attacks
    float detectRange = 15.0f;           // search radius for targets
    float lostSight = 100.0f;            // at or beyond this a chase is given up
    float speed = 4.0f;                  // chase speed, units/s
    float FleeAwayDistance = 20.0f;      // timid: flees from a dog nearer than this
    bool useMecanim = false;             // true: the state machine; false: named clips
    pw::Ref<pw::Animator> animator;      // from mainModel when empty
    std::string movingAnimation, walkAnimation, idleAnimation;
    std::vector<std::string> attackAnimation;
    std::string hurtAnimation;
    bool flinch = false;       // 0.2 s after a hit
    bool stability = false;    // hits never make it flinch
    bool freeze = false;       // an attack or skill is under way: no move, no turn
    pw::Asset<pw::ObjectTemplate> bulletPrefab;  // the attack's damage carrier
    pw::Ref<pw::SceneObject> attackPoint;        // own object when empty
    pw::Ref<pw::SceneObject> CastEffect;         // shown 0.5 s after a strike
    float attackCast = 0.3f;   // attack animation start to strike
    float attackDelay = 0.5f;  // after the strike before it may act again
    std::int32_t followState = 2;  // 0 chasing, 1 attacking, 2 idle
    float distance = 0;            // flat distance to followTarget
    std::int32_t atk = 0;
    std::int32_t matk = 0;
    pw::Vec3 knock{0};             // knock-back velocity while flinching
    bool cancelAttack = false;     // a pending strike or skill is dropped
    bool attacking = false;
    bool castSkill = false;
    pw::Ref<pw::SceneObject> gos;  // the dog, found every frame by timid creatures
    creature::Sound attackVoice, hurtVoice;
    bool aimAtTarget = true;
    float aimUpward = 0.8f;
    pw::Ref<pw::Canvas> HealthCanvas;  // the floating health bar
    bool isPatrolling = false;         // the wandering was enabled at start-up
    float distance1 = 0;               // distance to the dog (timid creatures)

    static void describe(pw::Describe<AIsetC>& d);

    void start() override;
    void update() override;

    // Hit by a damage carrier: knock-back, hurt clip, chase.
    void Flinch(pw::Vec3 dir);
    // Starts the skill routine (the cast of `skill` at the attack point).
    void ActivateSkill(pw::Asset<pw::ObjectTemplate> skill, float castTime, float delay, std::string anim,
                       float MinDist, float MaxDist);
    // The target's position at the creature's own height.
    pw::Vec3 GetDestination() const;

    // The creature's death: the AI stops; a state-machine creature plays its death and goes.
    void statusDied(StatusC& s, const std::string& tag) override;
    // Hidden at a check point: found, the creature wakes (its motor, this AI, its wandering).
    Kind checkPointKind() const override { return Kind::HiddenCreature; }
    void foundAtCheckPoint() override;
    bool leadIsIdle() const override { return followState == 2; }

    pw::Routine AttackRoutine();
    pw::Routine KnockBack();
    pw::Routine SkillRoutine(pw::Asset<pw::ObjectTemplate> skill, float castTime, float delay, std::string anim,
                             float MinDist, float MaxDist);

private:
    StatusC* status() const;
    PatrollingAiC* wandering() const;
    pw::Animation* clips() const;
    void idleAnim();
    void runAnim();
    void goIdle();
    void search();
    void fleeCheck();
    void showHealth(bool on);
    void move(const pw::Vec3& motion);
    void aim();
    void distanceCheck();
    bool dead() const;
};
