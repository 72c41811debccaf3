/*
 * Wakes sleeping enemies one at a time on a timer. Start-up readies the companions and extra
 * objects; the per-frame update counts to Activetime, raises `activating` and calls the ordered or
 * the random spawn. That flag carries the sequence: a spawn lowers it and restarts the clock only
 * when it has woken an enemy, so a spawn that wakes none leaves the timer stopped.
 */
#include "world/active_enemy_after_time.h"

#include "creatures/ai_friend_c.h"
#include "creatures/follow_player.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "player/game_play.h"
#include "world/map_marker.h"

void ActiveEnemyAfterTime::describe(pw::Describe<ActiveEnemyAfterTime>& d) {
    d.field("Activetime", &ActiveEnemyAfterTime::Activetime).range(0, 1e6);
    d.field("RandomEnemy", &ActiveEnemyAfterTime::RandomEnemy);
    d.field("maxRandomEnemies", &ActiveEnemyAfterTime::maxRandomEnemies).range(0, 1e6);
    d.field("Enemy", &ActiveEnemyAfterTime::Enemy);
    d.field("ShowOnMap", &ActiveEnemyAfterTime::ShowOnMap);
    d.field("activeAllies", &ActiveEnemyAfterTime::activeAllies);
    d.field("Allies", &ActiveEnemyAfterTime::Allies);
    d.field("ExtraObjects", &ActiveEnemyAfterTime::ExtraObjects);
    d.field("i", &ActiveEnemyAfterTime::i);
    d.field("c_time", &ActiveEnemyAfterTime::c_time);
    d.field("activating", &ActiveEnemyAfterTime::activating);
    d.op("Spawn", &ActiveEnemyAfterTime::Spawn);
    d.op("RandomSpawn", &ActiveEnemyAfterTime::RandomSpawn);
    d.op("DeactivateAll", &ActiveEnemyAfterTime::DeactivateAll);
}

void ActiveEnemyAfterTime::awake() { pw::log::game(object().name()); }

void ActiveEnemyAfterTime::start() {
    pw::SceneObject* master = GamePlay::ins ? GamePlay::ins->Master.get() : nullptr;
    for (auto& ally : Allies) {
        if (!ally) continue;
        // An ally with AIfriendC is handled by that alone; FollowPlayer is looked for only without
        // it. Either is set up before the ally is switched on below, so the ally wakes with its
        // settings in place.
        if (auto* f = ally->get<AIfriendC>()) {
            f->setEnabled(activeAllies);
        } else if (auto* follower = ally->get<FollowPlayer>()) {
            // A follower follows the dog's master point.
            if (master) {
                follower->master = master;
                pw::log::game("Master = " + master->name());
            }
            follower->setEnabled(activeAllies);
            // Only active followers are moved to the master point; the others stay where the level
            // placed them.
            if (activeAllies && master) ally->transform().setPosition(master->transform().position());
        }
        ally->setActive(true);
    }
    for (auto& extra : ExtraObjects)
        if (extra) extra->setActive(true);
    // In order, a missing or awake entry ends the sequence when its turn comes.
    if (!RandomEnemy)
        for (std::size_t k = 0; k < Enemy.size(); ++k)
            if (!Enemy[k] || Enemy[k]->activeSelf())
                pw::log::warn("world", "ActiveEnemyAfterTime on \"{}\": enemy {} is {}; the sequence ends there",
                              object().name(), k, Enemy[k] ? "already awake" : "missing");
}

void ActiveEnemyAfterTime::update() {
    if (Enemy.empty() || activating) return;
    c_time += pw::Time::deltaTime();
    // The clock restarts from zero after a wake-up, so time over the limit is dropped: with
    // Activetime 2, a wake-up at 2.03 seconds puts the next one at 4.03 or later.
    if (c_time < Activetime) return;
    activating = true;
    if (RandomEnemy) RandomSpawn();
    else Spawn();
}

void ActiveEnemyAfterTime::Spawn() {
    if (i < 0 || i >= std::int32_t(Enemy.size())) return;  // the sequence has ended
    pw::SceneObject* e = Enemy[std::size_t(i)].get();
    // If the second of three enemies is already awake, the first wakes at about 2 seconds, the
    // second turn at about 4 leaves `activating` raised, and the timer never reaches the third.
    if (e && !e->activeSelf()) {
        // Set before the enemy is switched on, so its marker wakes with the right setting.
        if (MapMarker* m = e->getInChildren<MapMarker>(true)) m->isActive = ShowOnMap;
        e->setActive(true);
        c_time = 0;
        activating = false;
    }
    ++i;
}

void ActiveEnemyAfterTime::RandomSpawn() {
    // Here i counts wake-ups, not places in the list. With a limit of 3, the fourth turn returns
    // with `activating` still raised, which ends the sequence. An enemy put back to sleep can be
    // drawn again and counts again.
    if (i >= maxRandomEnemies) return;
    // Only sleeping enemies are drawn, so every draw wakes one while any sleeps.
    std::vector<pw::SceneObject*> sleeping;
    for (auto& e : Enemy)
        if (e && !e->activeSelf()) sleeping.push_back(e.get());
    if (sleeping.empty()) return;  // the sequence ends
    pw::SceneObject* e = sleeping[std::size_t(pw::Random::range(0, int(sleeping.size())))];
    e->setActive(true);
    ++i;
    c_time = 0;
    activating = false;
}

void ActiveEnemyAfterTime::DeactivateAll() {
    for (auto& e : Enemy) {
        if (!e) continue;
        if (MapMarker* m = e->getInChildren<MapMarker>(true)) {
            // Undoes what the ordered spawn set from ShowOnMap, as well as hiding the marker.
            m->isActive = false;
            m->hide();
        }
        e->setActive(false);
    }
    for (auto& a : Allies)
        if (a) a->setActive(false);
    for (auto& x : ExtraObjects)
        if (x) x->setActive(false);
}

PW_COMPONENT(ActiveEnemyAfterTime)
