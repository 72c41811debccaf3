// The timed and area spawners: wake-ups of placed enemies, the five copies near the dog, the
// point spawners' shared stop, the respawner and the carcass's removal.
#include <cmath>

#include "creatures/follow_player.h"
#include "world/active_enemy_after_time.h"
#include "world/destroy_object_c.h"
#include "world/enemy_spawner_script.h"
#include "world/map_marker.h"
#include "world/spawn_enemy.h"
#include "world_fixture.h"

namespace world_test {
namespace {

using pw::SceneObject;
using pw::Vec3;

// Builds n enemies with ids e0, e1 and so on, names E0, E1, and a child M0, M1 holding a
// switched-off map marker. All start inactive except the one at index `awake`; -1 leaves all
// asleep. Each entry begins with a comma, so the text must follow another object.
std::string sleepers(int n, int awake = -1) {
    std::string s;
    for (int k = 0; k < n; ++k)
        s += R"(, {"id": "e)" + std::to_string(k) + R"(", "name": "E)" + std::to_string(k) + R"(", "active": )" +
             (k == awake ? "true" : "false") + R"(, "children": [{"name": "M)" + std::to_string(k) +
             R"(", "components": [{"type": "MapMarker", "isActive": false}]}]})";
    return s;
}
// Makes the list of references that goes with sleepers(): refs(3) gives ["@e0", "@e1", "@e2"]. Use
// the same n for both, or a reference has no object to point at.
std::string refs(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += std::string(k ? ", " : "") + "\"@e" + std::to_string(k) + "\"";
    return "[" + s + "]";
}

class SpawnersTest : public WorldTest {
protected:
    // Counts each enemy's own switch, not whether a parent hides it. Every name from E0 to E(n-1)
    // must exist.
    int awake(int n) {
        int c = 0;
        for (int k = 0; k < n; ++k) c += find("E" + std::to_string(k))->activeSelf() ? 1 : 0;
        return c;
    }
};

TEST_F(SpawnersTest, OrderedWakeUpsComeEveryTwoSecondsAndShowOnTheMapAsTold) {
    ASSERT_TRUE(load(R"({"name": "Waker", "components": [{"type": "ActiveEnemyAfterTime", "ShowOnMap": true,
        "Enemy": )" + refs(4) + "}]}" + sleepers(4)));
    frames(1);
    const double t0 = now();
    for (int k = 1; k <= 4; ++k) {
        until(t0 + 2.0 * k - 0.05);
        EXPECT_EQ(awake(4), k - 1) << "before " << 2 * k << " s";
        until(t0 + 2.0 * k + 0.05);
        EXPECT_EQ(awake(4), k) << "at " << 2 * k << " s";
        // The markers load switched off, so a true here can only come from the wake-up with
        // ShowOnMap set.
        EXPECT_TRUE(get<MapMarker>("M" + std::to_string(k - 1))->isActive);
    }
    // The last enemy wakes at 8 s and the fifth check comes at 10 s, so at 12 s the sequence is
    // over. Its index has stopped at 4, the length of the list.
    until(t0 + 12.0);
    auto* w = get<ActiveEnemyAfterTime>("Waker");
    EXPECT_TRUE(w->activating) << "the fifth check ends the sequence";
    EXPECT_EQ(w->i, 4);

    // Puts the enemies back to sleep and clears their markers within the call; no frame runs
    // before the checks.
    w->DeactivateAll();
    EXPECT_EQ(awake(4), 0);
    EXPECT_FALSE(get<MapMarker>("M0")->isActive);
}

// Allies at start-up: a follower takes the dog's master point as its master and stands there.
TEST_F(SpawnersTest, AFollowerAllyFollowsTheDogsMasterPoint) {
    ASSERT_TRUE(load(R"({"name": "Dog", "components": [{"type": "StatusC"}, {"type": "GamePlay", "Master": "@master"}],
        "children": [{"id": "master", "name": "MasterPoint", "position": [2, 0, -1]}]},
        {"name": "Waker", "components": [{"type": "ActiveEnemyAfterTime", "activeAllies": true, "Allies": ["@pup"]}]},
        {"id": "pup", "name": "Pup", "active": false, "position": [30, 0, 30], "components": [{"type": "FollowPlayer"}]})"));
    frames(2);
    auto* f = get<FollowPlayer>("Pup");
    EXPECT_TRUE(f->object().activeSelf());
    // The master is the child point beside the dog, taken from the GamePlay setting, and not the
    // dog itself.
    EXPECT_EQ(f->master.get(), find("MasterPoint"));
}

TEST_F(SpawnersTest, RandomModeWakesOnlySleepersUpToItsLimit) {
    struct Case {
        int enemies, awakeAtLoad, limit, woken;
    } cases[] = {{5, 2, 3, 3}, {5, -1, 3, 3}, {2, -1, 3, 2}, {3, 0, 5, 2}};
    // An enemy already awake is neither woken again nor counted against the limit. Five with one
    // awake and a limit of 3 gives 3 woken; two sleepers under a limit of 3 give 2; three with one
    // awake under a limit of 5 give 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enemies << " enemies, limit " << c.limit);
        ASSERT_TRUE(load(R"({"name": "Waker", "components": [{"type": "ActiveEnemyAfterTime", "RandomEnemy": true,
            "maxRandomEnemies": )" + std::to_string(c.limit) + R"(, "Enemy": )" + refs(c.enemies) + "}]}" +
                         sleepers(c.enemies, c.awakeAtLoad)));
        until(now() + 20.0);
        // Takes off the enemy that was awake at load, so only those woken by the script are
        // compared.
        EXPECT_EQ(awake(c.enemies) - (c.awakeAtLoad >= 0 ? 1 : 0), c.woken);
        // M1 exists in every case, since the smallest has two enemies.
        EXPECT_FALSE(get<MapMarker>("M1")->isActive) << "random mode leaves markers alone";
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
    }
}

TEST_F(SpawnersTest, FiveCopiesNearTheDogOneEveryDelayOnOneSide) {
    struct Case {
        float radius, lo, hi;
    } cases[] = {{80, 50, 80}, {30, 30, 50}};
    // The distance on each axis lies between 50 and Radius, whichever is larger. A Radius of 80
    // gives 50 to 80; a Radius of 30 turns the range round to 30 to 50, and the log says so.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        ASSERT_TRUE(load(kFloor + R"(, {"name": "Dog", "tag": "Player", "position": [3, 0, -4]},
            {"name": "Caller", "components": [{"type": "EnemySpawnerScript", "enemyToSpawn": [
                {"Enemies": ["world_still_enemy", "world_still_enemy"], "Radius": )" + std::to_string(c.radius) +
                         R"(, "delay": 2}]}]})"));
        frames(1);
        const double t0 = now();
        // Two templates are listed, yet the total is five copies: the number does not follow the
        // length of the list.
        for (int k = 1; k <= 5; ++k) {
            until(t0 + 2.0 * k - 0.05);
            EXPECT_EQ(int(named("Prowler").size()), k - 1);
            until(t0 + 2.0 * k + 0.05);
            EXPECT_EQ(int(named("Prowler").size()), k);
        }
        // The fifth copy comes at 10 s, so another five delays pass here without a sixth.
        until(t0 + 20);
        ASSERT_EQ(named("Prowler").size(), 5u);
        for (SceneObject* o : named("Prowler")) {
            const Vec3 p = o->transform().position();
            // The dog stands at (3, -4), so its position is taken off first. Each axis is checked
            // alone and must be positive: for a Radius of 80, x lies in 53 to 83 and z in 46 to
            // 76.
            EXPECT_GE(p.x - 3, c.lo - 1e-3f);
            EXPECT_LE(p.x - 3, c.hi + 1e-3f);
            EXPECT_GE(p.z + 4, c.lo - 1e-3f);
            EXPECT_LE(p.z + 4, c.hi + 1e-3f);
            EXPECT_NEAR(p.y, 0.0f, 1e-3f) << "on the ground";
        }
        EXPECT_EQ(logCount("below 50"), c.radius < 50 ? 1 : 0);
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
        // The warning is counted per case, so the log must start empty for the next one.
        pw::log::clear();
    }
}

TEST_F(SpawnersTest, PointSpawnersShareOneStopAndALimitedOneNeverSpawnsAgain) {
    const std::string point = R"({"id": "p", "name": "Point", "position": [10, 0, 0]})";
    auto spawnerJson = [](const char* name, int limit, float time) {
        return std::string(R"(, {"name": ")") + name + R"(", "components": [{"type": "spawnEnemy",
            "enemy": ["world_still_enemy"], "spawnPoints": ["@p"], "SpawnLimit": )" + std::to_string(limit) +
               R"(, "spawnTime": )" + std::to_string(time) + "}]}";
    };
    // A makes one copy every 15 s and has a limit of 3. B makes one every 10 s, and its 0 means no
    // limit of its own.
    ASSERT_TRUE(load(point + spawnerJson("A", 3, 15) + spawnerJson("B", 0, 10)));
    frames(1);
    auto* a = get<spawnEnemy>("A");
    auto* b = get<spawnEnemy>("B");
    struct Check {
        double t;
        int a, b;
    } checks[] = {{9.9, 0, 0}, {10.1, 0, 1}, {15.1, 1, 1}, {30.1, 2, 3}, {40.1, 2, 4}, {45.1, 3, 4}, {75, 3, 4}};
    // A spawns at 15, 30 and 45 s, B at 10, 20, 30 and 40 s. At 45 s A reaches its limit and
    // raises the stop they share, so B stays at 4 although its turns at 50, 60 and 70 s pass
    // before the last check.
    for (const Check& c : checks) {
        until(c.t);
        EXPECT_EQ(a->count, c.a) << "at " << c.t;
        EXPECT_EQ(b->count, c.b) << "at " << c.t;
    }
    EXPECT_TRUE(spawnEnemy::stopEnemy);
    EXPECT_EQ(named("Prowler").size(), 7u);
    // Spawner names here are one letter long, so a length of 1 shows that the parent is A or B
    // without fixing which copy comes first.
    EXPECT_EQ(named("Prowler").front()->parent()->name().size(), 1u) << "copies go under their spawner";

    // A third spawner starts and clears the stop: the second goes on, the first never again.
    ASSERT_TRUE(load(R"({"name": "C", "components": [{"type": "spawnEnemy", "spawnTime": 100}]})"));
    frames(1);
    EXPECT_FALSE(spawnEnemy::stopEnemy);
    until(105);  // B at 80, 90 and 100
    // A has used up its limit for good, and clearing the shared stop does not give it new copies.
    // B goes from 4 to 7.
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(b->count, 7);
    until(now() + 100);
    EXPECT_EQ(logCount("spawnEnemy on \"C\": no enemy templates"), 1) << "an empty list says so once";
}

TEST_F(SpawnersTest, TheRespawnerMakesOneCopyThenGoes) {
    struct Case {
        bool points;
        // The copy is due at 1.5 s. With a spawn point the respawner stays until 3.0 s; with none
        // it makes nothing and is gone by 2.5 s.
        double gone;
    } cases[] = {{true, 3.0}, {false, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points ? "with points" : "without points");
        const double t0 = now();
        ASSERT_TRUE(load(std::string(c.points ? R"({"name": "Den", "tag": "SpawnPoint", "position": [4, 0, 4]},)" : "") +
                         R"({"name": "Respawner", "components": [{"type": "RespawnMonsterC", "enemy": "world_still_enemy"}]})"));
        until(t0 + 1.45);
        EXPECT_TRUE(named("Prowler").empty());
        until(t0 + 1.55);
        EXPECT_EQ(named("Prowler").size(), c.points ? 1u : 0u);
        if (c.points) {
            const Vec3 p = named("Prowler").front()->transform().position();
            // The copy lands at the point plus 0 to 10 on each axis, so from 4 to 14.
            EXPECT_GE(p.x, 4.0f);
            EXPECT_LE(p.x, 14.0f);
            EXPECT_GE(p.z, 4.0f);
            EXPECT_LE(p.z, 14.0f);
            // named() also finds names that merely contain the word, so this checks that the copy
            // has the plain name with nothing added.
            EXPECT_EQ(named("Prowler").front()->name(), "Prowler");
        }
        until(t0 + c.gone - 0.05);
        EXPECT_NE(find("Respawner"), nullptr);
        until(t0 + c.gone + 0.05);
        EXPECT_EQ(find("Respawner"), nullptr);
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
    }
}

TEST_F(SpawnersTest, ACarcassGoesAfterTwiceItsDurationAndNeverWhileEaten) {
    struct Case {
        const char* what;
        // A meal starts the wait again from its end: twice 10 s after a meal that ends at 10 s is
        // 30 s, and after one that ends at 22 s it is 42 s.
        double eatFrom, eatTo;  // negative: not eaten
        double gone;
    } cases[] = {
        {"not eaten", -1, -1, 20},
        {"eaten from 5 to 10 s", 5, 10, 30},
        {"eaten from 12 to 22 s, after its removal was due to start", 12, 22, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(R"({"name": "Carcass", "components": [{"type": "DestroyObjectC", "duration": 10}]})"));
        frames(1);
        // One step is taken off because the frame above has already moved the clock; t0 is the
        // moment the carcass began.
        const double t0 = now() - kDt;
        auto* d = get<DestroyObjectC>("Carcass");
        if (c.eatFrom >= 0) {
            until(t0 + c.eatFrom);
            // False marks the start of a meal and holds the removal back; true, further down, ends
            // the meal and starts the full wait anew.
            d->DestroyEnemy(false);
            until(t0 + (c.eatFrom + c.eatTo) / 2);
            EXPECT_NE(find("Carcass"), nullptr) << "not mid-meal";
            // In the last case this is 22 s, past the 20 s at which an uneaten carcass is gone, so
            // only the hold can have kept it.
            until(t0 + c.eatTo);
            EXPECT_NE(find("Carcass"), nullptr) << "not mid-meal";
            d->DestroyEnemy(true);
        }
        until(t0 + c.gone - 0.1);
        EXPECT_NE(find("Carcass"), nullptr);
        until(t0 + c.gone + 0.1);
        EXPECT_EQ(find("Carcass"), nullptr);
    }
}

TEST_F(SpawnersTest, TimedSwitchOffAndRemoval) {
    ASSERT_TRUE(load(R"({"name": "Flash", "components": [{"type": "DeactivateAfterTime", "DeactiveTime": 1}]},
        {"name": "Spark", "components": [{"type": "SelfDestruct", "selfdestruct_in": 2}]},
        {"name": "Stone", "components": [{"type": "SelfDestruct", "selfdestruct_in": 0}]})"));
    until(0.95);
    EXPECT_TRUE(find("Flash")->activeSelf());
    until(1.05);
    // Switched off is not removed: Flash can still be found, while Spark below must be gone from
    // the scene.
    EXPECT_FALSE(find("Flash")->activeSelf());
    until(1.95);
    EXPECT_NE(find("Spark"), nullptr);
    until(2.05);
    EXPECT_EQ(find("Spark"), nullptr);
    until(10);
    EXPECT_NE(find("Stone"), nullptr) << "0 seconds: never";
}

}  // namespace
}  // namespace world_test
