/*
 * Gives a starting scene its dog. start() either makes one from the template, at a named spawn
 * point or at this object, or moves the dog already there to the point its status names; both ways
 * store the start position. The class-wide nextSpawnName and onLoadGame carry requests into the
 * scene.
 */
#include "player/spawn_player_c.h"

#include <utility>

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "player/arpg_camera_c.h"
#include "player/player_attack_state.h"
#include "player/status_c.h"

void SpawnPlayerC::describe(pw::Describe<SpawnPlayerC>& d) {
    d.field("player", &SpawnPlayerC::player);
    d.field("mainCam", &SpawnPlayerC::mainCam);
}

pw::SceneObject* SpawnPlayerC::existingPlayer() {
    if (pw::SceneObject* dog = questDog()) return dog;
    return pw::engine().findWithTag("Player");
}

namespace {
void storeStart(const pw::Vec3& p) {
    keys::PlayerX.set(p.x);
    keys::PlayerY.set(p.y);
    keys::PlayerZ.set(p.z);
}
}  // namespace

void SpawnPlayerC::start() {
    // Taken and cleared before any return, so a name meant for this scene cannot steer a later
    // one.
    const std::string next = std::exchange(nextSpawnName, {});
    pw::SceneObject* dog = existingPlayer();
    if (!dog) {
        if (!player) {
            pw::log::warn("player", "SpawnPlayerC on \"{}\": no player in the scene and no player template to make one",
                          object().name());
            return;
        }
        const pw::SceneObject* at = next.empty() ? nullptr : pw::engine().find(next);
        // An empty or unknown name falls back to this object's own place.
        const pw::Transform& place = at ? at->transform() : transform();
        dog = pw::instantiate(player, place.position(), place.rotation());
        if (!dog) return;  // the template's content did not load; the loader said why
        mainCam = pw::engine().findWithTag("MainCamera");
        if (mainCam)
            if (auto* cam = mainCam->get<ARPGcameraC>()) cam->target = dog;
        storeStart(dog->transform().position());
        pw::Input::setCursorLock(true);
        pw::Input::setCursorVisible(false);
        return;
    }

    auto* status = dog->getInChildren<StatusC>(true);
    if (status && !next.empty()) status->spawnPointName = next;
    if (status && !status->spawnPointName.empty()) {
        pw::SceneObject* spawn = pw::engine().find(status->spawnPointName);
        if (spawn && !onLoadGame) {
            // The top of the dog's hierarchy is moved, so whatever the dog hangs under comes
            // along.
            pw::Transform* root = dog->transform().root();
            root->setPosition(spawn->transform().position());
            root->setRotation(spawn->transform().rotation());
        } else if (!spawn) {
            pw::log::debug("player", "SpawnPlayerC: no spawn point \"{}\"; the dog stays where it is",
                           status->spawnPointName);
        }
    }
    storeStart(dog->transform().position());
    // Holds for one placement; left set, it would keep the dog from the spawn points of later
    // scenes too.
    onLoadGame = false;

    // One camera survives scene changes: the one the attack controller holds.
    if (auto* attack = dog->getInChildren<PlayerAttackState>(true); attack && attack->Maincam) {
        for (pw::SceneObject* cam : pw::engine().findAllWithTag("MainCamera"))
            if (cam != attack->Maincam.get()) pw::destroy(cam);
    }
}

PW_COMPONENT(SpawnPlayerC)
