// RespawnMonsterC: shortly after it is made, makes one enemy near a random spawn point (the
// objects tagged `pointName`), then removes its own object.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"

class RespawnMonsterC : public pw::Component {
public:
    pw::Asset<pw::ObjectTemplate> enemy;
    std::string pointName = "SpawnPoint";  // tag of the spawn points
    float delay = 1.5f;                    // the removal's wait after the copy
    float randomPoint = 10.0f;             // most shift along x and along z

    static void describe(pw::Describe<RespawnMonsterC>& d);
    void start() override;

private:
    pw::Routine Respawn();
};
