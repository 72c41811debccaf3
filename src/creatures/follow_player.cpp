/*
 * Keeps a follower near its master by switching between standing and following. start fills the
 * empty references and settles the keeping distance; update then measures the distance to the
 * master each frame and either moves, stops or sets off. With the default distances it sets off at
 * 2 units and stops at 1. A missing master or a freeze ends update before it touches the state, so
 * an interrupted follow resumes where it was.
 */
#include "creatures/follow_player.h"

#include "game/world_flags.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/character_controller.h"

void FollowPlayer::describe(pw::Describe<FollowPlayer>& d) {
    using F = FollowPlayer;
    d.field("master", &F::master);
    d.field("mainModel", &F::mainModel);
    d.field("useMecanim", &F::useMecanim);
    d.field("isMate", &F::isMate);
    d.field("isHerdable", &F::isHerdable);
    d.field("animator", &F::animator);
    d.field("detectRange", &F::detectRange).range(0, 1e6);
    d.field("startFollowDistance", &F::startFollowDistance).range(0, 1e6);
    d.field("masterDistance", &F::masterDistance).range(0, 1e6);
    d.field("RunSpeed", &F::RunSpeed).range(0, 1000);
    d.field("WalkSpeed", &F::WalkSpeed).range(0, 1000);
    d.field("speed", &F::speed).range(0, 1000);
    d.field("movingAnimation", &F::movingAnimation);
    d.field("idleAnimation", &F::idleAnimation);
    d.field("hurtAnimation", &F::hurtAnimation);
    d.field("freeze", &F::freeze);
    d.field("followState", &F::followState);
    d.field("hurtVoice", &F::hurtVoice);
    d.field("controller", &F::controller);
}

pw::Animation* FollowPlayer::clips() const {
    pw::SceneObject* m = mainModel ? mainModel.get() : &object();
    return m->get<pw::Animation>();
}

void FollowPlayer::runAnim(bool run) {
    if (useMecanim) {
        creature::setBool(animator.get(), "run", run);
    } else if (pw::Animation* a = clips()) {
        const std::string& clip = run ? movingAnimation : idleAnimation;
        if (!clip.empty() && a->state(clip)) a->play(clip);
    }
}

void FollowPlayer::start() {
    object().setTag("Friend");
    if (!controller) controller = object().get<pw::CharacterController>();
    if (!mainModel) mainModel = &object();
    if (!animator) animator = mainModel->getInChildren<pw::Animator>();
    if (!master && GamePlay::ins) {
        master = GamePlay::ins->Master;
        // Only a master taken from GamePlay pulls the follower to its position; one assigned
        // beforehand leaves the follower where it was placed.
        if (master) transform().setPosition(master->transform().position());
    }
    // Drawn once per start so that herd members do not all stop at the same distance: a value of 1
    // becomes something from 1 to 5.
    if (isHerdable) masterDistance = pw::Random::range(masterDistance, masterDistance + 4);
    followState = AIStatef::Idle;
    runAnim(false);
    if (!useMecanim)
        if (pw::Animation* a = clips(); a && !hurtAnimation.empty())
            if (auto* hurt = a->state(hurtAnimation)) hurt->layer = 10;
    speed = WalkSpeed;
}

void FollowPlayer::update() {
    if (!master || freeze || WorldFlags::freezeAll) return;
    const pw::Vec3 here = transform().position();
    const pw::Vec3 at = master->transform().position();
    const float d = glm::length(at - here);
    if (followState == AIStatef::FollowMaster) {
        // With detectRange 50 it runs from 25 units on and walks when nearer.
        speed = d >= detectRange * 0.5f ? RunSpeed : WalkSpeed;
        if (d > masterDistance) {
            // The step follows the facing left by the previous frame, and lookAt corrects it
            // afterwards. That facing includes height, so a master standing higher also tilts the
            // motion upward.
            const pw::Vec3 motion = transform().forward() * speed * pw::Time::deltaTime();
            if (controller && controller->isActiveAndEnabled()) controller->move(motion);
            else transform().setPosition(here + motion);
            transform().lookAt(at);
            return;
        }
        followState = AIStatef::Idle;
        runAnim(false);
        return;
    }
    if (d >= startFollowDistance ||
        (followState == AIStatef::Pausing && creature::flatDistance(here, at) <= detectRange)) {
        followState = AIStatef::FollowMaster;
        runAnim(true);
    }
}

PW_COMPONENT(FollowPlayer)
