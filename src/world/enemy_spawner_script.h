// EnemySpawnerScript: makes five enemies near the dog, one every `delay` seconds, on the ground
// 50 to `Radius` units off along both +x and +z. Only the first EnemyData entry is used.
#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

struct EnemyData {
    std::vector<pw::Asset<pw::ObjectTemplate>> Enemies;
    float Radius = 0.0f;  // the farthest offset along each axis
    float delay = 2.0f;   // wait before each copy

    static void describe(pw::Describe<EnemyData>& d);
};

class EnemySpawnerScript : public pw::Component {
public:
    pw::Ref<pw::SceneObject> Player;  // defaults to the object tagged "Player"
    pw::Ref<pw::Component> QM;        // the quest manager, found at start-up
    std::vector<EnemyData> enemyToSpawn{EnemyData{}};

    static void describe(pw::Describe<EnemySpawnerScript>& d);
    void start() override;

    // The point straight below `position` (within 1000 units), or the position itself.
    pw::Vec3 DetectGround(pw::Vec3 position);

private:
    pw::Routine SpawnFive();
};
