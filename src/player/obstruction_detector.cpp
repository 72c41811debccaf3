/*
 * Casts rays from child points while the player pushes forward and copies the result to the
 * motor's obstructed flag. onEnable gathers the points and finds the motor and attack state,
 * update decides when to probe, and onDisable lifts the block.
 */
#include "player/obstruction_detector.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "player/character_motor_c.h"
#include "player/player_attack_state.h"

void ObstructionDetector::describe(pw::Describe<ObstructionDetector>& d) {
    using O = ObstructionDetector;
    d.field("obstructionDistance", &O::obstructionDistance).range(0, 1e4);
    d.field("obstacleTags", &O::obstacleTags);
    d.field("detectionPoints", &O::detectionPoints);
    d.field("Controller", &O::Controller);
    d.field("Attacker", &O::Attacker);
    d.field("obstructed", &O::obstructed);
}

void ObstructionDetector::onEnable() {
    object().setName("ObstructionPointsParent");
    // Rebuilding from empty keeps a second enable from listing the same children twice.
    detectionPoints.clear();
    for (pw::Transform* child : transform().children()) detectionPoints.emplace_back(&child->object());
    if (!Controller) Controller = getInParent<CharacterMotorC>();
    if (!Attacker) Attacker = getInParent<PlayerAttackState>();
}

void ObstructionDetector::onDisable() {
    // A probe switched off blocks nothing.
    obstructed = false;
    // update stops running once disabled, so a block left set here would stay on the motor.
    if (CharacterMotorC* m = Controller.get()) m->obstructed = false;
}

bool ObstructionDetector::obstacleAhead() {
    if (obstacleTags.empty()) return false;
    pw::PhysicsWorld& physics = pw::engine().service<pw::PhysicsWorld>();
    pw::Transform* root = transform().root();
    for (const auto& point : detectionPoints) {
        if (!point) continue;
        const pw::Transform& t = point->transform();
        // The nearest thing ahead that is not the character itself.
        for (const pw::RaycastHit& h : physics.raycastAll(t.position(), t.forward(), obstructionDistance)) {
            pw::Transform* ht = h.transform();
            // Sharing a root marks the hit as part of the character, so its own colliders are
            // passed over.
            if (!ht || ht->root() == root) continue;
            if (std::find(obstacleTags.begin(), obstacleTags.end(), ht->object().tag()) != obstacleTags.end()) {
                rayHit = h;
                return true;
            }
            // The first foreign hit decides for this point: an untagged crate at 0.4 hides a
            // tagged wall at 0.8. This relies on hits arriving nearest first. Only the hit loop
            // ends; the next point is still tried.
            break;
        }
    }
    return false;
}

void ObstructionDetector::update() {
    CharacterMotorC* m = Controller.get();
    if (!m) return;
    const float v = pw::Input::getAxis("Vertical");
    // With no vertical input, or during an attack, both flags keep their last value.
    if (v == 0) return;
    if (Attacker && Attacker->isAttacking) return;
    // Backward input clears the block without casting a ray, so the character can back away from
    // an obstacle.
    obstructed = v > 0 && obstacleAhead();
    m->obstructed = obstructed;
}

PW_COMPONENT(ObstructionDetector)
