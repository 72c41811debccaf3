// AIsetC. Contents: 1. fields  2. start-up  3. per frame (search, flee check, states)
// 4. hits and routines  5. death and check points
#include "creatures/ai_set_c.h"

#include <cmath>
#include <limits>

#include "creatures/damage_carrier.h"
#include "creatures/patrolling_ai_c.h"
#include "game/world_flags.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/canvas.h"
#include "player/character_motor_c.h"

// ---- 1. Fields ------------------------------------------------------------------------------

void AIsetC::describe(pw::Describe<AIsetC>& d) {
    using A = AIsetC;
    d.field("Agressive", &A::Agressive);
    d.field("mainModel", &A::mainModel);
    d.field("followTarget", &A::followTarget);
    d.field("approachDistance", &A::approachDistance).range(0, 1e6);
    d.field("detectRange", &A::detectRange).range(0, 1e6);
    d.field("lostSight", &A::lostSight).range(0, 1e6);
    d.field("speed", &A::speed).range(0, 1000);
    d.field("FleeAwayDistance", &A::FleeAwayDistance).range(0, 1e6);
    d.field("useMecanim", &A::useMecanim);
    d.field("animator", &A::animator);
    d.field("movingAnimation", &A::movingAnimation);
    d.field("walkAnimation", &A::walkAnimation);
    d.field("idleAnimation", &A::idleAnimation);
    d.field("attackAnimation", &A::attackAnimation);
    d.field("hurtAnimation", &A::hurtAnimation);
    d.field("flinch", &A::flinch);
    d.field("stability", &A::stability);
    d.field("freeze", &A::freeze);
    d.field("bulletPrefab", &A::bulletPrefab);
    d.field("attackPoint", &A::attackPoint);
    d.field("CastEffect", &A::CastEffect);
    d.field("attackCast", &A::attackCast).range(0, 1000);
    d.field("attackDelay", &A::attackDelay).range(0, 1000);
    // 0 chases the target, 1 holds within attack distance, 2 stands idle.
    d.field("followState", &A::followState).range(0, 2);
    d.field("distance", &A::distance);
    d.field("atk", &A::atk);
    d.field("matk", &A::matk);
    d.field("knock", &A::knock);
    d.field("cancelAttack", &A::cancelAttack);
    d.field("attacking", &A::attacking);
    d.field("castSkill", &A::castSkill);
    d.field("gos", &A::gos);
    d.field("attackVoice", &A::attackVoice);
    d.field("hurtVoice", &A::hurtVoice);
    d.field("aimAtTarget", &A::aimAtTarget);
    d.field("aimUpward", &A::aimUpward);
    d.field("HealthCanvas", &A::HealthCanvas);
    d.field("isPatrolling", &A::isPatrolling);
    d.field("distance1", &A::distance1);
    d.op("Flinch", &A::Flinch);
}

// ---- 2. Start-up ----------------------------------------------------------------------------

StatusC* AIsetC::status() const { return object().get<StatusC>(); }
PatrollingAiC* AIsetC::wandering() const { return object().get<PatrollingAiC>(); }
pw::Animation* AIsetC::clips() const {
    pw::SceneObject* m = mainModel ? mainModel.get() : &object();
    return m->get<pw::Animation>();
}
// Without a StatusC the creature counts as alive.
bool AIsetC::dead() const {
    const StatusC* s = status();
    return s && s->dead;
}

void AIsetC::start() {
    object().setTag("Enemy");
    if (!HealthCanvas)
        for (pw::Transform* ch : transform().children())
            if (auto* c = ch->object().getInChildren<pw::Canvas>(true)) {
                HealthCanvas = c;
                break;
            }
    // The bar starts hidden; a chase or a dog within FleeAwayDistance brings it up.
    if (HealthCanvas && HealthCanvas->enabled()) showHealth(false);
    if (!attackPoint) attackPoint = &object();
    // Has to be settled before the lines below hand the model to the status and the wandering, and
    // before the animator is searched in it.
    if (!mainModel) mainModel = &object();
    if (StatusC* s = status()) {
        s->useMecanim = useMecanim;
        s->mainModel = mainModel;
        atk = s->atk;
        matk = s->matk;
    } else {
        pw::log::warn("creatures", "{}: AIsetC has no StatusC; it stands still", object().name());
    }
    followState = 2;
    if (!useMecanim) {
        if (pw::Animation* a = clips()) {
            if (!idleAnimation.empty() && a->state(idleAnimation)) a->play(idleAnimation);
            if (auto* hurt = hurtAnimation.empty() ? nullptr : a->state(hurtAnimation)) hurt->layer = 10;
        }
    } else if (!animator) {
        animator = mainModel->getInChildren<pw::Animator>();
    }
    PatrollingAiC* w = wandering();
    // Remembers whether wandering was on at the start. fleeCheck uses it to decide whether the
    // component keeps running or is switched off again once the dog is gone.
    isPatrolling = w && w->enabled();
    // The wandering animates as this AI does.
    if (w) {
        // Gives the wandering a way back to this AI; the model, mode and clips are copied once, so
        // later changes here do not reach it.
        w->ai = this;
        w->mainModel = mainModel;
        w->useMecanim = useMecanim;
        w->movingAnimation = movingAnimation;
        w->walkAnimation = walkAnimation;
        w->idleAnimation = idleAnimation;
        if (useMecanim) w->animator = animator;
    }
}

// ---- 3. Per frame ---------------------------------------------------------------------------

void AIsetC::idleAnim() {
    if (useMecanim) creature::setBool(animator.get(), "run", false);
    else creature::crossFade(clips(), idleAnimation);
}

void AIsetC::runAnim() {
    if (useMecanim) creature::setBool(animator.get(), "run", true);
    else creature::crossFade(clips(), movingAnimation);
}

void AIsetC::goIdle() {
    followState = 2;
    idleAnim();
}

// The audio source on the canvas follows the canvas, so a hidden bar makes no sound.
void AIsetC::showHealth(bool on) {
    if (!HealthCanvas) return;
    HealthCanvas->setEnabled(on);
    if (auto* voice = HealthCanvas->object().get<pw::AudioSource>()) voice->setEnabled(on);
}

void AIsetC::move(const pw::Vec3& motion) {
    // Without an active controller the position is shifted directly. Callers pass a step already
    // multiplied by the frame time.
    if (auto* cc = object().get<pw::CharacterController>(); cc && cc->isActiveAndEnabled()) cc->move(motion);
    else transform().setPosition(transform().position() + motion);
}

pw::Vec3 AIsetC::GetDestination() const {
    // With no target the destination is the creature's own position, which gives a distance of
    // zero.
    if (!followTarget) return transform().position();
    return creature::atHeightOf(followTarget->transform().position(), transform().position());
}

void AIsetC::search() {
    const StatusC* s = status();
    float radius = detectRange;
    // A wounded creature looks further. With a detectRange of 20 and a lostSight of 30, the radius
    // grows from 20 to 53. detectRange itself is left alone.
    if (s && s->health < s->maxHealth) radius += lostSight + 3.0f;
    const pw::Vec3 here = transform().position();
    pw::SceneObject* best = nullptr;
    float bestSq = std::numeric_limits<float>::infinity();
    // The bodies tagged "Player" or "Ally" whose colliders touch the search sphere: the few
    // tagged objects are tested, rather than everything within the sphere.
    pw::PhysicsWorld& physics = pw::engine().service<pw::PhysicsWorld>();
    for (const char* tag : {"Player", "Ally"})
        for (pw::SceneObject* o : pw::engine().findAllWithTag(tag)) {
            if (!physics.touchesSphere(*o, here, radius)) continue;
            // Squared distances are enough to find the nearest and save the square root.
            const float sq = pw::sqrMagnitude(o->transform().position() - here);
            if (sq < bestSq) {
                bestSq = sq;
                best = o;
            }
        }
    // An empty search keeps the old target, so a chase goes on outside the search sphere until the
    // lostSight test in update ends it.
    if (best) followTarget = best;
}

void AIsetC::fleeCheck() {
    pw::SceneObject* dog = pw::engine().findWithTag("Player");
    gos = dog;
    // No dog at all counts as one far away: the creature stops fleeing.
    distance1 = dog ? glm::length(dog->transform().position() - transform().position())
                    : FleeAwayDistance + 5.0f + 1.0f;
    PatrollingAiC* w = wandering();
    // The thresholds lie 5 units apart. With a FleeAwayDistance of 10 the creature runs below 10
    // and calms down above 15; between them nothing changes, which prevents flicker at the edge.
    if (distance1 < FleeAwayDistance) {
        if (w) {
            // Wakes a wandering component that was off at the start; the far branch below switches
            // it off again.
            if (!isPatrolling && !w->enabled()) w->setEnabled(true);
            w->Run = true;
        }
        showHealth(true);
    } else if (distance1 > FleeAwayDistance + 5.0f) {
        if (w) {
            if (isPatrolling) {
                w->Run = false;
            } else if (w->enabled()) {
                w->Run = false;
                w->setEnabled(false);
            }
        }
        showHealth(false);
    }
}

void AIsetC::update() {
    StatusC* s = status();
    if (s && s->dead) return;
    const float dt = pw::Time::deltaTime();
    if (Agressive) {
        search();
    } else {
        // A peaceful creature notices nobody by range and does not search, so followTarget is not
        // filled in here.
        detectRange = 0;
        fleeCheck();
    }
    if (useMecanim) creature::setBool(animator.get(), "hurt", flinch);
    // Comes before the freeze test, so a hit pushes the creature even during an attack or a skill.
    // At 6 units per second for 0.2 seconds the push is about 1.2 times the length of knock.
    if (flinch) {
        move(knock * 6.0f * dt);
        return;
    }
    // Attack and skill routines hold freeze, which suspends the states below until they finish or
    // are cancelled.
    if (freeze || (s && s->freeze)) return;
    if (WorldFlags::freezeAll) {
        goIdle();
        return;
    }
    if (!followTarget) {
        if (followState == 0 || followState == 1) goIdle();
        return;
    }
    distance = glm::length(transform().position() - GetDestination());
    const pw::Vec3 target = followTarget->transform().position();
    switch (followState) {
        case 0:
            runAnim();
            if (distance <= approachDistance) {
                followState = 1;
                // The state is set to holding first; the routine then repeats by itself through
                // distanceCheck while the target stays in reach.
                startRoutine(AttackRoutine());
            } else if (distance >= lostSight) {
                // Given up: healed, idle, and the target forgotten so the next frame does not
                // chase it again.
                if (s) s->health = s->maxHealth;
                followState = 2;
                showHealth(false);
                idleAnim();
                followTarget.reset();
            } else {
                // The step uses the heading from the previous frame; the turn below takes effect
                // on the next one.
                move(transform().forward() * speed * dt);
                creature::faceFlat(transform(), target);
            }
            break;
        case 1:
            idleAnim();
            creature::faceFlat(transform(), target);
            // A target that moves off is chased again, and reaching it starts a new attack.
            if (distance > approachDistance) followState = 0;
            break;
        default: {
            idleAnim();
            const float dy = transform().position().y - target.y;
            const bool inRange = distance < detectRange;
            const int hp = s ? s->health : 0;
            // Health above zero is enough to start the chase, whatever the distance, once there is
            // a target. That is why giving up in state 0 has to clear followTarget as well.
            if ((inRange && std::abs(dy) <= 4.0f) || (inRange ? hp >= 1 : hp > 0)) {
                followState = 0;
                if (HealthCanvas && !HealthCanvas->enabled()) showHealth(true);
            } else if (std::abs(dy) > 4.0f && distance > detectRange && HealthCanvas && HealthCanvas->enabled()) {
                showHealth(false);
            }
            break;
        }
    }
}

// ---- 4. Hits and routines -------------------------------------------------------------------

void AIsetC::Flinch(pw::Vec3) {
    if (stability) return;
    StatusC* s = status();
    // Silent when health is below 1, so a killing blow gives no hurt sound.
    if (hurtVoice && s && s->health >= 1) creature::playOnce(object().get<pw::AudioSource>(), hurtVoice);
    // AttackRoutine and SkillRoutine read this after their wait and drop the strike or the skill.
    cancelAttack = true;
    if (followTarget) creature::faceFlat(transform(), followTarget->transform().position());
    startRoutine(KnockBack());
    if (!useMecanim && !hurtAnimation.empty()) {
        if (pw::Animation* a = clips(); a && a->state(hurtAnimation)) {
            a->play(hurtAnimation);
            // Blends from the hurt clip straight back into movement, matching the chase state set
            // below.
            creature::crossFade(a, movingAnimation);
        }
    }
    // A hit takes even an idle creature into the chase. Without a target, update returns it to
    // idle.
    followState = 0;
}

// Marks the flinch for 0.2 seconds and also interrupts a flight: the wandering stops running and
// gets its old move time back after 1.7 seconds in all.
pw::Routine AIsetC::KnockBack() {
    PatrollingAiC* w = wandering();
    float keptMove = 0;
    if (w && w->Run) {
        w->Run = false;
        keptMove = w->moveDuration;
        w->moveDuration = 0;
        w->idleDuration = 2;
    }
    flinch = true;
    co_await pw::wait(0.2);
    flinch = false;
    co_await pw::wait(1.5);
    // Looked up again because the component may have gone during the waits.
    w = wandering();
    // A move time still at zero shows that the pause set above is in force; if something else has
    // changed it, that value is left alone.
    if (w && w->moveDuration == 0) {
        w->Run = true;
        w->moveDuration = keptMove;
        w->idleDuration = 0;
    }
}

void AIsetC::aim() {
    if (!aimAtTarget || !followTarget || !attackPoint) return;
    pw::Vec3 at = followTarget->transform().position();
    // Raises the aim when the heights differ by more than 0.3. With the attack point at 1.0 and
    // the target at 0.2 the difference is 0.8, so aimUpward is added; at 0.8 against 1.0 it is
    // not.
    if (std::abs(attackPoint->transform().position().y - at.y) > 0.3f) at.y += aimUpward;
    attackPoint->transform().lookAt(at);
}

pw::Routine AIsetC::AttackRoutine() {
    cancelAttack = false;
    StatusC* s = status();
    // The attacking flag keeps a second attack from overlapping the first, and freeze does the
    // same while a skill is being cast.
    if (flinch || (s && s->freeze) || freeze || attacking) co_return;
    freeze = attacking = true;
    if (std::optional<int> c = creature::clipIndex(attackAnimation.size())) {
        const std::string& clip = attackAnimation[std::size_t(*c)];
        if (useMecanim) {
            if (animator && animator->hasState(clip)) animator->play(clip);
        } else if (pw::Animation* a = clips(); a && a->state(clip)) {
            a->play(clip);
        }
    }
    // Aims once, before the cast; the shot later takes whatever rotation the attack point has at
    // that moment.
    aim();
    co_await pw::wait(attackCast);
    // A hit during the cast, or death, drops the strike.
    if (cancelAttack || dead()) {
        // Both flags must be released on this way out too, or the creature would stay frozen.
        // After a hit, Flinch has already set the chase state, so update carries on from there.
        freeze = attacking = false;
        co_return;
    }
    if (!flinch) creature::playOnce(object().get<pw::AudioSource>(), attackVoice);
    if (bulletPrefab) {
        pw::Transform& from = attackPoint ? attackPoint->transform() : transform();
        if (pw::SceneObject* shot = pw::instantiate(bulletPrefab, from.position(), from.rotation()))
            setCarriers(*shot, atk, matk, "Enemy", &object());
    }
    if (CastEffect) {
        CastEffect->setActive(true);
        // Adds to the pause: with an attackDelay of 1 the next decision comes 1.5 seconds after
        // the strike.
        co_await pw::wait(0.5);
        // Tested again because the effect can be destroyed during the wait.
        if (CastEffect) CastEffect->setActive(false);
    }
    co_await pw::wait(attackDelay);
    // Has to happen before distanceCheck: an attack started there would leave at its first test
    // while either flag is still set.
    freeze = attacking = false;
    distanceCheck();
}

// Decides what follows an attack: idle without a target or during a global freeze, a chase when
// the target has left, another attack when it is still in reach.
void AIsetC::distanceCheck() {
    if (!followTarget || WorldFlags::freezeAll) {
        goIdle();
        return;
    }
    const pw::Vec3 target = followTarget->transform().position();
    if (creature::flatDistance(transform().position(), target) > approachDistance) {
        followState = 0;
        runAnim();
    } else {
        creature::faceFlat(transform(), target);
        startRoutine(AttackRoutine());
    }
}

// A request, not a guarantee: the routine ends without casting when its conditions fail, and the
// caller gets no result.
void AIsetC::ActivateSkill(pw::Asset<pw::ObjectTemplate> skill, float castTime, float delay, std::string anim,
                           float MinDist, float MaxDist) {
    startRoutine(SkillRoutine(std::move(skill), castTime, delay, std::move(anim), MinDist, MaxDist));
}

// The parameters are taken by value because the routine goes on after the caller has returned, and
// references could dangle across the waits.
pw::Routine AIsetC::SkillRoutine(pw::Asset<pw::ObjectTemplate> skill, float castTime, float delay, std::string anim,
                                 float MinDist, float MaxDist) {
    cancelAttack = false;
    if (flinch || !followTarget) co_return;
    const float d = glm::length(followTarget->transform().position() - transform().position());
    StatusC* s = status();
    // Both limits are inclusive: with 3 and 10, a target at exactly 3 or 10 units qualifies.
    // castSkill bars a second skill while one is running.
    if (d < MinDist || d > MaxDist || (s && (s->silence || s->freeze)) || castSkill) co_return;
    freeze = castSkill = true;
    if (useMecanim) {
        if (animator && animator->hasState(anim)) animator->play(anim);
    } else if (pw::Animation* a = clips(); a && !anim.empty() && a->state(anim)) {
        a->play(anim);
    }
    aim();
    co_await pw::wait(castTime);
    if (cancelAttack || dead()) {
        freeze = castSkill = false;
        co_return;
    }
    if (skill) {
        pw::Transform& from = attackPoint ? attackPoint->transform() : transform();
        if (pw::SceneObject* shot = pw::instantiate(skill, from.position(), from.rotation()))
            setCarriers(*shot, atk, matk, "Enemy", &object());
    }
    co_await pw::wait(delay);
    // No distanceCheck follows, unlike after an attack; update resumes from the state it was left
    // in.
    freeze = castSkill = false;
}

// ---- 5. Death and check points --------------------------------------------------------------

namespace {
// The creature's floating health canvas: the first canvas among its children, as the AI takes
// it by default.
void disableHealthCanvas(pw::SceneObject& o) {
    // Searches the children afresh and does not use the HealthCanvas field, so an assigned canvas
    // elsewhere is not touched here.
    for (pw::Transform* ch : o.transform().children()) {
        if (auto* canvas = ch->object().getInChildren<pw::Canvas>(true)) {
            canvas->setEnabled(false);
            if (auto* voice = canvas->object().get<pw::AudioSource>()) voice->setEnabled(false);
            return;
        }
    }
}
}  // namespace

void AIsetC::statusDied(StatusC& s, const std::string& tag) {
    // Deaths reported for other objects are ignored.
    if (tag != "Enemy" || &s.object() != &object()) return;
    setEnabled(false);
    stopAllRoutines();
    // The stopped routines can no longer lower these flags. Left up, they would hold the creature
    // still if foundAtCheckPoint enables it again.
    freeze = attacking = castSkill = false;
    if (useMecanim) {
        s.fireDeathTrigger();
        followTarget.reset();
        // Leaves ten seconds for the death animation. With named clips this method does not remove
        // the object.
        pw::destroy(&object(), 10.0f);
    }
    disableHealthCanvas(object());
}

// Switches the motor, this AI and the wandering back on. State, target and health are not reset
// here.
void AIsetC::foundAtCheckPoint() {
    if (auto* m = object().get<CharacterMotorC>()) m->setEnabled(true);
    setEnabled(true);
    if (auto* p = object().get<PatrollingAiC>()) p->setEnabled(true);
}

PW_COMPONENT(AIsetC)
