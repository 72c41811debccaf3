// MyPatrollingAIScript. Contents: 1. fields  2. start-up and detection  3. bolts and headings
// 4. per frame  5. contacts and the mouth
#include "creatures/my_patrolling_ai_script.h"

#include "game/game_events.h"
#include "game/world_flags.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "player/player_attack_state.h"

// ---- 1. Fields ------------------------------------------------------------------------------

void MyPatrollingAIScript::describe(pw::Describe<MyPatrollingAIScript>& d) {
    using M = MyPatrollingAIScript;
    d.field("isMecanim", &M::isMecanim);
    d.field("speed", &M::speed).range(0, 1000);
    d.field("WalkSpeed", &M::WalkSpeed).range(0, 1000);
    d.field("RunSpeed", &M::RunSpeed).range(0, 1000);
    d.field("DetectRange", &M::DetectRange).range(0, 1e5);
    // The range matches the two states that update handles: 0 stands until idleDuration has
    // passed, 1 moves until moveDuration has passed.
    d.field("state", &M::state).range(0, 1);
    d.field("idleAnimation", &M::idleAnimation);
    d.field("walkAnimation", &M::walkAnimation);
    d.field("RunAnimation", &M::RunAnimation);
    d.field("inMouthAnimation", &M::inMouthAnimation);
    d.field("mainModel", &M::mainModel);
    d.field("idleSound", &M::idleSound);
    d.field("DieSound", &M::DieSound);
    d.field("RunningSounds", &M::RunningSounds);
    d.field("idleDuration", &M::idleDuration).range(0, 1e6);
    d.field("moveDuration", &M::moveDuration).range(0, 1e6);
    d.field("RunDuration", &M::RunDuration).range(0, 1e6);
    d.field("wait_", &M::wait_);
    d.field("freeze", &M::freeze);
    d.field("UseUpDownFollow", &M::UseUpDownFollow);
    d.field("Anim", &M::Anim);
    d.field("inChase", &M::inChase);
    d.field("Player", &M::Player);
    d.field("tempIdleDuration", &M::tempIdleDuration);
    d.field("tempRunDuration", &M::tempRunDuration);
    d.field("AS", &M::AS);
    d.field("isEnemyDetected", &M::isEnemyDetected);
    d.field("leftCollider", &M::leftCollider);
    d.field("IsHerdable", &M::IsHerdable);
    d.field("CantRun", &M::CantRun);
    d.field("UseNavmash", &M::UseNavmash);
    d.field("TargetPoint", &M::TargetPoint);
    d.field("agent", &M::agent);
    d.op("PassTransform", &M::PassTransform);
    d.op("ExitCollider", &M::ExitCollider);
    d.op("switchToRun", &M::switchToRun);
    d.op("RandomTurning", &M::RandomTurning);
    d.op("RunAway", &M::RunAway);
    // ObstacleProbe sends "checkHit" as a message with the name of the object its ray met, so this
    // name has to stay the same on both sides.
    d.op("checkHit", &M::checkHit);
    d.op("BeingEaten", &M::BeingEaten);
    d.op("DestroyEnemy", &M::DestroyEnemy);
}

// ---- 2. Start-up and detection --------------------------------------------------------------

pw::Animation* MyPatrollingAIScript::clips() const {
    // Falls back to the prey's own object, so it also works before start has filled in mainModel.
    pw::SceneObject* m = mainModel ? mainModel.get() : &object();
    return m->get<pw::Animation>();
}

void MyPatrollingAIScript::start() {
    // Has to come first: the sound source and agent lookups below go through mainModel.
    if (!mainModel) mainModel = &object();
    if (!AS) AS = mainModel->get<pw::AudioSource>();
    if (!Anim) Anim = object().get<pw::Animator>();
    // Replaces any speed set in content; from here on only switchToRun changes it, between
    // WalkSpeed and RunSpeed.
    speed = WalkSpeed;
    if (IsHerdable && !agent) agent = mainModel->get<pw::NavAgent>();
    if (UseNavmash && !agent)
        pw::log::warn("creatures", "{}: MyPatrollingAIScript runs to its pen without a NavAgent; it runs straight",
                      object().name());
    // update moves the prey only through one of these two components. With neither, its states and
    // timers still run but the position stays put.
    if (!object().get<pw::CharacterController>() && !object().get<pw::Rigidbody>())
        pw::log::warn("creatures", "{}: MyPatrollingAIScript has neither capsule nor rigid body; it does not move",
                      object().name());
}

// Takes note of the dog on entry. A prey that is not herdable bolts at once; a herdable one bolts
// here only if the dog is already howling, and otherwise update waits for the next howl, with
// isEnemyDetected as its condition.
void MyPatrollingAIScript::PassTransform(pw::SceneObject* playerTransform) {
    pw::log::game("Passed Transform = " + object().name());
    if (!playerTransform || !playerTransform->compareTag("Player") || isEnemyDetected || inChase) return;
    Player = playerTransform;
    isEnemyDetected = true;
    leftCollider = false;
    const PlayerAttackState* a = playerTransform->get<PlayerAttackState>();
    if (!IsHerdable || (a && a->isHowling)) switchToRun(true);
}

// Ends a bolt when the dog leaves. Outside a bolt there is nothing to undo, so the call is
// ignored.
void MyPatrollingAIScript::ExitCollider(pw::SceneObject* playerTransform) {
    pw::log::game("Exit Collider = " + object().name());
    if (!playerTransform || !playerTransform->compareTag("Player") || leftCollider || !inChase) return;
    isEnemyDetected = false;
    leftCollider = true;
    switchToRun(false);
}

// ---- 3. Bolts and headings ------------------------------------------------------------------

void MyPatrollingAIScript::switchToRun(bool Run) {
    // Blocks both directions: a prey that cannot run never enters the chase, so it has no calm
    // values to restore either.
    if (CantRun) return;
    if (Run) {
        speed = RunSpeed;
        if (isMecanim) {
            creature::setBool(Anim.get(), "walk", false);
            creature::setBool(Anim.get(), "run", true);
        } else {
            creature::crossFade(clips(), RunAnimation);
        }
        // A bolt started during a bolt keeps the calm durations saved by the first.
        if (!inChase) {
            tempIdleDuration = idleDuration;
            tempRunDuration = moveDuration;
        }
        // Set after the durations are saved, which depends on the old value, and before
        // RandomTurning, which reads it to choose the pen and to leave the walk animation alone.
        inChase = true;
        // Nearly joins the legs of a bolt: the prey stands for only about 0.1 s before it takes a
        // new heading.
        idleDuration = 0.1f;
        moveDuration = RunDuration;
        if (AS && !RunningSounds.empty()) creature::playRandom(AS.get(), RunningSounds, true);
        RandomTurning(false);
        return;
    }
    speed = WalkSpeed;
    if (isMecanim) {
        creature::setBool(Anim.get(), "run", false);
        creature::setBool(Anim.get(), "walk", true);
    } else {
        creature::crossFade(clips(), walkAnimation);
    }
    creature::replaceWith(AS.get(), idleSound);
    // Outside a bolt the saved durations are 0, so restoring them without this check would wipe
    // out the calm timing. With the defaults, a bolt turns 2 and 3 into 0.1 and 10, and this puts
    // 2 and 3 back.
    if (inChase) {
        idleDuration = tempIdleDuration;
        moveDuration = tempRunDuration;
    }
    inChase = false;
    tempIdleDuration = tempRunDuration = 0;
    // Wandering moves the body directly from update, so the agent must not go on steering towards
    // the pen.
    if (UseNavmash && agent) {
        agent->setStopped(true);
        agent->setEnabled(false);
    }
}

// Starts a new leg. A bolting herdable prey with a pen heads for it; otherwise the heading is
// random. With HurdleAhed set the pen is passed over, so the prey turns off from an obstacle, and
// the next leg started by update aims at the pen again.
void MyPatrollingAIScript::RandomTurning(bool HurdleAhed) {
    const int a = pw::Random::range(0, 360);
    const int b = pw::Random::range(-35, 35);
    if (IsHerdable && inChase && TargetPoint && !HurdleAhed) {
        creature::faceFlat(transform(), TargetPoint->transform().position());
        if (UseNavmash && agent) {
            agent->setEnabled(true);
            agent->setStopped(false);
            agent->speed = RunSpeed;
            agent->setDestination(TargetPoint->transform().position());
        }
    } else {
        // Only the yaw is always redrawn; pitch changes by up to 35 degrees either way if
        // UseUpDownFollow is set, and roll is kept.
        const pw::Vec3 e = transform().eulerAngles();
        transform().setEulerAngles(pw::Vec3(UseUpDownFollow ? float(b) : e.x, float(a), e.z));
    }
    if (!inChase) {
        if (UseNavmash && agent) {
            agent->setStopped(true);
            agent->setEnabled(false);
        }
        if (isMecanim) creature::setBool(Anim.get(), "walk", true);
        else creature::crossFade(clips(), walkAnimation);
    }
    // wait_ times both standing and moving, so it restarts with each change of state.
    wait_ = 0;
    state = 1;
}

void MyPatrollingAIScript::RunAway() {
    // Has to be set before the call, because switchToRun copies RunDuration into moveDuration.
    RunDuration = 50;
    switchToRun(true);
}

// ---- 4. Per frame ---------------------------------------------------------------------------

void MyPatrollingAIScript::countFor(int questType) {
    GameEvents* events = GameEvents::receiver();
    // m_counted is set only when the quest matches, so a call made without a receiver or during
    // another quest does not use up the prey's single count.
    if (m_counted || !events || int(events->questType()) != questType) return;
    m_counted = true;
    events->objectiveReached(LevelType(questType), 0);
}

void MyPatrollingAIScript::update() {
    // The howl is seen every frame so that a bolt starts on its rise only, once per howl.
    const PlayerAttackState* dogAttack = Player ? Player->get<PlayerAttackState>() : creature::dogAttackState();
    const bool howling = dogAttack && dogAttack->isHowling;
    // True only in the first frame of a howl: for a howl seen over three frames it gives true,
    // false, false. It is worked out before the early returns below, so a howl that began during a
    // freeze does not start a bolt afterwards.
    const bool howlRose = howling && !m_howlSeen;
    m_howlSeen = howling;

    const float dt = pw::Time::deltaTime();
    if (freeze || WorldFlags::freezeAll) {
        if (isMecanim || idleAnimation.empty()) {
            creature::setBool(Anim.get(), "walk", false);
        } else {
            creature::crossFade(clips(), idleAnimation);
            if (IsHerdable && inChase && UseNavmash && agent) {
                inChase = false;
                agent->setStopped(true);
                agent->setEnabled(false);
            }
        }
        if (AS && idleSound && !AS->isPlaying()) AS->playOneShot(idleSound);
        // Cleared every frozen frame, so when a world freeze lifts the prey stands for a full
        // idleDuration before its next leg.
        wait_ = 0;
        state = 0;
        return;
    }
    // The limit is drawn anew each frame, so animals stop at varying distances from the pen. At
    // distance 4 a draw of 5 herds the prey and a draw of 3 lets it run on; below 2 it is herded
    // whatever the draw.
    if (IsHerdable && inChase && TargetPoint &&
        glm::length(TargetPoint->transform().position() - transform().position()) < float(pw::Random::range(2, 6))) {
        pw::log::game("Herded : " + object().name());
        freeze = true;
        countFor(int(LevelType::Herding));
        return;
    }
    if (state == 1) {
        // Scaled by frame time: at speed 4 and a frame of 0.02 s the step is 0.08 units.
        const pw::Vec3 motion = transform().forward() * speed * dt;
        if (auto* cc = object().get<pw::CharacterController>(); cc && cc->isActiveAndEnabled()) {
            cc->move(motion);
        } else if (auto* rb = object().get<pw::Rigidbody>()) {
            // The return also skips the leg timer below, so the run is not broken up by standing.
            // The pen check above still runs every frame.
            if (UseNavmash && inChase && agent) return;  // the agent carries it to the pen
            rb->movePosition(rb->position() + motion);
        }
    }
    // RandomTurning resets wait_ to 0, so the next check cannot end the new leg in the same frame
    // unless moveDuration is 0.
    if (state == 0 && wait_ >= idleDuration) RandomTurning(false);
    if (state == 1 && wait_ >= moveDuration) {
        if (isMecanim) creature::setBool(Anim.get(), "walk", false);
        else if (!inChase) creature::crossFade(clips(), idleAnimation);
        creature::replaceWith(AS.get(), idleSound);
        wait_ = 0;
        state = 0;
    }
    wait_ += dt;
    if (IsHerdable && !inChase && howlRose) {
        // With a pen, the dog must have entered the detection volume. Without one, only its
        // distance counts, at most 5 units, and the bolt scores for a scare quest.
        if (TargetPoint) {
            if (isEnemyDetected) switchToRun(true);
        } else if (pw::SceneObject* dog = creature::questDogOrTagged();
                   dog && glm::length(dog->transform().position() - transform().position()) <= 5.0f) {
            switchToRun(true);
            countFor(int(LevelType::Scare));
        }
    }
}

// ---- 5. Contacts and the mouth --------------------------------------------------------------

void MyPatrollingAIScript::onCollisionEnter(const pw::Collision& collision) {
    const pw::SceneObject* o = collision.object();
    if (!o) return;
    // Only an object named like terrain and on layer 0 is passed over; any other contact turns the
    // prey.
    if (o->name().find("Terrain") == std::string::npos || o->layer() != 0) RandomTurning(true);
}

void MyPatrollingAIScript::onControllerHit(const pw::ControllerHit& hit) {
    // The ground under the capsule is no obstacle: only contacts from the side turn the prey.
    const pw::SceneObject* o = hit.object();
    // For a unit normal, y above 0.7 means a surface tilted less than about 45 degrees; walls and
    // steeper slopes go on to the name check.
    if (!o || hit.normal.y > 0.7f) return;
    if (o->name().find("Terrain") == std::string::npos || o->layer() != 0) RandomTurning(true);
}

void MyPatrollingAIScript::checkHit(std::string Val) {
    // The match is on part of the name and is case-sensitive: "Rock_02" turns the prey, "rock_02"
    // does not.
    if (Val.find("Rock") != std::string::npos || Val.find("tree") != std::string::npos) RandomTurning(true);
}

void MyPatrollingAIScript::BeingEaten() {
    // From the next update the freeze branch returns before any movement or howl handling.
    freeze = true;
    if (isMecanim) {
        creature::setBool(Anim.get(), "run", false);
        creature::setBool(Anim.get(), "walk", false);
        creature::setTrigger(Anim.get(), "inMouth");
    } else {
        creature::crossFade(clips(), inMouthAnimation);
    }
    creature::replaceWith(AS.get(), DieSound);
}

// Called in two steps: false freezes the prey and plays its seizure, true only schedules the
// removal of the object, with a delay of 2.
void MyPatrollingAIScript::DestroyEnemy(bool end) {
    if (!end) BeingEaten();
    else pw::destroy(&object(), 2.0f);
}

PW_COMPONENT(MyPatrollingAIScript)
