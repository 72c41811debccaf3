// spawnEnemy: makes a copy of one of its enemy templates at one of its spawn points every
// `spawnTime` seconds. The spawners of this kind share one stop switch: when one reaches its
// `SpawnLimit` all of them stop, and the next one to start clears it again; a spawner past its
// own limit never spawns again. A limit of 0 never stops.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class spawnEnemy : public pw::Component {
public:
    std::vector<pw::Asset<pw::ObjectTemplate>> enemy;
    float spawnTime = 15.0f;
    std::vector<pw::Ref<pw::SceneObject>> spawnPoints;
    static inline bool stopEnemy = false;  // shared by every spawner of this kind; cleared at load
    std::int32_t SpawnLimit = 0;
    pw::Ref<pw::Component> questManager;   // found at start-up
    std::int32_t count = 0;

    static void describe(pw::Describe<spawnEnemy>& d);
    static void resetClass() { stopEnemy = false; }
    void start() override;
    void Spawn();

private:
    bool m_warnedEmpty = false;
};
