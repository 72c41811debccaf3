// ObstructionDetector: stops the forward walk in front of obstacles of the given tags. Its object
// holds the detection points as children; each casts a ray forward. The block is its own flag
// on the motor (`CharacterMotorC::obstructed`), so the probe never hands back control that an
// emote, an attack or a tutorial took away.
#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_types.h"

class CharacterMotorC;
class PlayerAttackState;

class ObstructionDetector : public pw::Component {
public:
    float obstructionDistance = 1;
    std::vector<std::string> obstacleTags;
    std::vector<pw::Ref<pw::SceneObject>> detectionPoints;  // the children, taken when enabled
    pw::Ref<CharacterMotorC> Controller;  // found in the parents when not set
    pw::Ref<PlayerAttackState> Attacker;     // found in the parents when not set
    bool obstructed = false;              // the last test saw an obstacle ahead
    pw::RaycastHit rayHit;

    static void describe(pw::Describe<ObstructionDetector>& d);
    void onEnable() override;
    void onDisable() override;
    void update() override;

    // True when a ray from a detection point meets an obstacle within reach.
    bool obstacleAhead();
};
