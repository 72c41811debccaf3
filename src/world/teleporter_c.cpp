/*
 * Moves the player to another scene when its collider enters the volume. onTriggerEnter() filters
 * who may pass and hands the spawn point's name to the status; ChangeMap() checks the scene, sends
 * the mounts away, leaves the name for the next scene's spawn and asks for the load. The static
 * s_loading is shared by all teleporters, so one load blocks every other volume until resetClass()
 * clears it.
 */
#include "world/teleporter_c.h"

#include <algorithm>
#include <filesystem>

#include "game/world_flags.h"
#include "platform/core/assets.h"
#include "platform/core/class_reset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/collider.h"
#include "player/spawn_player_c.h"
#include "player/status_c.h"

namespace {

// A scene of the scene list, or a scene file beside them.
bool sceneExists(const std::string& name) {
    pw::Engine& e = pw::engine();
    const auto& list = e.sceneList();
    if (std::find(list.begin(), list.end(), name) != list.end()) return true;
    // The name becomes part of a file path below, so a name with a slash is refused.
    if (name.empty() || name.find('/') != std::string::npos || !pw::AssetCache::validName(name)) return false;
    // With an error code the file test returns false on failure instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(e.contentDir() / "scenes" / (name + ".json"), ec);
}

}  // namespace

void TeleporterC::describe(pw::Describe<TeleporterC>& d) {
    d.field("teleportToMap", &TeleporterC::teleportToMap);
    d.field("spawnPointName", &TeleporterC::spawnPointName);
    d.field("allowMountEnter", &TeleporterC::allowMountEnter);
    d.op("ChangeMap", &TeleporterC::ChangeMap);
}

void TeleporterC::onTriggerEnter(pw::Collider& other) {
    pw::SceneObject& o = other.object();
    if (!o.compareTag("Player")) return;
    if (WorldFlags::freezePlayer && !allowMountEnter) return;
    if (s_loading) return;
    StatusC* status = o.getInParent<StatusC>();
    if (!status) status = o.getInChildren<StatusC>(true);
    if (status) status->spawnPointName = spawnPointName;
    ChangeMap();
}

void TeleporterC::ChangeMap() {
    // Checked here as well, because ChangeMap() is also registered as an operation and can run
    // without the trigger.
    if (s_loading) return;
    if (!sceneExists(teleportToMap)) {
        pw::log::error("world", "TeleporterC on \"{}\": no scene \"{}\"; the dog stays", object().name(), teleportToMap);
        return;
    }
    for (pw::SceneObject* mount : pw::engine().findAllWithTag("Mount")) mount->sendMessage("DestroySelf");
    SpawnPlayerC::nextSpawnName = spawnPointName;
    s_loading = true;
    pw::engine().loadScene(teleportToMap);
}

PW_CLASS_RESET(TeleporterC::resetClass);
PW_COMPONENT(TeleporterC)
