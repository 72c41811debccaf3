#include "world/spawn_system.h"

void SpawnSystem::describe(pw::Describe<SpawnSystem>& d) {
    d.field("topUpRequests", &SpawnSystem::topUpRequests);
    d.op("CheckEnemiesLeft", &SpawnSystem::CheckEnemiesLeft);
}

void SpawnSystem::awake() { ins = this; }

void SpawnSystem::onDestroy() {
    if (ins == this) ins = nullptr;
}

void SpawnSystem::CheckEnemiesLeft() { ++topUpRequests; }

PW_COMPONENT(SpawnSystem)
