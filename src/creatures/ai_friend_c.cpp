// AIfriendC. Contents: 1. fields  2. start-up  3. per frame  4. hits and combos  5. death
#include "creatures/ai_friend_c.h"

#include <limits>

#include "creatures/damage_carrier.h"
#include "game/game_events.h"
#include "game/world_flags.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/character_controller.h"
#include "player/game_play.h"

// ---- 1. Fields ------------------------------------------------------------------------------

void AIfriendC::describe(pw::Describe<AIfriendC>& d) {
    using F = AIfriendC;
    d.field("master", &F::master);
    d.field("mainModel", &F::mainModel);
    d.field("useMecanim", &F::useMecanim);
    d.field("animator", &F::animator);
    d.field("followTarget", &F::followTarget);
    d.field("Mate", &F::Mate);
    d.field("approachDistance", &F::approachDistance).range(0, 1e6);
    d.field("detectRange", &F::detectRange).range(0, 1e6);
    d.field("lostSight", &F::lostSight).range(0, 1e6);
    d.field("speed", &F::speed).range(0, 1000);
    d.field("movingAnimation", &F::movingAnimation);
    d.field("idleAnimation", &F::idleAnimation);
    d.field("eatAnimation", &F::eatAnimation);
    d.field("attackAnimation", &F::attackAnimation);
    d.field("hurtAnimation", &F::hurtAnimation);
    d.field("stayWithMate", &F::stayWithMate);
    d.field("flinch", &F::flinch);
    d.field("stability", &F::stability);
    d.field("freeze", &F::freeze);
    d.field("attackPrefab", &F::attackPrefab);
    d.field("attackPoint", &F::attackPoint);
    d.field("attackCast", &F::attackCast).range(0, 1000);
    d.field("attackDelay", &F::attackDelay).range(0, 1000);
    // start() overwrites this with the number of attackAnimation entries, so a value set earlier
    // does not survive start-up.
    d.field("continueAttack", &F::continueAttack).range(0, 1000);
    d.field("continueAttackDelay", &F::continueAttackDelay).range(0, 1000);
    d.field("followState", &F::followState);
    d.field("distance", &F::distance);
    d.field("masterDistance", &F::masterDistance);
    // Copies of the StatusC values, taken in start() and again at the beginning of a Combo, so a
    // change in strength reaches the next combo but not the one under way.
    d.field("atk", &F::atk);
    d.field("mag", &F::mag);
    d.field("cancelAttack", &F::cancelAttack);
    d.field("meleefwd", &F::meleefwd);
    d.field("attackType", &F::attackType);
    d.field("attackVoice", &F::attackVoice);
    d.field("hurtVoice", &F::hurtVoice);
    d.field("castEffect", &F::castEffect);
    d.field("Quest", &F::Quest);
    d.op("Flinch", &F::Flinch);
    d.op("FindClosest", &F::FindClosest);
    d.op("CheckDistance", &F::CheckDistance);
}

// ---- 2. Start-up ----------------------------------------------------------------------------

StatusC* AIfriendC::status() const { return object().get<StatusC>(); }
// Looks on mainModel, or on this object while mainModel is unset. The result can be null, so
// callers test it before use.
pw::Animation* AIfriendC::clips() const {
    pw::SceneObject* m = mainModel ? mainModel.get() : &object();
    return m->get<pw::Animation>();
}
// A companion without a StatusC counts as not frozen.
bool AIfriendC::statusFrozen() const {
    const StatusC* s = status();
    return s && s->freeze;
}

void AIfriendC::start() {
    // The mate is the quest's dog (or the dog's contacts' object), whatever its tag is now.
    Mate = questDog();
    if (!Mate && GamePlay::ins) Mate = &GamePlay::ins->object();
    // Any enemy will do here: FindClosest replaces it with the nearest one once update runs.
    followTarget = pw::engine().findWithTag("Enemy");
    object().setTag("Ally");
    if (GameEvents* events = GameEvents::receiver()) Quest = dynamic_cast<pw::Component*>(events);
    if (!animator) animator = object().get<pw::Animator>();
    if (!mainModel) mainModel = &object();
    // Needs mainModel, which is why the line above fills it in first. An animator assigned by hand
    // or found on this object wins over one in the model.
    if (!animator) animator = mainModel->getInChildren<pw::Animator>();
    if (StatusC* s = status()) {
        s->mainModel = mainModel;
        s->useMecanim = useMecanim;
        atk = s->atk;
        mag = s->matk;
    } else {
        pw::log::warn("creatures", "{}: AIfriendC has no StatusC", object().name());
    }
    // update returns at once without a master, so with neither an assigned one nor a GamePlay to
    // take it from, the companion does nothing.
    if (!master && GamePlay::ins) master = GamePlay::ins->Master;
    if (!attackPoint) attackPoint = &object();
    continueAttack = std::int32_t(attackAnimation.size());
    followState = AIStatef::FollowMaster;
    if (useMecanim) {
        creature::setBool(animator.get(), "run", true);
    } else if (pw::Animation* a = clips()) {
        if (!movingAnimation.empty() && a->state(movingAnimation)) a->play(movingAnimation);
        if (auto* hurt = hurtAnimation.empty() ? nullptr : a->state(hurtAnimation)) hurt->layer = 10;
    }
    // The companion starts on its master's spot unless keepPlace is set.
    if (master && !keepPlace) transform().setPosition(master->transform().position());
}

// ---- 3. Per frame ---------------------------------------------------------------------------

void AIfriendC::runAnim(bool run) {
    if (useMecanim) creature::setBool(animator.get(), "run", run);
    else if (pw::Animation* a = clips()) {
        const std::string& clip = run ? movingAnimation : idleAnimation;
        if (!clip.empty() && a->state(clip)) a->play(clip);
    }
}

// The motion is a finished step, already multiplied by the frame time. Without an active
// controller the position is shifted directly.
void AIfriendC::move(const pw::Vec3& motion) {
    if (auto* cc = object().get<pw::CharacterController>(); cc && cc->isActiveAndEnabled()) cc->move(motion);
    else transform().setPosition(transform().position() + motion);
}

pw::Vec3 AIfriendC::GetMasterPosition() const {
    if (!master) return pw::Vec3(0);
    return creature::atHeightOf(master->transform().position(), transform().position());
}

pw::Vec3 AIfriendC::GetDestination() const {
    if (!followTarget) return pw::Vec3(0);
    return creature::atHeightOf(followTarget->transform().position(), transform().position());
}

// Compares straight-line distances, height included. When no enemy exists followTarget stays as it
// was, so the fallback to Mate in update applies only once that reference is empty.
void AIfriendC::FindClosest() {
    const pw::Vec3 here = transform().position();
    pw::SceneObject* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    for (pw::SceneObject* e : pw::engine().findAllWithTag("Enemy")) {
        const float d = glm::length(e->transform().position() - here);
        if (d < bestD) {
            bestD = d;
            best = e;
        }
    }
    if (best) followTarget = best;
}

void AIfriendC::update() {
    if (!master) return;
    const float dt = pw::Time::deltaTime();
    // Must come before the freeze test: Combo raises freeze for the whole strike, and a dash would
    // never move if that test ran first.
    if (meleefwd && !statusFrozen()) {
        move(transform().forward() * 5.0f * dt);
        return;
    }
    if (freeze || statusFrozen() || WorldFlags::freezeAll) return;
    if (useMecanim) creature::setBool(animator.get(), "hurt", flinch);
    if (flinch) {
        // Keeps the cancel flag up while the flinch lasts, so a combo in its wind-up stops at its
        // next check.
        cancelAttack = true;
        // Slides backwards at half a unit per second while sinking at a constant 9.81 units per
        // second; the fall does not accelerate.
        move(transform().forward() * -0.5f * dt + pw::Vec3(0, -9.81f * dt, 0));
        return;
    }
    FindClosest();
    if (!followTarget) followTarget = Mate;
    if (!followTarget) {
        // Nothing to go for and no dog: stand.
        if (followState != AIStatef::Idle) runAnim(false);
        // The state is tested before it is set, so the idle animation is started once and not
        // again on later frames.
        followState = AIStatef::Idle;
        return;
    }
    const pw::Vec3 here = transform().position();
    const pw::Vec3 target = followTarget->transform().position();
    const pw::Vec3 masterAt = master->transform().position();
    // The mate is followed but not attacked; this flag keeps Moving from starting a combo on it.
    const bool targetIsMate = Mate && followTarget.get() == Mate.get();
    switch (followState) {
        case AIStatef::Moving: {
            // The leash is measured to the master, not to the target. With a detectRange of 20, a
            // chase is dropped once the master is more than 25 units away.
            if (creature::flatDistance(here, masterAt) > detectRange + 5) {
                followState = AIStatef::FollowMaster;
                runAnim(true);
                break;
            }
            distance = creature::flatDistance(here, target);
            if (distance <= approachDistance) {
                followState = AIStatef::Pausing;
                runAnim(false);
                if (!targetIsMate) m_combo = startRoutine(Combo());
            } else if (distance >= lostSight) {
                followState = AIStatef::Idle;
                runAnim(false);
            } else {
                // Steps along the heading of the previous frame, then turns, so a change of
                // direction shows in the next step.
                move(transform().forward() * speed * dt);
                creature::faceFlat(transform(), target);
            }
            break;
        }
        // Holds position facing the target. No combo starts from here: it begins on arrival in
        // Moving or in CheckDistance after the previous one.
        case AIStatef::Pausing:
            creature::faceFlat(transform(), target);
            distance = creature::flatDistance(here, target);
            masterDistance = creature::flatDistance(here, masterAt);
            if (masterDistance > 12) {
                followState = AIStatef::FollowMaster;
                runAnim(true);
            } else if (distance > approachDistance) {
                followState = AIStatef::Moving;
                runAnim(true);
            }
            break;
        case AIStatef::Idle:
            distance = creature::flatDistance(here, target);
            masterDistance = creature::flatDistance(here, masterAt);
            // Targets more than 4 units above or below are ignored while idle, even when they are
            // close on the map.
            if (distance < detectRange && std::abs(target.y - here.y) <= 4) {
                followState = AIStatef::Moving;
                runAnim(true);
            } else if (masterDistance > 8) {
                followState = AIStatef::FollowMaster;
                runAnim(true);
            }
            break;
        case AIStatef::FollowMaster:
            // Stops at 7 units, while Idle sets off again beyond 8. The gap keeps the companion
            // from flickering between the two states. This distance includes height; the one in
            // Idle is flat.
            if (glm::length(masterAt - here) <= 7) {
                followState = AIStatef::Idle;
                runAnim(false);
            } else {
                move(transform().forward() * speed * dt);
                creature::faceFlat(transform(), masterAt);
            }
            break;
        case AIStatef::Escape:
            break;
    }
}

// ---- 4. Hits and combos ---------------------------------------------------------------------

void AIfriendC::Flinch(pw::Vec3) {
    if (stability) return;
    StatusC* s = status();
    // Silent when health is below 1, so a killing blow gives no hurt sound.
    if (hurtVoice && s && s->health >= 1) creature::playOnce(object().get<pw::AudioSource>(), hurtVoice);
    cancelAttack = true;
    // Turning to the target first makes the backward push in update lead away from it.
    if (followTarget) creature::faceFlat(transform(), followTarget->transform().position());
    startRoutine(KnockBack());
    runAnim(true);
    // Once the flinch is over, update closes in on the target again from this state.
    followState = AIStatef::Moving;
}

pw::Routine AIfriendC::KnockBack() {
    flinch = true;
    co_await pw::wait(0.2);
    flinch = false;
}

// update turns the flag into forward motion of 5 units per second, so 0.2 seconds carry the
// companion about 1 unit.
pw::Routine AIfriendC::Dash() {
    meleefwd = true;
    co_await pw::wait(0.2);
    meleefwd = false;
}

pw::Routine AIfriendC::Combo() {
    if (StatusC* s = status()) {
        atk = s->atk;
        mag = s->matk;
    }
    // Hits from before this combo no longer count; a Flinch from here on raises the flag again.
    cancelAttack = false;
    int c = 0;
    if (flinch) co_await pw::nextFrame();
    // The target is tested again before another strike, because it can vanish during the waits.
    while (c < continueAttack && followTarget) {
        // Holds update still, so the states neither steer nor start another combo during the
        // strike.
        freeze = true;
        if (attackType == AIatkType::MeleeDash) startRoutine(Dash());
        creature::faceFlat(transform(), followTarget->transform().position());
        // The reference is bound to a temporary copy, which stays alive until the end of this
        // pass, across the waits. A missing entry gives an empty name, and the strike goes on
        // without an animation.
        const std::string& clip = std::size_t(c) < attackAnimation.size() ? attackAnimation[std::size_t(c)] : std::string();
        if (!clip.empty()) {
            if (useMecanim) {
                if (animator && animator->hasState(clip)) animator->play(clip);
            } else if (pw::Animation* a = clips(); a && a->state(clip)) {
                a->play(clip);
            }
        }
        if (castEffect) castEffect->setActive(true);
        co_await pw::wait(attackCast);
        // A flinch or a freeze during the wind-up ends the combo before its strike.
        if (flinch || statusFrozen()) {
            freeze = false;
            co_await pw::nextFrame();
            break;
        }
        // Catches a flinch that came and went within the wind-up. With an attackCast of 0.5, a hit
        // at 0.1 has cleared flinch by 0.3, but cancelAttack is still set here.
        if (cancelAttack) {
            freeze = false;
            break;
        }
        // Voices pair with strikes by index; a shorter list leaves the later strikes silent.
        if (std::size_t(c) < attackVoice.size()) creature::playOnce(object().get<pw::AudioSource>(), attackVoice[std::size_t(c)]);
        if (attackPrefab) {
            pw::Transform& from = attackPoint ? attackPoint->transform() : transform();
            if (pw::SceneObject* shot = pw::instantiate(attackPrefab, from.position(), from.rotation()))
                setCarriers(*shot, atk, mag, "Player", &object());
        }
        ++c;
        // A hit during this pause leaves cancelAttack set, so the next strike ends after its
        // wind-up.
        co_await pw::wait(continueAttackDelay);
    }
    if (castEffect) castEffect->setActive(false);
    // Cancelled combos come through here too and wait the same delay, but with freeze already
    // cleared, so update moves the companion meanwhile.
    co_await pw::wait(attackDelay);
    freeze = false;
    // Closes the loop: with the target still in reach, CheckDistance starts the next combo, and
    // otherwise it picks the state to go on with.
    CheckDistance();
}

void AIfriendC::CheckDistance() {
    const pw::Vec3 here = transform().position();
    // The same leash as in Moving, tested first so that the master takes precedence over a target
    // within reach.
    if (master && creature::flatDistance(here, master->transform().position()) > detectRange + 5) {
        followState = AIStatef::FollowMaster;
        runAnim(true);
        return;
    }
    if (followTarget) {
        const pw::Vec3 target = followTarget->transform().position();
        if (creature::flatDistance(here, target) > approachDistance) {
            followState = AIStatef::Moving;
            runAnim(true);
        } else {
            creature::faceFlat(transform(), target);
            if (!(Mate && followTarget.get() == Mate.get())) m_combo = startRoutine(Combo());
        }
        return;
    }
    runAnim(false);
    followState = AIStatef::Idle;
}

// ---- 5. Death -------------------------------------------------------------------------------

void AIfriendC::statusDied(StatusC& s, const std::string& tag) {
    // Deaths reported for other objects are ignored.
    if (tag != "Ally" || &s.object() != &object()) return;
    setEnabled(false);
    // Ends a combo in its wind-up, so no strike is spawned after death.
    stopAllRoutines();
    pw::log::game("Ally dead");
    if (useMecanim) {
        s.fireDeathTrigger();
        followTarget.reset();
        // The five seconds leave time for the death animation. With named clips this method does
        // not remove the object.
        pw::destroy(&object(), 5.0f);
    }
}

PW_COMPONENT(AIfriendC)
