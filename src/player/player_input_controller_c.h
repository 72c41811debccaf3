// PlayerInputControllerC: feeds the player's motor from the input kit: the forward/back stick
// (with a soft response near the centre), the jump button, walk and sprint speeds by the run
// switch and stick deflection, and a double jump. Turning is the follow camera's job.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

namespace pw {
class CharacterController;
}
class CharacterMotorC;

class PlayerInputControllerC : public pw::Component {
public:
    pw::Ref<pw::SceneObject> mainModel;  // the visible model; the status's when not set
    float walkSpeed = 6;
    float walkBackSpeed = 6;
    float sprintSpeed = 12;
    bool doubleJump = false;  // a second jump in the air is allowed
    bool airJump = false;     // the double jump's rise is under way
    bool airMove = false;     // the double jump of this flight is spent
    bool useMecanim = true;   // the run switch is the state-machine driver's (else the clip player's)
    pw::Ref<CharacterMotorC> motor;
    pw::Ref<pw::CharacterController> controller;

    static void describe(pw::Describe<PlayerInputControllerC>& d);
    void start() override;
    void update() override;
    void onControllerHit(const pw::ControllerHit& hit) override;

    // The rise of a double jump: gravity held off for a quarter second.
    pw::Routine DoubleJump();

    // min(1, L)^2 for a stick deflection of length L, along the same direction.
    static pw::Vec3 softResponse(const pw::Vec3& direction);
    // The forward speed cap for a stick value with the run switch as given.
    float forwardSpeedFor(float vertical, bool running) const;

private:
    bool runSwitch() const;
};
