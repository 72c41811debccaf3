#include "world/spawn_system.h"

#include "platform/core/engine.h"

void SpawnSystem::describe(pw::Describe<SpawnSystem>& d) {
    d.field("SpawnerTag", &SpawnSystem::SpawnerTag);
    d.field("topUpRequests", &SpawnSystem::topUpRequests);
    d.op("CheckEnemiesLeft", &SpawnSystem::CheckEnemiesLeft);
    d.op("DestroyAllEnemies", &SpawnSystem::DestroyAllEnemies);
}

void SpawnSystem::awake() { ins = this; }

void SpawnSystem::onDestroy() {
    if (ins == this) ins = nullptr;
}

void SpawnSystem::CheckEnemiesLeft() { ++topUpRequests; }

void SpawnSystem::DestroyAllEnemies() {
    // Only the spawner's own copies: its tag and the "_Pooled" mark together.
    if (SpawnerTag.empty()) return;
    for (pw::SceneObject* o : pw::engine().findAllWithTag(SpawnerTag))
        if (o->name().find("_Pooled") != std::string::npos) pw::destroy(o);
}

PW_COMPONENT(SpawnSystem)
