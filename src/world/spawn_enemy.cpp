/*
 * Copies a random template at a random point on a repeating timer. start() links the quest
 * receiver, clears the shared stop switch and sets the timer; each tick then runs Spawn(), which
 * checks the limits, makes the copy, counts it and throws the switch once its own limit is
 * reached.
 */
#include "world/spawn_enemy.h"

#include "game/game_events.h"
#include "platform/core/class_reset.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/capsule_collider.h"

void spawnEnemy::describe(pw::Describe<spawnEnemy>& d) {
    d.field("enemy", &spawnEnemy::enemy);
    d.field("spawnTime", &spawnEnemy::spawnTime).range(0.001, 1e6);
    d.field("spawnPoints", &spawnEnemy::spawnPoints);
    d.field("SpawnLimit", &spawnEnemy::SpawnLimit).range(0, 1e9);
    d.field("questManager", &spawnEnemy::questManager);
    d.field("count", &spawnEnemy::count);
    d.op("Spawn", &spawnEnemy::Spawn);
}

void spawnEnemy::start() {
    questManager = dynamic_cast<pw::Component*>(GameEvents::receiver());
    stopEnemy = false;
    // The first copy comes after one full interval: with 15 seconds, at 15, 30, 45 and so on.
    invokeRepeating("Spawn", spawnTime, spawnTime);
}

void spawnEnemy::Spawn() {
    if (stopEnemy) return;
    // Needed beside the switch: another spawner's start() clears stopEnemy, but this count stays.
    if (SpawnLimit > 0 && count >= SpawnLimit) return;
    if (enemy.empty() || spawnPoints.empty()) {
        if (!m_warnedEmpty)
            pw::log::warn("world", "spawnEnemy on \"{}\": no {}; nothing spawns", object().name(),
                          enemy.empty() ? "enemy templates" : "spawn points");
        m_warnedEmpty = true;
        return;
    }
    pw::SceneObject* point = spawnPoints[std::size_t(pw::Random::range(0, int(spawnPoints.size())))].get();
    const auto& tpl = enemy[std::size_t(pw::Random::range(0, int(enemy.size())))];
    if (!point || !tpl) {
        pw::log::warn("world", "spawnEnemy on \"{}\": a missing spawn point or template; this spawn is skipped",
                      object().name());
        return;
    }
    pw::SceneObject* copy = pw::instantiate(tpl, point->transform().position(), point->transform().rotation(), &object());
    if (!copy) return;
    ++count;
    GameEvents* events = GameEvents::receiver();
    // Without a receiver the index is -1, which matches neither quest below.
    const int quest = events ? events->currentQuestIndex() : -1;
    if ((quest == 20 || quest == 21) && copy->compareTag("insect"))
        if (auto* capsule = copy->getInChildren<pw::CapsuleCollider>(true)) capsule->setEnabled(true);
    // The count is of copies made, not of those still alive: with a limit of 3, the third copy
    // stops the spawners even if the first two are gone.
    if (SpawnLimit > 0 && count >= SpawnLimit) stopEnemy = true;
}

PW_CLASS_RESET(spawnEnemy::resetClass);
PW_COMPONENT(spawnEnemy)
