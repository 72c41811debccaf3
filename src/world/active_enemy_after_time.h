// ActiveEnemyAfterTime: wakes the enemies a level placed asleep, one every `Activetime` seconds,
// in order or at random, and switches the level's companions and extra objects on at start-up.
// The quest manager and the cut scenes put everything back to sleep with DeactivateAll.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class ActiveEnemyAfterTime : public pw::Component {
public:
    float Activetime = 2.0f;          // interval between wake-ups
    bool RandomEnemy = false;         // wake a random sleeping enemy rather than the next one
    std::int32_t maxRandomEnemies = 3;
    std::vector<pw::Ref<pw::SceneObject>> Enemy;  // placed asleep
    bool ShowOnMap = false;           // the woken enemy's marker may show (ordered mode)
    bool activeAllies = false;        // companions' behaviour on (true) or off
    std::vector<pw::Ref<pw::SceneObject>> Allies;
    std::vector<pw::Ref<pw::SceneObject>> ExtraObjects;  // switched on at start-up
    std::int32_t i = 0;               // next index (ordered) or number woken (random)
    float c_time = 0.0f;              // time since the last wake-up
    bool activating = false;          // waking paused: a wake-up is under way or the sequence ended

    static void describe(pw::Describe<ActiveEnemyAfterTime>& d);
    void awake() override;
    void start() override;
    void update() override;

    // Wakes the next enemy in order; a missing or awake entry ends the sequence.
    void Spawn();
    // Wakes one of the sleeping enemies at random, up to maxRandomEnemies in all.
    void RandomSpawn();
    // Puts every enemy (its marker hidden and switched off), ally and extra object to sleep.
    void DeactivateAll();
};
