/*
 * A press of P, or the "SwitchMode" operation, flips the aiming state and then brings the follow
 * camera in line with it. The state is read from a PlayerAttackState among the parents when there
 * is one, and from m_aiming otherwise.
 */
#include "player/switch_aim_mode_c.h"

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "player/arpg_camera_c.h"
#include "player/player_attack_state.h"

void SwitchAimModeC::describe(pw::Describe<SwitchAimModeC>& d) {
    d.field("targetHeightNormal", &SwitchAimModeC::targetHeightNormal);
    d.field("targetHeightRayCast", &SwitchAimModeC::targetHeightRayCast);
    d.op("SwitchMode", &SwitchAimModeC::SwitchMode);
}

void SwitchAimModeC::update() {
    if (pw::Input::getKeyDown(pw::Key::P)) SwitchMode();
}

bool SwitchAimModeC::aiming() const {
    if (auto* attack = object().getInParent<PlayerAttackState>()) return attack->aimingType == AimType::Raycast;
    return m_aiming;
}

ARPGcameraC* SwitchAimModeC::followCamera() const {
    // The camera the attack controller refers to wins; the object tagged "MainCamera" is the
    // fallback. The result may be null, which callers must test.
    if (auto* attack = object().getInParent<PlayerAttackState>())
        if (attack->Maincam)
            if (auto* cam = attack->Maincam->getInChildren<ARPGcameraC>(true)) return cam;
    if (pw::SceneObject* main = pw::engine().findWithTag("MainCamera")) return main->get<ARPGcameraC>();
    return nullptr;
}

void SwitchAimModeC::SwitchMode() {
    PlayerAttackState* attack = object().getInParent<PlayerAttackState>();
    ARPGcameraC* cam = followCamera();
    // Decided before any write: aiming() reads the same state that the next lines change.
    const bool toAim = !aiming();
    m_aiming = toAim;
    if (attack) attack->aimingType = toAim ? AimType::Raycast : AimType::Normal;
    if (!toAim) {
        if (cam) {
            cam->target = &object();
            cam->targetHeight = targetHeightNormal;
            cam->lockOn = false;
        }
        return;
    }
    if (cam) {
        // Without a zoom point the camera keeps its target; height and lock-on still change.
        if (attack)
            if (pw::SceneObject* zoom = attack->cameraZoomPoint.get()) cam->target = zoom;
        cam->targetHeight = targetHeightRayCast;
        cam->lockOn = true;
    }
}

PW_COMPONENT(SwitchAimModeC)
