// SpawnSystem: keeps a population of enemies alive on a ring around itself. A spawn run makes
// copies of the enemy templates one every `spawnDelay` seconds, until `maxEnemies` of its copies
// exist; the population is topped up when one dies, walks out of the zone (the sphere volume on
// this object) or the dog comes out of the water, and cleared while the dog swims. Its copies are
// the objects that bear `SpawnerTag` and carry "_Pooled" in their name; nothing else is counted,
// removed or replaced. The rest of the game reaches the spawner that started last through `ins`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/physics/sphere_collider.h"
#include "player/status_c.h"

class SpawnSystem : public pw::Component, public StatusListener {
public:
    static inline SpawnSystem* ins = nullptr;

    std::vector<pw::Asset<pw::ObjectTemplate>> enemyPrefab;  // enemy kinds, each with a capsule
    float spawnHeightOffset = 0.0f;
    float spawnRadiusMin = 20.0f;
    float spawnRadiusMax = 30.0f;
    float spawnDelay = 0.5f;          // wait before each spawn
    bool useTerrain = true;           // ground height from the terrain under the spawn point
    std::vector<float> enemyHeight;   // capsule height of each template, built at start-up
    std::int32_t curWave = 1;
    bool isSpawning = false;          // a spawn run is under way
    std::int32_t maxEnemies = 10;     // population cap and the most spawns of one run
    std::vector<pw::Ref<pw::SceneObject>> curEnemies;  // the last count: every object bearing the tag
    pw::Vec3 spawnPoint{0};           // the last spawn position (the capsule's centre)
    std::string SpawnerTag;           // the tag the copies carry
    std::int32_t length = 0;          // templates measured into enemyHeight
    pw::Ref<pw::SphereCollider> destroyer;  // the zone
    std::int32_t totalEnemies = 0;    // the last count of this spawner's copies
    std::int32_t topUpRequests = 0;   // top-up requests received since the scene started

    static void describe(pw::Describe<SpawnSystem>& d);
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onTriggerEnter(pw::Collider& other) override;
    void onTriggerStay(pw::Collider& other) override;
    void onTriggerExit(pw::Collider& other) override;

    // Starts a spawn run (nothing while one is under way, without templates or while the dog swims).
    void SpawnEnemy();
    // Top-up request: while no run is under way, counts the copies and runs while below the cap.
    void CheckEnemiesLeft();
    // Removes every copy (the dog went into the water) and ends a run under way.
    void DestroyAllEnemies();
    // The spawn position for angle `spawnRadius` (degrees), template `angleInDegrees` and distance
    // `x`: on the ring, the capsule's centre half its height (plus the offset) above the ground.
    // The parameter names are the game's own; the values they carry are as described.
    pw::Vec3 FindSpawnPoint(int spawnRadius, int angleInDegrees, float x);
    void IncreaseWave();
    // Counts: curEnemies and totalEnemies.
    void Count();

    // After an enemy's death (it is untagged by then, so it no longer counts): a top-up request.
    void enemyKillDone(StatusC& s) override {
        if (ins == this) CheckEnemiesLeft();
    }

private:
    pw::Routine SpawnRun();
    bool mayRun() const;  // templates to copy and the dog out of the water
    bool isCopy(const pw::SceneObject& o) const;
    void cutContact(pw::Collider& other);

    std::vector<float> m_centreY;  // height of each template's capsule centre above its origin
    std::vector<pw::Ref<pw::SceneObject>> m_leaving;  // copies removed this frame
    pw::RoutineId m_run;
    bool m_started = false;
    bool m_warnedNoTemplates = false;
};
