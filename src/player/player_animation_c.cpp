/*
 * Picks and cross-fades the clip player's clips from the stick once per frame, and keeps the
 * playback speeds of the movement clips in step with the run and walk buttons. start() fills in
 * the missing references and pushes the speeds into the clips; after that update() chooses the
 * clip. The buttons change the shared run switch, which PlayerInputControllerC reads for its speed
 * cap when it is not in state-machine mode.
 */
#include "player/player_animation_c.h"

#include "game/world_flags.h"
#include "platform/anim/animation.h"
#include "platform/core/class_reset.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "player/game_play.h"
#include "player/player_attack_state.h"
#include "player/status_c.h"

void PlayerAnimationC::describe(pw::Describe<PlayerAnimationC>& d) {
    using P = PlayerAnimationC;
    d.field("runMaxAnimationSpeed", &P::runMaxAnimationSpeed);
    d.field("backMaxAnimationSpeed", &P::backMaxAnimationSpeed);
    d.field("sprintAnimationSpeed", &P::sprintAnimationSpeed);
    d.field("player", &P::player);
    d.field("mainModel", &P::mainModel);
    d.field("gamePlay", &P::gamePlay);
    d.field("idle", &P::idle);
    d.field("run", &P::run);
    d.field("right", &P::right);
    d.field("left", &P::left);
    d.field("back", &P::back);
    d.field("jump", &P::jump);
    d.field("jumpUp", &P::jumpUp);
    d.field("hurt", &P::hurt);
    d.field("doubleJump", &P::doubleJump);
    d.field("runBtn", &P::runBtn);
    d.field("walkBtn", &P::walkBtn);
    d.op("AnimationSpeedSet", &P::AnimationSpeedSet);
    d.op("DoubleJumpAnimation", &P::DoubleJumpAnimation);
    d.op("runBtnPressed", &P::runBtnPressed);
    d.op("walkBtnPressed", &P::walkBtnPressed);
}

void PlayerAnimationC::start() {
    if (!player) player = &object();
    if (!mainModel)
        if (auto* s = player->getInChildren<StatusC>(true)) mainModel = s->mainModel;
    if (!mainModel) mainModel = &object();
    if (!gamePlay) gamePlay = player->getInChildren<GamePlay>(true);
    // Marks the attack controller as animated by clips. PlayerMecanimAnimationC::start() writes
    // true to the same flag, so with both drivers under one player the later start decides.
    if (auto* attack = player->getInChildren<PlayerAttackState>(true)) attack->useMecanim = false;
    AnimationSpeedSet();
    // Layer 5 for the hurt clip stands against layer 2 for the double jump, set in
    // DoubleJumpAnimation().
    if (pw::Animation* a = clips())
        if (pw::AnimationClipState* st = a->state(hurt)) st->layer = 5;
}

// Searched anew on each call, so a changed mainModel counts from the next call on. The result may
// be null and callers check it.
pw::Animation* PlayerAnimationC::clips() const {
    return mainModel ? mainModel->getInChildren<pw::Animation>(true) : nullptr;
}

// A clip name the player does not know is skipped, so a character may lack some of the clips.
void PlayerAnimationC::setSpeed(const std::string& clip, float speed) {
    if (pw::Animation* a = clips())
        if (pw::AnimationClipState* st = a->state(clip)) st->speed = speed;
}

// The clip states hold their own speed, so a change to the speed fields shows only after this runs
// again.
void PlayerAnimationC::AnimationSpeedSet() {
    setSpeed(run, runMaxAnimationSpeed);
    setSpeed(right, runMaxAnimationSpeed);
    setSpeed(left, runMaxAnimationSpeed);
    setSpeed(back, backMaxAnimationSpeed);
}

void PlayerAnimationC::DoubleJumpAnimation() {
    // The rewind before play makes a second double jump start from the clip's beginning, even if
    // the first has not played out.
    if (doubleJump.empty()) return;
    pw::Animation* a = clips();
    if (!a) return;
    if (pw::AnimationClipState* st = a->state(doubleJump)) st->layer = 2;
    a->rewind(doubleJump);
    a->play(doubleJump);
}

// Sideways wins over forward: h = 0.2 with v = 1 gives the right clip, not run. Deflections up to
// and including 0.1 count as rest.
std::string PlayerAnimationC::clipFor(float h, float v) const {
    if (h > 0.1f) return right;
    if (h < -0.1f) return left;
    if (v > 0.1f) return run;
    if (v < -0.1f) return back;
    return idle;
}

void PlayerAnimationC::update() {
    if (pw::Time::timeScale() == 0) return;
    pw::Animation* a = clips();
    if (!a) return;
    // Tested before the ground check, so a player frozen in mid-air fades to idle as well.
    if (WorldFlags::freezeAll || WorldFlags::freezePlayer) {
        a->crossFade(idle, 0.2f);
        return;
    }
    pw::CharacterController* c = player ? player->get<pw::CharacterController>() : nullptr;
    // In the air nothing is faded in, which leaves a running double-jump clip alone.
    if (!c || !c->isGrounded()) return;
    const std::string clip = clipFor(pw::Input::getAxis("Horizontal"), pw::Input::getAxis("Vertical"));
    if (!clip.empty()) a->crossFade(clip, 0.2f);
}

// The faster playback reaches the strafe clips too, since they share the run clip's speed; the
// back clip keeps its own.
void PlayerAnimationC::runBtnPressed() {
    runMaxAnimationSpeed = 2.5f;
    isRunning = true;
    if (runBtn) runBtn->setActive(false);
    if (walkBtn) walkBtn->setActive(true);
    AnimationSpeedSet();
}

void PlayerAnimationC::walkBtnPressed() {
    runMaxAnimationSpeed = 1.5f;
    isRunning = false;
    if (runBtn) runBtn->setActive(true);
    if (walkBtn) walkBtn->setActive(false);
    AnimationSpeedSet();
}

namespace {
// The class-wide run switch starts off in every scene.
void resetRunSwitch() { PlayerAnimationC::isRunning = false; }
}  // namespace
PW_CLASS_RESET(resetRunSwitch);

PW_COMPONENT(PlayerAnimationC)
