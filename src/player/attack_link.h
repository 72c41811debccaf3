// What the movement, camera and animation drivers read and write on the player's attack
// controller (AttackTriggerC): its busy flags, model, animation mode, aiming type and zoom point.
// Each accessor compiles to the member when the attack controller's class declares it and to
// the neutral answer otherwise, so these drivers follow the attack controller as it grows.
#pragma once
#include "platform/core/scene_object.h"

namespace attack_link {

// A melee chain or a skill runs.
template <class A>
bool isCasting(const A& a) {
    if constexpr (requires { a.isCasting; }) return bool(a.isCasting);
    else return false;
}

// A standing melee chain runs.
template <class A>
bool isAttacking(const A& a) {
    if constexpr (requires { a.isAttacking; }) return bool(a.isAttacking);
    else return false;
}

// The player was just hit.
template <class A>
bool flinch(const A& a) {
    if constexpr (requires { a.flinch; }) return bool(a.flinch);
    else return false;
}

// The visible model, or nothing.
template <class A>
pw::SceneObject* mainModel(const A& a) {
    if constexpr (requires { a.mainModel.get(); }) return a.mainModel.get();
    else return nullptr;
}

// Which animation driver animates the player (state machine: true).
template <class A>
void setUseMecanim(A& a, bool on) {
    if constexpr (requires { a.useMecanim = on; }) a.useMecanim = on;
}

// The aiming type: Normal 0, Raycast 1. `fallback` when the class keeps none.
template <class A>
bool raycastAim(const A& a, bool fallback) {
    if constexpr (requires { int(a.aimingType); }) return int(a.aimingType) == 1;
    else return fallback;
}

template <class A>
void setRaycastAim(A& a, bool raycast) {
    if constexpr (requires { a.aimingType = decltype(a.aimingType)(1); })
        a.aimingType = decltype(a.aimingType)(raycast ? 1 : 0);
}

// The camera target in aiming mode, or nothing.
template <class A>
pw::SceneObject* cameraZoomPoint(const A& a) {
    if constexpr (requires { a.cameraZoomPoint.get(); }) return a.cameraZoomPoint.get();
    else return nullptr;
}

}  // namespace attack_link
