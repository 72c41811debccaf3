/*
 * Performs one summon in start() and then destroys its own object, on failure as well as on
 * success. The shooter comes from the carrier, and its attack state links one summon to the next:
 * the pet recorded there is the one that dies when another is called.
 */
#include "creatures/spawn_pet_c.h"

#include "creatures/ai_friend_c.h"
#include "creatures/damage_carrier.h"
#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "player/player_attack_state.h"
#include "player/status_c.h"

void SpawnPetC::start() {
    const DamageCarrier* carrier = object().get<DamageCarrier>();
    pw::SceneObject* shooter = carrier ? carrier->carrierShooter() : nullptr;
    if (!shooter) {
        pw::log::warn("creatures", "{}: SpawnPetC has no shooter; no pet", object().name());
        pw::destroy(&object());
        return;
    }
    PlayerAttackState* attack = shooter->get<PlayerAttackState>();
    if (attack && attack->pet)
        if (StatusC* old = attack->pet->get<StatusC>()) old->Death();
    // The offset is along the world's y axis: a carrier at height 2 puts the pet at 2.3 with the
    // default additionY.
    const pw::Vec3 at = transform().position() + pw::Vec3(0, additionY, 0);
    pw::SceneObject* pet = petPrefab ? pw::instantiate(petPrefab, at, shooter->transform().rotation()) : nullptr;
    if (pet) {
        if (auto* f = pet->get<AIfriendC>()) {
            f->master = shooter;
            f->keepPlace = true;
        }
        // Recorded so that the next summon can find this pet and end it. A shooter without an
        // attack state still gets its pet.
        if (attack) attack->pet = pet;
        if (GameEvents* events = GameEvents::receiver()) events->petSummoned(pet);
    } else {
        pw::log::warn("creatures", "{}: SpawnPetC has no pet template", object().name());
    }
    pw::destroy(&object());
}

void SpawnPetC::describe(pw::Describe<SpawnPetC>& d) {
    d.field("petPrefab", &SpawnPetC::petPrefab);
    d.field("additionY", &SpawnPetC::additionY);
}

PW_COMPONENT(SpawnPetC)
