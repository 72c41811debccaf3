/*
 * The work runs in one routine begun at start-up. Each of its five rounds fixes a landing point
 * from the player's current position and draws a template, then waits and makes the copy. A round
 * that can't produce a copy is used up, not repeated, so fewer than five may appear.
 */
#include "world/enemy_spawner_script.h"

#include <algorithm>

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object_copy.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/physics_world.h"

void EnemyData::describe(pw::Describe<EnemyData>& d) {
    d.field("Enemies", &EnemyData::Enemies);
    d.field("Radius", &EnemyData::Radius).range(0, 1e5);
    d.field("delay", &EnemyData::delay).range(0, 1e6);
}

void EnemySpawnerScript::describe(pw::Describe<EnemySpawnerScript>& d) {
    d.field("Player", &EnemySpawnerScript::Player);
    d.field("QM", &EnemySpawnerScript::QM);
    d.field("enemyToSpawn", &EnemySpawnerScript::enemyToSpawn);
    d.op("DetectGround", &EnemySpawnerScript::DetectGround);
}

void EnemySpawnerScript::start() {
    if (!Player) Player = pw::engine().findWithTag("Player");
    // The cast gives null both when there is no receiver and when the receiver is not a component.
    QM = dynamic_cast<pw::Component*>(GameEvents::receiver());
    startRoutine(SpawnFive());
}

pw::Vec3 EnemySpawnerScript::DetectGround(pw::Vec3 position) {
    pw::RaycastHit hit;
    // The ray has a finite reach: from a start at y = 23 it finds ground down to y = -977.
    if (pw::engine().service<pw::PhysicsWorld>().raycast(position, pw::Vec3(0, -1, 0), hit, 1000.0f)) return hit.point;
    return position;
}

pw::Routine EnemySpawnerScript::SpawnFive() {
    if (enemyToSpawn.empty() || enemyToSpawn.front().Enemies.empty()) {
        pw::log::warn("world", "EnemySpawnerScript on \"{}\": no enemy templates; nothing spawns", object().name());
        co_return;
    }
    // This reference, like tpl below, is held across the waits, so enemyToSpawn and its Enemies
    // list must not be resized while the routine runs.
    const EnemyData& data = enemyToSpawn.front();
    // The offsets run from 50 to Radius; a radius below 50 gives the range the other way round.
    const float lo = std::min(50.0f, data.Radius), hi = std::max(50.0f, data.Radius);
    // With the default Radius of 0 the offsets are drawn from 0 to 50, so a copy can land right
    // beside the player.
    if (data.Radius < 50.0f)
        pw::log::warn("world", "EnemySpawnerScript on \"{}\": Radius {} is below 50; offsets are drawn in [{}, 50]",
                      object().name(), data.Radius, lo);
    for (int n = 0; n < 5; ++n) {
        // Checked again each round, because the player may go away during the previous wait.
        if (!Player) {
            pw::log::warn("world", "EnemySpawnerScript on \"{}\": no player to spawn near", object().name());
            co_return;
        }
        const float dx = pw::Random::range(lo, hi), dz = pw::Random::range(lo, hi);
        const pw::Vec3 p = Player->transform().position();
        // The ray starts 20 units above the player to find ground that is higher than the player's
        // feet. If it hits nothing, the copy appears at that raised height.
        const pw::Vec3 at = DetectGround(pw::Vec3(p.x + dx, p.y + 20.0f, p.z + dz));
        const auto& tpl = data.Enemies[std::size_t(pw::Random::range(0, int(data.Enemies.size())))];
        // The point and template are already chosen, so a player who moves during the wait leaves
        // the landing spot behind. An empty template slot costs its delay too.
        co_await pw::wait(data.delay);
        if (!tpl) continue;
        const pw::Prototype* proto = pw::prototypeOf(*tpl);
        if (!proto) continue;  // the template does not load; the loader said why
        // The copy keeps the rotation stored in its template's root; the spawner's own rotation
        // plays no part.
        pw::instantiate(tpl, at, proto->root().transform().localRotation());
    }
}

PW_COMPONENT(EnemySpawnerScript)
