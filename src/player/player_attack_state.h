// PlayerAttackState: what the player's attack controller shows the rest of the dog and the
// creatures: its camera rigs, its busy flags, its model and animation mode, the aiming type and zoom point, the
// howl. The attack controller (PlayerAttackState, combat/) derives from it and drives the values;
// the movement, camera and animation drivers and the creatures read them here, below combat,
// without depending on the attack controller itself.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

// How the player aims: straight ahead, or at what a ray from the camera hits.
enum class AimType : std::int32_t { Normal = 0, Raycast = 1 };

template <>
struct pw::EnumNames<AimType> {
    static constexpr std::array<std::string_view, 2> names{"Normal", "Raycast"};
};

class PlayerAttackState : public pw::Component {
public:
    pw::Ref<pw::SceneObject> Maincam;          // follow camera
    pw::Ref<pw::SceneObject> OtherCam;         // alternative (overview) camera
    pw::Ref<pw::SceneObject> mainModel;        // the visible model; the controller's own object when empty
    pw::Ref<pw::SceneObject> cameraZoomPoint;  // camera target in aiming mode
    bool useMecanim = false;                   // animate through the state machine (else the clip player)
    AimType aimingType = AimType::Normal;
    bool isAttacking = false;  // a standing melee chain runs (the obstruction probe waits)
    bool isCasting = false;    // a melee chain or a skill runs
    bool flinch = false;       // just hit: true for half a second, blocks attack input
    bool isHowling = false;    // the effective window of a howl (herd animals and prey flee)
    pw::Ref<pw::SceneObject> pet;  // the current pet, set by the pet summon

    // Declares these fields for a derived class's describe.
    template <class D>
    static void describeState(pw::Describe<D>& d) {
        d.field("Maincam", &PlayerAttackState::Maincam);
        d.field("OtherCam", &PlayerAttackState::OtherCam);
        d.field("mainModel", &PlayerAttackState::mainModel);
        d.field("cameraZoomPoint", &PlayerAttackState::cameraZoomPoint);
        d.field("useMecanim", &PlayerAttackState::useMecanim);
        d.field("aimingType", &PlayerAttackState::aimingType);
        d.field("isAttacking", &PlayerAttackState::isAttacking);
        d.field("isCasting", &PlayerAttackState::isCasting);
        d.field("flinch", &PlayerAttackState::flinch);
        d.field("isHowling", &PlayerAttackState::isHowling);
    }
};
