/*
 * Fills a ring around the spawner with copies of random templates and replaces those that are
 * lost. Requests end in SpawnEnemy(), which starts SpawnRun() unless isSpawning shows that one is
 * under way; the run waits, asks FindSpawnPoint() for a position, makes the copy and calls
 * Count(). Leaving the zone or a death goes through CheckEnemiesLeft(), which counts first. Copies
 * handed to pw::destroy are listed in m_leaving before any count, because they can still be found
 * by tag until the frame ends.
 */
#include "world/spawn_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object_copy.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/terrain_collider.h"
#include "player/game_play.h"
#include "world/map_marker.h"

namespace {
// Added to the name of each copy and, together with the tag, the only mark that tells copies from
// enemies placed by hand. A copy that loses it drops out of the population.
constexpr std::string_view kPooled = "_Pooled";
constexpr float kPi = 3.14159265358979f;
}  // namespace

void SpawnSystem::describe(pw::Describe<SpawnSystem>& d) {
    d.field("enemyPrefab", &SpawnSystem::enemyPrefab);
    d.field("spawnHeightOffset", &SpawnSystem::spawnHeightOffset).range(-1e5, 1e5);
    d.field("spawnRadiusMin", &SpawnSystem::spawnRadiusMin).range(0, 1e5);
    d.field("spawnRadiusMax", &SpawnSystem::spawnRadiusMax).range(0, 1e5);
    d.field("spawnDelay", &SpawnSystem::spawnDelay).range(0, 1e5);
    d.field("useTerrain", &SpawnSystem::useTerrain);
    d.field("enemyHeight", &SpawnSystem::enemyHeight);
    d.field("curWave", &SpawnSystem::curWave);
    d.field("isSpawning", &SpawnSystem::isSpawning);
    d.field("maxEnemies", &SpawnSystem::maxEnemies).range(0, 10000);
    d.field("curEnemies", &SpawnSystem::curEnemies);
    d.field("spawnPoint", &SpawnSystem::spawnPoint);
    d.field("SpawnerTag", &SpawnSystem::SpawnerTag);
    d.field("length", &SpawnSystem::length);
    d.field("destroyer", &SpawnSystem::destroyer);
    d.field("totalEnemies", &SpawnSystem::totalEnemies);
    d.field("topUpRequests", &SpawnSystem::topUpRequests);
    d.op("SpawnEnemy", &SpawnSystem::SpawnEnemy);
    d.op("CheckEnemiesLeft", &SpawnSystem::CheckEnemiesLeft);
    d.op("DestroyAllEnemies", &SpawnSystem::DestroyAllEnemies);
    d.op("FindSpawnPoint", &SpawnSystem::FindSpawnPoint);
    d.op("IncreaseWave", &SpawnSystem::IncreaseWave);
}

void SpawnSystem::awake() { ins = this; }

void SpawnSystem::start() {
    ins = this;
    // The capsule of each template: its height, and where its centre sits above the origin.
    enemyHeight.clear();
    m_centreY.clear();
    length = 0;
    for (const auto& tpl : enemyPrefab) {
        float h = 0, c = 0;
        const pw::Prototype* proto = tpl ? pw::prototypeOf(*tpl) : nullptr;
        const pw::CharacterController* cc = proto ? proto->root().get<pw::CharacterController>() : nullptr;
        if (cc) {
            // The absolute value keeps a mirrored template's height positive. A height of 2 and a
            // centre at 1 under a scale of 1.5 give 3 and 1.5.
            const float sy = std::abs(proto->root().transform().localScale().y);
            h = cc->height * sy;
            c = cc->center.y * sy;
        } else {
            pw::log::warn("world", "SpawnSystem on \"{}\": template \"{}\" has no character controller; its height is 0",
                          object().name(), tpl ? tpl.name() : std::string("(none)"));
        }
        // Zeros are pushed for a template without a controller too, so both vectors keep the
        // indices of enemyPrefab.
        enemyHeight.push_back(h);
        m_centreY.push_back(c);
        ++length;
    }
    if (!destroyer) destroyer = get<pw::SphereCollider>();
    if (destroyer) {
        const pw::Vec3 s = destroyer->transform().lossyScale();
        // The largest axis scales the sphere: radius 20 under a scale of (1, 1, 2) gives 40.
        const float r = destroyer->radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
        // Strays are removed when they leave this sphere, so the ring has to lie inside it; a
        // radius equal to the ring's already warns.
        if (r <= spawnRadiusMax)
            pw::log::warn("world", "SpawnSystem on \"{}\": the zone's radius {} does not reach past the spawn ring ({})",
                          object().name(), r, spawnRadiusMax);
    }
    // Set after the templates are measured, so an onEnable() that comes before start() begins no
    // run with empty tables.
    m_started = true;
    SpawnEnemy();
}

void SpawnSystem::onEnable() {
    // Switched back on: the run that the switch-off ended starts again.
    if (m_started) SpawnEnemy();
}

// The ended run can no longer clear the flag itself; left set, it would make SpawnEnemy() refuse
// the restart.
void SpawnSystem::onDisable() { isSpawning = false; }

void SpawnSystem::onDestroy() {
    // Another spawner may have taken over ins since; its pointer has to survive this one's end.
    if (ins == this) ins = nullptr;
}

bool SpawnSystem::mayRun() const {
    if (enemyPrefab.empty()) return false;
    // A scene without a GamePlay counts as one where nobody swims.
    return !(GamePlay::ins && GamePlay::ins->swimming());
}

bool SpawnSystem::isCopy(const pw::SceneObject& o) const {
    return !SpawnerTag.empty() && o.compareTag(SpawnerTag) && o.name().find(kPooled) != std::string::npos;
}

void SpawnSystem::SpawnEnemy() {
    if (isSpawning || !enabled() || !object().activeInHierarchy()) return;
    if (enemyPrefab.empty()) {
        if (!m_warnedNoTemplates)
            pw::log::warn("world", "SpawnSystem on \"{}\": no enemy templates; the spawner stays idle", object().name());
        m_warnedNoTemplates = true;
        return;
    }
    if (!mayRun()) return;
    m_run = startRoutine(SpawnRun());
}

void SpawnSystem::IncreaseWave() {
    // The number goes up even when a run is under way and SpawnEnemy() does nothing; SpawnRun()
    // does not read it.
    ++curWave;
    SpawnEnemy();
}

void SpawnSystem::Count() {
    // Copies removed this frame are still in the world until its end: they no longer count.
    std::erase_if(m_leaving, [](const pw::Ref<pw::SceneObject>& r) { return !r; });
    auto leaving = [this](const pw::SceneObject* o) {
        return std::any_of(m_leaving.begin(), m_leaving.end(), [o](const auto& r) { return r.get() == o; });
    };
    curEnemies.clear();
    totalEnemies = 0;
    if (SpawnerTag.empty()) return;
    for (pw::SceneObject* o : pw::engine().findAllWithTag(SpawnerTag)) {
        if (leaving(o)) continue;
        // Enemies placed by hand are listed here but not added to the total: 3 of them and 7
        // copies give 10 entries and a total of 7, which leaves room for 3 more under a cap of 10.
        curEnemies.emplace_back(o);
        if (o->name().find(kPooled) != std::string::npos) ++totalEnemies;
    }
}

void SpawnSystem::CheckEnemiesLeft() {
    ++topUpRequests;
    // A request during a run needs no run of its own, since SpawnRun() counts again before it
    // ends.
    if (isSpawning) return;
    Count();
    if (totalEnemies < maxEnemies) SpawnEnemy();
}

void SpawnSystem::DestroyAllEnemies() {
    if (isSpawning) {
        stopRoutine(m_run);
        // The stopped routine never reaches its own reset of the flag.
        isSpawning = false;
    }
    if (SpawnerTag.empty()) return;
    for (pw::SceneObject* o : pw::engine().findAllWithTag(SpawnerTag)) {
        if (o->name().find(kPooled) == std::string::npos) continue;
        // Listed as leaving so that the Count() below gives 0 at once, although the objects exist
        // until the frame ends.
        m_leaving.emplace_back(o);
        pw::destroy(o);
    }
    Count();
}

pw::Vec3 SpawnSystem::FindSpawnPoint(int spawnRadius, int angleInDegrees, float x) {
    // The angle in radians: 90 degrees at distance 25 puts the point 25 units along +z from the
    // spawner.
    const float theta = float(spawnRadius) * kPi / 180.0f;
    const pw::Vec3 c = transform().position();
    pw::Vec3 p(c.x + x * std::cos(theta), 0.0f, c.z + x * std::sin(theta));
    if (useTerrain) {
        auto& physics = pw::engine().service<pw::PhysicsWorld>();
        if (pw::TerrainCollider* t = physics.terrainAt(p.x, p.z)) {
            p.y = t->sampleHeight(p.x, p.z);
        } else {
            // No terrain here: the ground is whatever a ray straight down meets, else height 0.
            pw::RaycastHit hit;
            // The ray starts 1000 above the spawner and is 2000 long, so it finds ground down to
            // 1000 below it.
            if (physics.raycast(pw::Vec3(p.x, c.y + 1000.0f, p.z), pw::Vec3(0, -1, 0), hit, 2000.0f)) p.y = hit.point.y;
        }
    }
    const int k = angleInDegrees;
    const float h = k >= 0 && k < int(enemyHeight.size()) ? enemyHeight[std::size_t(k)] : 0.0f;
    // Ground at 5, a height of 2 and no offset give 6, the middle of the capsule and not its feet.
    p.y += h * 0.5f + spawnHeightOffset;
    spawnPoint = p;
    return p;
}

pw::Routine SpawnSystem::SpawnRun() {
    isSpawning = true;
    // Each pass makes up to maxEnemies copies, then counts again. If 2 of 10 die while 10 are
    // made, the total is 8 and another pass begins; with a cap of 0 the inner loop is skipped and
    // the count ends the run.
    for (;;) {
        int spawned = 0;
        bool full = false;
        while (spawned < maxEnemies) {
            co_await pw::wait(spawnDelay);
            // Asked after the wait, because the dog may have gone into the water meanwhile.
            if (!mayRun()) break;
            const int k = pw::Random::range(0, int(enemyPrefab.size()));
            const float r = pw::Random::range(spawnRadiusMin, spawnRadiusMax);
            const int a = pw::Random::range(0, 359);
            // The order is angle, template index, distance, whatever the parameter names suggest.
            const pw::Vec3 p = FindSpawnPoint(a, k, r);
            // The copy's origin goes where its capsule's centre lands on p.
            const float centre = std::size_t(k) < m_centreY.size() ? m_centreY[std::size_t(k)] : 0.0f;
            // With p.y at 6 and the centre 1 above the origin, the origin goes to 5.
            pw::SceneObject* copy = pw::instantiate(enemyPrefab[std::size_t(k)], p - pw::Vec3(0, centre, 0),
                                                    pw::Quat(1, 0, 0, 0));
            if (!copy) {
                // The template does not load (the loader said why): no run can fill the zone.
                isSpawning = false;
                co_return;
            }
            // Has to come before Count(), which would otherwise leave the new copy out of the
            // total.
            copy->setName(copy->name() + std::string(kPooled));
            copy->setActive(true);
            Count();
            if (totalEnemies >= maxEnemies) {
                full = true;
                break;
            }
            ++spawned;
        }
        // Top-ups asked for during the run were ignored: count again and go on while below the cap.
        if (full || !mayRun()) break;
        Count();
        if (totalEnemies >= maxEnemies) break;
    }
    isSpawning = false;
}

void SpawnSystem::cutContact(pw::Collider& other) {
    if (!destroyer) {
        destroyer = get<pw::SphereCollider>();
        if (!destroyer) return;
    }
    // Ignoring the pair keeps the zone from reacting to this collider again.
    pw::engine().service<pw::PhysicsWorld>().ignoreCollision(*destroyer, other);
}

void SpawnSystem::onTriggerEnter(pw::Collider& other) {
    const pw::SceneObject& o = other.object();
    // Enemies keep their contact with the zone, since onTriggerExit() has to notice when a copy
    // walks out.
    if (o.compareTag("Enemy") || (!SpawnerTag.empty() && o.compareTag(SpawnerTag))) return;
    if (!destroyer) pw::log::game("Enter");
    cutContact(other);
}

void SpawnSystem::onTriggerStay(pw::Collider& other) {
    const pw::SceneObject& o = other.object();
    if (o.compareTag("Enemy") || (!SpawnerTag.empty() && o.compareTag(SpawnerTag))) return;
    if (!destroyer) pw::log::game("Exit");
    cutContact(other);
}

void SpawnSystem::onTriggerExit(pw::Collider& other) {
    pw::SceneObject& o = other.object();
    if (SpawnerTag.empty() || !o.compareTag(SpawnerTag)) {
        cutContact(other);
        return;
    }
    if (!isCopy(o)) return;  // placed by hand: left alone
    if (MapMarker* m = o.getInChildren<MapMarker>(true)) m->hide();
    // Listed before the request below: at 10 of 10, a copy still counted would keep the total at
    // the cap and no replacement would come.
    m_leaving.emplace_back(&o);
    pw::destroy(&o);
    CheckEnemiesLeft();
}

PW_COMPONENT(SpawnSystem)
