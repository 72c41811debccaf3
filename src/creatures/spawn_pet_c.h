// SpawnPetC: sits on the carrier a pet-summoning skill fires. At start-up it replaces the
// shooter's pet: the old pet dies, a copy of petPrefab stands just above the carrier facing as
// the shooter faces, follows the shooter, and becomes the shooter's and the quest's pet. The
// carrier then goes.
#pragma once
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"

class SpawnPetC : public pw::Component {
public:
    pw::Asset<pw::ObjectTemplate> petPrefab;  // carries an AIfriendC
    float additionY = 0.3f;

    static void describe(pw::Describe<SpawnPetC>& d);

    void start() override;
};
