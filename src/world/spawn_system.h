// SpawnSystem: the wave spawner of a play scene. Declared here with the class-wide instance and
// the top-up request the character status makes after an enemy death; the wave spawner builds
// the spawn runs.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class SpawnSystem : public pw::Component {
public:
    static inline SpawnSystem* ins = nullptr;

    std::int32_t topUpRequests = 0;  // requests received since the scene started

    static void describe(pw::Describe<SpawnSystem>& d);
    void awake() override;
    void onDestroy() override;

    // Top-up request: the wave may refill after an enemy is gone.
    void CheckEnemiesLeft();
};
