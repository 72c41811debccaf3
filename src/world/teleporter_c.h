// TeleporterC: a volume that takes the dog to another scene. The dog's status and the next
// scene's player spawn get `spawnPointName`; mounts are told "DestroySelf" and the scene loads.
// A scene that does not exist loads nothing and costs nothing (the mounts stay).
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class TeleporterC : public pw::Component {
public:
    std::string teleportToMap = "Level1";         // scene to load
    std::string spawnPointName = "PlayerSpawn1";  // where the dog appears there
    bool allowMountEnter = true;                  // works even while freezePlayer is set

    static void describe(pw::Describe<TeleporterC>& d);
    static void resetClass() { s_loading = false; }
    void onTriggerEnter(pw::Collider& other) override;
    void ChangeMap();

private:
    static inline bool s_loading = false;  // a teleport's load is under way: later entries wait for it
};
