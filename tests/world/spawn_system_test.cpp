// The wave spawner: filling the zone on a ring, topping up after a kill, a walk-out or a swim,
// and leaving alone what it did not make.
#include <cmath>

#include "player/game_play.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "quest/quest_manager.h"
#include "world/spawn_system.h"
#include "world_fixture.h"

namespace world_test {
namespace {

using pw::SceneObject;
using pw::Vec3;

// A spawner at the origin with a zone of 40 around it; `fields` adds or overrides its settings.
std::string spawner(const std::string& fields = "", const std::string& position = "[0, 0, 0]") {
    // `fields` is pasted straight after the enemyPrefab list, so it must begin with a comma, as in
    // `, "maxEnemies": 4`. The result ends without one, and callers put the comma between objects
    // themselves.
    return R"({"name": "Spawner", "position": )" + position +
           R"(, "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 40},
              {"type": "SpawnSystem", "SpawnerTag": "Enemy", "enemyPrefab": ["world_still_enemy"])" + fields + "}]}";
}

// A dog with its contacts (which know when it swims) and the quest manager that passes its
// going into and out of the water on to the spawner; the pond sits far away until a test
// moves it onto the dog.
const std::string kSwimmer = R"(,
    {"id": "dog", "name": "Dog", "position": [0, 0.1, 0], "components": [
        {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2},
        {"type": "StatusC", "maxHealth": 100, "health": 100}, {"type": "GamePlay"}]},
    {"name": "Pond", "tag": "Swim", "position": [200, 0.5, 200],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 3, 6]}]},
    {"name": "GameManager", "components": [{"type": "QuestManager", "Player": "@dog",
        "Quest": [{"QuestType": "Fight", "Targets": 50, "TargetName": "Prowler"}]}]})";

// Copies are recognised by the "_Pooled" part of their names, not by their tag, so copies() also
// counts a body that has been untagged. The spawner's own totalEnemies counts the living, and the
// tests pick whichever of the two they mean.
class SpawnSystemTest : public WorldTest {
protected:
    SpawnSystem* spawnerC() { return get<SpawnSystem>("Spawner"); }
    std::vector<SceneObject*> copies() { return named("_Pooled"); }
    // The pond moves and the dog stays, so the dog's place in the zone is the same before, during
    // and after the swim.
    void movePond(const Vec3& at) { find("Pond")->transform().setPosition(at); }
};

TEST_F(SpawnSystemTest, FillsOneCopyEveryHalfSecondOnTheRingWithTheCapsuleCentreAboveTheGround) {
    struct Case {
        const char* what;
        std::string ground;  // the objects under the ring
        float offset;
        float groundY;
    } cases[] = {
        {"a floor found by a ray", kFloor + ",", 0.0f, 0.0f},
        {"a floor and a height offset", kFloor + ",", 0.5f, 0.0f},
        {"a terrain", R"({"name": "Ground", "static": true, "position": [-60, 3, -60],
                          "components": [{"type": "TerrainCollider", "size": [120, 10, 120]}]},)", 0.0f, 3.0f},
        {"nothing below", "", 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pw::Engine::Scope scope(e);
        std::string fields = R"(, "spawnHeightOffset": )" + std::to_string(c.offset);
        ASSERT_TRUE(load(c.ground + spawner(fields)));
        frames(1);
        // The clock runs on from one case to the next, so all times are taken from here and not
        // from zero.
        const double t0 = now();
        for (int k = 1; k <= 10; ++k) {
            // Looks 0.05 s before and after each due time. For k = 3 there must be two copies at
            // 1.45 s and three at 1.55 s, which catches a spawn that comes early as well as one
            // that comes late.
            until(t0 + 0.5 * k - 0.05);
            EXPECT_EQ(int(copies().size()), k - 1) << "before spawn " << k;
            until(t0 + 0.5 * k + 0.05);
            EXPECT_EQ(int(copies().size()), k) << "after spawn " << k;
        }
        // The tenth copy is due at 5.0 s, so by 8.0 s several more half-second turns have passed
        // in which an eleventh could have appeared.
        until(t0 + 8.0);
        ASSERT_EQ(copies().size(), 10u) << "the cap holds";
        EXPECT_FALSE(spawnerC()->isSpawning);
        EXPECT_EQ(spawnerC()->totalEnemies, 10);
        // One height per template: the single template gives one entry. Its 1.2 is the full
        // capsule height, and half of it is the 0.6 in the centre check below.
        ASSERT_EQ(spawnerC()->enemyHeight.size(), 1u);
        EXPECT_FLOAT_EQ(spawnerC()->enemyHeight[0], 1.2f);
        for (SceneObject* o : copies()) {
            EXPECT_EQ(o->name(), "Prowler_Pooled");
            const Vec3 p = o->transform().position();
            // The distance is measured flat, on x and z, so ground height and offset play no part
            // in the ring check.
            const float r = std::hypot(p.x, p.z);
            EXPECT_GE(r, 20.0f - 1e-3f);
            EXPECT_LE(r, 30.0f + 1e-3f);
            // Ground, half the capsule and the offset add up: the terrain gives 3 + 0.6 + 0 = 3.6,
            // the raised floor case 0 + 0.6 + 0.5 = 1.1. With nothing below, the ground counts as
            // 0, so the centre is at 0.85.
            EXPECT_NEAR(o->get<pw::CharacterController>()->worldCenter().y, c.groundY + 0.6f + c.offset, 1e-3f);
        }
        // All cases share one engine. The frame that follows lets the removals happen before the
        // next case loads, or its copies() would include these.
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
    }
}

TEST_F(SpawnSystemTest, AKillOrAWalkOutIsReplacedHalfASecondLaterAndNeverByAnEleventh) {
    struct Case {
        const char* what;
        bool walkOut;
    } cases[] = {{"a kill", false}, {"a walk out of the zone", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(kFloor + "," + spawner()));
        // Ten copies at half a second each take 5 s, so 6 s leaves the zone full and the spawner
        // at rest.
        until(6.0 + now());
        ASSERT_EQ(copies().size(), 10u);
        SceneObject* victim = copies().front();
        if (c.walkOut) {
            // 60 is beyond the zone's radius of 40, so the copy leaves the trigger without any
            // report from the test.
            victim->transform().setPosition(Vec3(60, 0.1f, 0));
        } else {
            // What a death does: the body is untagged, then the spawner hears of it.
            victim->setTag("Untagged");
            spawnerC()->CheckEnemiesLeft();
        }
        frames(2);
        // Two frames have already passed since the loss, so the checks at 0.4 and 0.6 s leave a
        // tenth of a second on either side of the due time.
        const double t0 = now();
        EXPECT_EQ(spawnerC()->totalEnemies, 9);
        // Only the walker is checked for removal. A killed body loses its tag but may still lie in
        // the scene, so the number of copies says nothing there.
        if (c.walkOut) {
            EXPECT_EQ(copies().size(), 9u) << "the walker is removed";
        }
        until(t0 + 0.4);
        EXPECT_EQ(spawnerC()->totalEnemies, 9);
        until(t0 + 0.6);
        EXPECT_EQ(spawnerC()->totalEnemies, 10);
        // Long enough for several more spawns, so a refill that failed to stop at the cap would
        // show.
        until(t0 + 6.0);
        EXPECT_EQ(spawnerC()->totalEnemies, 10) << "never an 11th";
        EXPECT_FALSE(spawnerC()->isSpawning);
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
    }
}

TEST_F(SpawnSystemTest, TopUpsDuringARunAreNotLost) {
    // Two kills while the first run still fills: the run ends on its spawn count, counts again
    // and fills up to the cap.
    ASSERT_TRUE(load(kFloor + "," + spawner(R"(, "maxEnemies": 4)")));
    // Spawns fall at about 0.5, 1.0 and 1.5 s, so three of the four are out and the run is still
    // going.
    until(1.6);
    ASSERT_EQ(copies().size(), 3u);
    copies()[0]->setTag("Untagged");
    copies()[1]->setTag("Untagged");
    spawnerC()->CheckEnemiesLeft();  // ignored: a run is under way
    // The fourth spawn ends the run with only two alive, because two of the four made were killed.
    // The new count finds two missing and fills them, which brings the total back to 4.
    until(8.0);
    EXPECT_EQ(spawnerC()->totalEnemies, 4);
    EXPECT_FALSE(spawnerC()->isSpawning);
}

TEST_F(SpawnSystemTest, SwimmingEmptiesTheZoneAndItRefillsAfterwards) {
    ASSERT_TRUE(load(kFloor + "," + spawner() + kSwimmer));
    QuestManager::ins->StartGame();
    // Four spawns are due by 2.0 s, so the swim interrupts a fill that is under way, not a full
    // zone.
    until(2.1);
    ASSERT_EQ(copies().size(), 4u);
    // The box is 3 high around y = 0.5, so it spans -1 to 2 and covers the dog's whole capsule,
    // which reaches from 0.1 to 1.3.
    movePond(Vec3(0, 0.5f, 0));
    frames(3);
    ASSERT_TRUE(GamePlay::ins->swimming());
    EXPECT_TRUE(copies().empty()) << "the fill stops and its copies go";
    EXPECT_FALSE(spawnerC()->isSpawning);
    spawnerC()->CheckEnemiesLeft();  // a kill while the dog swims
    // Three seconds would be enough for six spawns if the report above had started a fill.
    until(now() + 3.0);
    EXPECT_TRUE(copies().empty()) << "nothing spawns while the dog swims";

    movePond(Vec3(200, 0.5f, 200));
    frames(3);
    ASSERT_FALSE(GamePlay::ins->swimming());
    const double t0 = now();
    // The refill starts from nothing with the usual wait: the first copy after half a second, and
    // the tenth at about 5.0 s.
    until(t0 + 0.6);
    EXPECT_EQ(copies().size(), 1u);
    until(t0 + 5.1);
    EXPECT_EQ(copies().size(), 10u);
}

TEST_F(SpawnSystemTest, LeavesHandPlacedEnemiesAndOtherBodiesAlone) {
    ASSERT_TRUE(load(kFloor + "," + spawner(R"(, "maxEnemies": 2)") + R"(,
        {"name": "Sentry", "tag": "Enemy", "position": [5, 0.1, 0], "components": [
            {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2}]},
        {"id": "dog", "name": "Dog", "tag": "Player", "position": [-5, 0.1, 0], "components": [
            {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2}]})"));
    until(2.0);
    EXPECT_EQ(spawnerC()->totalEnemies, 2) << "the sentry is not counted";
    // The list of enemies and the count differ on purpose: the list holds three while only the
    // spawner's own two count towards maxEnemies.
    EXPECT_EQ(spawnerC()->curEnemies.size(), 3u);
    auto& physics = e.service<pw::PhysicsWorld>();
    EXPECT_TRUE(physics.isIgnoringCollision(*spawnerC()->destroyer, *get<pw::CharacterController>("Dog")))
        << "the dog's contact with the zone is cut";
    // The sentry keeps its contact with the zone, so the walk-out below really is noticed and must
    // be turned down because the spawner did not make it.
    EXPECT_FALSE(physics.isIgnoringCollision(*spawnerC()->destroyer, *get<pw::CharacterController>("Sentry")));

    find("Sentry")->transform().setPosition(Vec3(70, 0.1f, 0));
    until(3.0);
    EXPECT_NE(find("Sentry"), nullptr) << "a walk-out of a hand-placed enemy removes nothing";
    spawnerC()->DestroyAllEnemies();
    frames(1);
    EXPECT_NE(find("Sentry"), nullptr);
    EXPECT_NE(find("Dog"), nullptr);
    EXPECT_TRUE(copies().empty());
}

TEST_F(SpawnSystemTest, WithoutTemplatesItStaysIdleAndSaysSoOnce) {
    // Written out instead of using spawner(), since this one needs both a missing template list
    // and a zone smaller than the ring.
    ASSERT_TRUE(load(R"({"name": "Spawner", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 10},
        {"type": "SpawnSystem", "SpawnerTag": "Enemy"}]})"));
    frames(2);
    SpawnSystem* s = spawnerC();
    ASSERT_EQ(SpawnSystem::ins, s);
    // Both calls would normally lead to a fill. Here neither may start one, nor repeat the message
    // about the templates.
    s->CheckEnemiesLeft();
    s->IncreaseWave();
    until(3.0);
    EXPECT_FALSE(s->isSpawning);
    EXPECT_TRUE(copies().empty());
    EXPECT_EQ(logCount("no enemy templates"), 1);
    EXPECT_EQ(logCount("does not reach past the spawn ring"), 1) << "a zone of 10 inside a ring of 20..30";
    pw::destroy(find("Spawner"));
    // The static pointer is cleared when the component goes, which takes a frame after destroy.
    frames(1);
    EXPECT_EQ(SpawnSystem::ins, nullptr);
}

TEST_F(SpawnSystemTest, SwitchedOffItStopsAndSwitchedOnItFillsAgain) {
    ASSERT_TRUE(load(kFloor + "," + spawner()));
    until(1.1);
    ASSERT_EQ(copies().size(), 2u);
    find("Spawner")->setActive(false);
    // Checked with no frame in between: switching off must end the run at once. Unlike a swim, it
    // leaves the copies already made where they are.
    EXPECT_FALSE(spawnerC()->isSpawning);
    until(3.0);
    EXPECT_EQ(copies().size(), 2u);
    find("Spawner")->setActive(true);
    // Eight copies are missing, and eight half-seconds make 4.0 s. The two that stayed count
    // towards the cap.
    until(now() + 4.1);
    EXPECT_EQ(copies().size(), 10u);
}

}  // namespace
}  // namespace world_test
