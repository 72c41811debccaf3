// PlayerMecanimAnimationC: drives a state-machine character's animation: locomotion floats from
// the stick while on the ground, the jump state, the hurt flag, the run switch (key R, the HUD's
// run button, and off by itself when stamina runs low) and stamina (mana spent while running
// forward, regained otherwise). The attack controller and the status play named states through
// it.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/status_c.h"

namespace pw {
class Animator;
class CharacterController;
}

class PlayerMecanimAnimationC : public pw::Component, public StatusListener {
public:
    // The run switch of the player (false at start-up); the input component reads it.
    static inline bool isRunning = false;

    pw::Ref<pw::SceneObject> player;     // the player object; this object when not set
    pw::Ref<pw::SceneObject> mainModel;  // the attack controller's model, else this object
    pw::Ref<pw::Animator> animator;      // the state machine on mainModel
    pw::Ref<pw::CharacterController> controller;  // the player's
    std::string moveHorizontalState = "horizontal";
    std::string moveVerticalState = "vertical";
    std::string jumpState = "jump";
    std::string hurtState = "hurt";
    bool attacking = false;  // mirrors of the attack controller
    bool flinch = false;
    pw::Ref<StatusC> Stats;  // mainModel's status

    // Stamina: spent per second while running forward, regained per second otherwise; running
    // stops below kStaminaToKeepRunning and cannot start below kStaminaToStartRunning.
    static constexpr float kStaminaSpend = 3;
    static constexpr float kStaminaRegain = 6;
    static constexpr float kStaminaToKeepRunning = 5;
    static constexpr float kStaminaToStartRunning = 10;

    static void describe(pw::Describe<PlayerMecanimAnimationC>& d);
    void start() override;
    void update() override;

    // Flips the run switch; nothing when walking and too tired to start.
    void RunOrWalk();
    // Play the named state at once on the character's state machine.
    void AttackAnimation(std::string name);
    void PlayAnim(std::string name);
    // The status on this object takes a pose: played by name.
    bool statusPlaysPose(StatusC&, const std::string& pose) override {
        PlayAnim(pose);
        return true;
    }
    void SetWeaponType(int val, const std::string& idle);

private:
    pw::Animator* stateMachine();
};
