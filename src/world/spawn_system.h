// SpawnSystem: the wave spawner of a play scene, reached through the class-wide instance. It tops
// up after every enemy death (it follows the character statuses), and the quest manager passes on
// the dog's going into the water (clear the wave) and coming out (top up). Waits for the wave spawner: the spawn
// runs on a ring, the enemy templates and the population count.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "player/status_c.h"

class SpawnSystem : public pw::Component, public StatusListener {
public:
    static inline SpawnSystem* ins = nullptr;

    std::string SpawnerTag;          // the tag the spawned enemies carry (set in the scene)
    std::int32_t topUpRequests = 0;  // requests received since the scene started

    static void describe(pw::Describe<SpawnSystem>& d);
    void awake() override;
    void onDestroy() override;

    // Top-up request: the wave may refill after an enemy is gone.
    void CheckEnemiesLeft();
    // After an enemy's death (it is untagged by then, so it no longer counts): a top-up request.
    void enemyKillDone(StatusC& s) override {
        if (ins == this) CheckEnemiesLeft();
    }
    // Removes this spawner's pooled enemies (the dog swims); starts no run.
    void DestroyAllEnemies();
};
