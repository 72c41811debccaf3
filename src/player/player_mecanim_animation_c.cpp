/*
 * Feeds a state machine from the stick, the attack controller's flags and the run switch, and
 * charges running against the status's mana. Each frame update() copies the flags, then passes on
 * movement, then handles the run input, the jump and the stamina; an attack, a flinch or a freeze
 * stops it after the flags. RunOrWalk() flips the run switch for both input and exhaustion, so the
 * static flag and the animator's parameter change together.
 */
#include "player/player_mecanim_animation_c.h"

#include "game/preferences.h"
#include "game/world_flags.h"
#include "platform/anim/animator.h"
#include "platform/core/class_reset.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "player/player_attack_state.h"
#include "player/status_c.h"

void PlayerMecanimAnimationC::describe(pw::Describe<PlayerMecanimAnimationC>& d) {
    using P = PlayerMecanimAnimationC;
    d.field("player", &P::player);
    d.field("mainModel", &P::mainModel);
    d.field("animator", &P::animator);
    d.field("controller", &P::controller);
    d.field("moveHorizontalState", &P::moveHorizontalState);
    d.field("moveVerticalState", &P::moveVerticalState);
    d.field("jumpState", &P::jumpState);
    d.field("hurtState", &P::hurtState);
    d.field("attacking", &P::attacking);
    d.field("flinch", &P::flinch);
    d.field("Stats", &P::Stats);
    d.op("RunOrWalk", &P::RunOrWalk);
    d.op("AttackAnimation", &P::AttackAnimation);
    d.op("PlayAnim", &P::PlayAnim);
}

void PlayerMecanimAnimationC::start() {
    if (!player) player = &object();
    // Found first because both the choice of model and the mode flag below depend on it.
    PlayerAttackState* attack = player->getInChildren<PlayerAttackState>(true);
    if (!mainModel) {
        pw::SceneObject* model = attack ? attack->mainModel.get() : nullptr;
        mainModel = model ? model : &object();
    }
    if (!animator) animator = mainModel->getInChildren<pw::Animator>(true);
    if (!controller) controller = player->get<pw::CharacterController>();
    if (!Stats) {
        // The model's status goes before the player's, so a status on the model wins when both
        // have one.
        Stats = mainModel->getInChildren<StatusC>(true);
        if (!Stats) Stats = player->getInChildren<StatusC>(true);
    }
    // The attack state's default is false, the clip player; without this line it would keep
    // reporting that mode.
    if (attack) attack->useMecanim = true;
    isRunning = false;
}

// start() searches under mainModel; this later search goes from this object down, and finds an
// animator that was not there before. May return null.
pw::Animator* PlayerMecanimAnimationC::stateMachine() {
    if (!animator) animator = object().getInChildren<pw::Animator>();
    return animator.get();
}

void PlayerMecanimAnimationC::update() {
    pw::Animator* anim = stateMachine();
    if (pw::SceneObject* p = player.get())
        if (PlayerAttackState* attack = p->getInChildren<PlayerAttackState>(true)) {
            attacking = attack->isCasting;
            flinch = attack->flinch;
        }
    // Set ahead of the early return, or the hurt flag would never reach the state machine during a
    // flinch.
    if (anim) anim->setBool(hurtState, flinch);
    // Stamina stands still here as well: none is spent or regained during an attack, a flinch or a
    // freeze.
    if (attacking || flinch || WorldFlags::freezeAll || WorldFlags::freezePlayer) return;

    const float h = pw::Input::getAxis("Horizontal");
    const float v = pw::Input::getAxis("Vertical");
    // In the air the two floats keep their last values from the ground.
    if (anim)
        if (auto* c = controller.get(); c && pw::hasFlag(c->collisionFlags(), pw::CollisionFlags::Below)) {
            anim->setFloat(moveHorizontalState, h);
            anim->setFloat(moveVerticalState, v);
        }

    // Key R, or the input kit's "Run" button (left shift, a game controller's left shoulder).
    // With the player's "Hold" run setting the dog runs only while "Run" is held (R still switches).
    const bool holdToRun = prefs::choice(prefs::RunMode) == 1;
    // The else chain allows one flip per frame from input. In hold mode, pressing "Run" while
    // already running through R changes nothing, and letting go then stops the run.
    if (pw::Input::getKeyDown(pw::Key::R)) RunOrWalk();
    else if (pw::Input::getButtonDown("Run") && (!holdToRun || !isRunning)) RunOrWalk();
    else if (holdToRun && pw::Input::getButtonUp("Run") && isRunning) RunOrWalk();

    // Held jump: the jump state, started once rather than restarted every frame.
    if (anim && pw::Input::getAxis("Jump") != 0 && !anim->getCurrentState(0).isName(jumpState)) anim->play(jumpState);

    if (StatusC* s = Stats.get()) {
        const float dt = pw::Time::deltaTime();
        // With the switch on but the stick at rest or pulled back, stamina comes back. From 100, a
        // steady run lasts (100 - 5) / 3, about 32 seconds.
        if (isRunning && v > 0) {
            s->mana -= kStaminaSpend * dt;
            // The switch is on in this branch, so the flip can only turn it off. Regaining the 5
            // points up to the starting threshold takes a little under a second, which keeps the
            // run from flickering on and off at the limit.
            if (s->mana < kStaminaToKeepRunning) RunOrWalk();
        } else if (s->mana < float(s->maxMana)) {
            s->mana = std::min(s->mana + kStaminaRegain * dt, float(s->maxMana));
        }
    }
}

// The threshold guards only the start; stopping is possible at any stamina. Without a status there
// is no limit.
void PlayerMecanimAnimationC::RunOrWalk() {
    if (!isRunning)
        if (StatusC* s = Stats.get(); s && s->mana < kStaminaToStartRunning) return;  // too tired to start
    isRunning = !isRunning;
    if (pw::Animator* anim = stateMachine()) anim->setBool("isRunning", isRunning);
}

void PlayerMecanimAnimationC::AttackAnimation(std::string name) { PlayAnim(std::move(name)); }

// Attacks and the poses of statusPlaysPose() both end up here; without an animator the request is
// dropped.
void PlayerMecanimAnimationC::PlayAnim(std::string name) {
    if (pw::Animator* anim = stateMachine()) anim->play(name);
}

// The type is set before the idle state starts, so that state begins with the new weapon type
// already in place.
void PlayerMecanimAnimationC::SetWeaponType(int val, const std::string& idle) {
    pw::Animator* anim = stateMachine();
    if (!anim) return;
    anim->setInteger("weaponType", val);
    anim->play(idle);
}

namespace {
// The class-wide run switch starts off in every scene.
void resetRunSwitch() { PlayerMecanimAnimationC::isRunning = false; }
}  // namespace
PW_CLASS_RESET(resetRunSwitch);

PW_COMPONENT(PlayerMecanimAnimationC)
