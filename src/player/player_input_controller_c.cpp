/*
 * Turns stick and button input into the motor's move direction, jump flag and speed caps, once per
 * frame. A double jump interrupts that path: its routine raises airJump for a quarter second,
 * during which update() moves the character controller itself and leaves the motor's inputs as
 * they were. A contact from below makes the next double jump available.
 */
#include "player/player_input_controller_c.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "player/character_motor_c.h"
#include "player/player_animation_c.h"
#include "player/player_mecanim_animation_c.h"
#include "player/status_c.h"

void PlayerInputControllerC::describe(pw::Describe<PlayerInputControllerC>& d) {
    using P = PlayerInputControllerC;
    d.field("mainModel", &P::mainModel);
    d.field("walkSpeed", &P::walkSpeed).range(0, 1e4);
    d.field("walkBackSpeed", &P::walkBackSpeed).range(0, 1e4);
    d.field("sprintSpeed", &P::sprintSpeed).range(0, 1e4);
    d.field("doubleJump", &P::doubleJump);
    d.field("airJump", &P::airJump);
    d.field("airMove", &P::airMove);
    d.field("useMecanim", &P::useMecanim);
    d.field("motor", &P::motor);
    d.field("controller", &P::controller);
    d.op("DoubleJump", &P::DoubleJump);
}

void PlayerInputControllerC::start() {
    if (!mainModel)
        if (auto* s = get<StatusC>()) mainModel = s->mainModel;
    if (!motor) motor = get<CharacterMotorC>();
    if (!controller) controller = get<pw::CharacterController>();
}

// A deflection of 0.5 gives 0.25, and 2 is capped to 1. The negated test also turns a length that
// is not a number into zero, and it keeps the division from meeting a zero length.
pw::Vec3 PlayerInputControllerC::softResponse(const pw::Vec3& direction) {
    const float length = glm::length(direction);
    if (!(length > 0)) return pw::Vec3(0);
    const float l = std::min(1.0f, length);
    return direction / length * (l * l);
}

float PlayerInputControllerC::forwardSpeedFor(float vertical, bool running) const {
    if (!running) return walkSpeed;
    // The size of the deflection counts, not its sign. With the default speeds and the run switch
    // on, 0.5 gives 12 and 0.4 gives 6.
    return std::abs(vertical) >= 0.5f ? sprintSpeed : walkSpeed;
}

// Each animation driver has its own static switch; useMecanim must match the driver in use, or the
// buttons change a switch that is not read here.
bool PlayerInputControllerC::runSwitch() const {
    return useMecanim ? PlayerMecanimAnimationC::isRunning : PlayerAnimationC::isRunning;
}

void PlayerInputControllerC::update() {
    if (pw::Time::timeScale() == 0) return;
    CharacterMotorC* m = motor.get();
    const float v = pw::Input::getAxis("Vertical");
    const float dt = pw::Time::deltaTime();

    // The double jump's rise moves the controller directly: 8 units per second upward.
    if (airJump) {
        // Besides the rise, the stick adds up to 4 units per second along the facing. Over the
        // quarter second the rise comes to about 2 units.
        if (auto* c = controller.get())
            c->move(transform().transformDirection(pw::Vec3(0, 2, v)) * 4.0f * dt);
        return;
    }
    if (!m) return;

    if (pw::Input::getButtonDown("Jump") && !m->IsGrounded() && doubleJump) startRoutine(DoubleJump());

    // Only the forward axis goes in; the rotation turns it from the player's own frame into the
    // world's.
    m->inputMoveDirection = transform().rotation() * softResponse(pw::Vec3(0, 0, v));
    m->inputJump = pw::Input::getButton("Jump");

    const bool running = runSwitch();
    if (running) m->movement.maxBackwardsSpeed = walkBackSpeed;
    m->movement.maxForwardSpeed = forwardSpeedFor(v, running);
}

// airJump covers just the rise, while airMove stays set until onControllerHit() sees ground, which
// blocks a third jump.
pw::Routine PlayerInputControllerC::DoubleJump() {
    if (airMove) co_return;  // one double jump per flight
    airJump = true;
    airMove = true;
    // The motor is held by a reference of the routine's own and tested again after the wait, since
    // it may be gone by then.
    pw::Ref<CharacterMotorC> m = motor;
    if (m) m->freezeGravity = true;
    co_await pw::wait(0.25);
    if (m) m->freezeGravity = false;
    airJump = false;
}

// Touching a wall or ceiling alone does not restore the double jump. Gravity is released here too,
// for a landing before the routine's wait is over.
void PlayerInputControllerC::onControllerHit(const pw::ControllerHit& hit) {
    const pw::CharacterController* c = hit.controller.get();
    if (!c || !pw::hasFlag(c->collisionFlags(), pw::CollisionFlags::Below)) return;
    airMove = false;
    if (CharacterMotorC* m = motor.get()) m->freezeGravity = false;
}

PW_COMPONENT(PlayerInputControllerC)
