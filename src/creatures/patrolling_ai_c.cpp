/*
 * Alternates a creature between rests (state 0) and straight moves along its own heading (state
 * 1), both timed by wait, which restarts at each change. update() runs the clock and the motion;
 * RandomTurning() picks a heading, loads the speed, durations and clips for walking or for flight,
 * and opens a move. Run is raised from outside and takes effect at the next turn, which update()
 * forces at once when a flight begins.
 */
#include "creatures/patrolling_ai_c.h"

#include <array>
#include <string_view>

#include "creatures/creature_kit.h"
#include "game/world_flags.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_types.h"

void PatrollingAiC::describe(pw::Describe<PatrollingAiC>& d) {
    using P = PatrollingAiC;
    d.field("walkSpeed", &P::walkSpeed).range(0, 1000);
    d.field("runSpeed", &P::runSpeed).range(0, 1000);
    d.field("speed", &P::speed).range(0, 1000);
    d.field("ai", &P::ai);
    d.field("state", &P::state).range(0, 1);
    d.field("movingAnimation", &P::movingAnimation);
    d.field("walkAnimation", &P::walkAnimation);
    d.field("idleAnimation", &P::idleAnimation);
    d.field("mainModel", &P::mainModel);
    d.field("idleDuration", &P::idleDuration).range(0, 1e6);
    d.field("moveDuration", &P::moveDuration).range(0, 1e6);
    // start() overwrites Duration and d2 with idleDuration and moveDuration, so values given to
    // these two fields do not last.
    d.field("Duration", &P::Duration).range(0, 1e6);
    d.field("d2", &P::d2).range(0, 1e6);
    d.field("useMecanim", &P::useMecanim);
    d.field("animator", &P::animator);
    d.field("Run", &P::Run);
    d.field("wait", &P::wait);
    d.field("Target", &P::Target);
    d.field("SelectedParticles", &P::SelectedParticles);
    d.field("Player", &P::Player);
    d.field("i", &P::i).range(0, 1);
    d.op("RandomTurning", &P::RandomTurning);
}

pw::Animation* PatrollingAiC::clips() const {
    pw::SceneObject* m = mainModel ? mainModel.get() : &object();
    return m->get<pw::Animation>();
}

void PatrollingAiC::start() {
    if (Target) Target->setActive(false);
    // An ai assigned beforehand is kept. WanderingLead is not itself a component, so the first
    // lead that also casts to one is taken.
    if (!ai)
        for (WanderingLead* lead : object().getAll<WanderingLead>())
            if (auto* c = dynamic_cast<pw::Component*>(lead)) {
                ai = c;
                break;
            }
    if (!mainModel) mainModel = &object();
    if (!ai) pw::log::warn("creatures", "{}: PatrollingAiC has no AIsetC; it wanders on its own", object().name());
    if (!Player) Player = creature::questDogOrTagged();
    // Saved before a flight or icing can change the live durations. With the defaults this keeps 2
    // and 3 seconds for RandomTurning() to restore.
    Duration = idleDuration;
    d2 = moveDuration;
}

void PatrollingAiC::idleAnim() {
    if (useMecanim) {
        creature::setBool(animator.get(), "run", false);
        creature::setBool(animator.get(), "walk", false);
    } else {
        creature::crossFade(clips(), idleAnimation);
    }
}

void PatrollingAiC::update() {
    // A flight turns the creature at once instead of waiting out the current rest. i makes this
    // happen one time per flight, and the walking branch of RandomTurning() clears it for the next
    // one.
    if (Run && i == 0) {
        RandomTurning();
        i = 1;
    }
    if (WorldFlags::freezeAll) {
        idleAnim();
        // Repeated every frozen frame, so after the freeze the creature begins a whole new rest.
        wait = 0;
        state = 0;
        return;
    }
    // Only while the hostile AI is idle (a creature without one wanders always).
    if (const auto* lead = dynamic_cast<const WanderingLead*>(ai.get()); lead && !lead->leadIsIdle()) return;
    const float dt = pw::Time::deltaTime();
    if (state == 1) {
        const pw::Vec3 motion = transform().forward() * speed * dt;
        // An active controller carries the motion when there is one; otherwise the position is
        // written directly.
        if (auto* cc = object().get<pw::CharacterController>(); cc && cc->isActiveAndEnabled()) cc->move(motion);
        else transform().setPosition(transform().position() + motion);
    }
    // Both tests run in one frame. After statusIced() sets 6 and 0, a move in progress ends here
    // because wait >= 0, the creature rests 6 seconds, and the next walking turn reloads Duration
    // and d2.
    if (wait >= idleDuration && state == 0) RandomTurning();
    if (wait >= moveDuration && state == 1) {
        idleAnim();
        wait = 0;
        state = 0;
    }
    wait += dt;
}

void PatrollingAiC::RandomTurning() {
    const pw::Vec3 e = transform().eulerAngles();
    // Only the yaw changes; pitch and roll are kept.
    transform().setEulerAngles(pw::Vec3(e.x, float(pw::Random::range(0, 360)), e.z));
    // Without a movingAnimation the speed, durations and clips stay as they were, but the creature
    // still turns and moves.
    if (!movingAnimation.empty()) {
        if (Run) {
            // A flight leg lasts five seconds more than a walk, so 3 becomes 8. With idleDuration
            // 0 the rest between legs is over by the next update.
            moveDuration = d2 + 5;
            speed = runSpeed;
            idleDuration = 0;
            if (useMecanim) {
                creature::setBool(animator.get(), "run", true);
                creature::setBool(animator.get(), "walk", false);
            } else {
                creature::crossFade(clips(), movingAnimation);
            }
        } else {
            i = 0;
            speed = walkSpeed;
            idleDuration = Duration;
            moveDuration = d2;
            if (useMecanim) {
                creature::setBool(animator.get(), "run", false);
                creature::setBool(animator.get(), "walk", true);
            } else {
                creature::crossFade(clips(), walkAnimation);
            }
        }
    }
    wait = 0;
    state = 1;
}

void PatrollingAiC::onControllerHit(const pw::ControllerHit& hit) {
    pw::SceneObject* o = hit.object();
    if (!o) return;
    // The ground is touched all the time while walking, so it must not cause a turn. "Terrain" has
    // to match the whole name, the others any part of it, case included: "Rock_2" is ground,
    // "rock" is not.
    const std::string& n = o->name();
    if (n == "Terrain") return;
    static constexpr std::array<std::string_view, 6> ground{"Rock", "floor", "Stage", "Ground", "Pav", "Cart"};
    for (std::string_view g : ground)
        if (n.find(g) != std::string::npos) return;
    // The new yaw is absolute, not relative to the obstacle. state and wait are untouched, so a
    // move goes on for its remaining time.
    const pw::Vec3 e = transform().eulerAngles();
    transform().setEulerAngles(pw::Vec3(e.x, float(pw::Random::range(0, 180)), e.z));
}

PW_COMPONENT(PatrollingAiC)
