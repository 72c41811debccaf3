// The player spawn: a new dog from the template when there is none, the named spawn point for
// the dog there is, the stored start position, one main camera, and the dog the quest manager
// holds out of play.
#include <gtest/gtest.h>

#include "combat/attack_trigger_c.h"
#include "platform/core/assets.h"
#include "player/arpg_camera_c.h"
#include "player/spawn_player_c.h"
#include "player_fixture.h"
#include "quest/quest_manager.h"

using namespace pw;
using namespace player_test;

namespace {

// Each test loads a spawner beside a different mix of dogs and cameras, steps two frames for it to
// act, and then counts objects by name. The template dog is called "NewDog" and a dog already in
// the scene "Dog", so the name tells which one a test is looking at.
class SpawnTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The load flag is static and could carry over from an earlier test. The cursor starts
        // free and visible, the opposite of what the spawn should leave behind.
        SpawnPlayerC::onLoadGame = false;
        input().cursorLocked = false;
        input().cursorVisible = true;
        auto tpl = std::make_shared<ObjectTemplate>();
        tpl->name = "spawn_test_dog";
        tpl->file = "spawn test template";
        tpl->root = Json::parse(R"({"name": "NewDog", "tag": "Player", "components": [{"type": "StatusC"}]})");
        // The key matches the "player" field in kSpawner, so the template is found in the cache
        // without a content file.
        e.service<AssetCache>().put("spawn_test_dog", tpl);
    }
    int count(std::string_view name) {
        int n = 0;
        // Destroyed objects can still be in the list, so they are left out of the count.
        for (const auto& o : e.objects()) n += !o->destroyed() && o->name() == name;
        return n;
    }
    Vec3 stored() { return Vec3(Settings::getFloat("PlayerX"), Settings::getFloat("PlayerY"), Settings::getFloat("PlayerZ")); }
};

const std::string kSpawner =
    R"({"name": "Spawner", "position": [3, 1, 4], "rotation": [0, 90, 0], "components": [{"type": "SpawnPlayerC", "player": "spawn_test_dog"}]})";
const std::string kCamera =
    R"({"id": "cam", "name": "Main Camera", "tag": "MainCamera", "components": [{"type": "ARPGcameraC"}]})";

TEST_F(SpawnTest, WithNoDogANewOneComesFromTheTemplateAndTheCameraFollowsIt) {
    ASSERT_TRUE(load(kCamera + "," + kSpawner));
    frames(2);
    ASSERT_EQ(count("NewDog"), 1);
    SceneObject* dog = find("NewDog");
    // The new dog takes the spawner's own position and its 90 degree turn.
    EXPECT_EQ(dog->transform().position(), Vec3(3, 1, 4));
    EXPECT_NEAR(dog->transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(get<ARPGcameraC>("Main Camera")->target.get(), dog);
    EXPECT_EQ(stored(), Vec3(3, 1, 4));
    EXPECT_TRUE(Input::cursorLocked());
    EXPECT_FALSE(Input::cursorVisible());
}

// Only a known point name without a loaded game moves the dog, here to (10, 0, -5); otherwise it
// stays at (1, 0, 1). After a load the saved position must win over the spawn point.
TEST_F(SpawnTest, TheDogThereMovesToItsSpawnPointUnlessAGameWasLoaded) {
    struct Case {
        const char* spawnName;
        bool loadedGame;
        Vec3 expected;
    } cases[] = {
        {"SpawnA", false, {10, 0, -5}},
        {"SpawnA", true, {1, 0, 1}},
        {"NoSuchPoint", false, {1, 0, 1}},
        {"", false, {1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawnName);
        SpawnPlayerC::onLoadGame = c.loadedGame;
        const std::string objects =
            R"({"name": "Dog", "tag": "Player", "position": [1, 0, 1], "components": [{"type": "StatusC", "spawnPointName": ")" +
            std::string(c.spawnName) + R"("}]},
               {"name": "SpawnA", "position": [10, 0, -5], "rotation": [0, 180, 0]},)" + kSpawner;
        ASSERT_TRUE(load(objects));
        frames(2);
        EXPECT_EQ(count("NewDog"), 0);
        EXPECT_EQ(find("Dog")->transform().position(), c.expected);
        // The position is stored after any move, so it matches where the dog ends up, moved or
        // not.
        EXPECT_EQ(stored(), c.expected);
        // The flag is used up by one spawn; left on, it would keep the next scene from using its
        // spawn point.
        EXPECT_FALSE(SpawnPlayerC::onLoadGame);
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
    }
}

TEST_F(SpawnTest, ADogTheQuestManagerHoldsOutOfPlayIsNotDuplicated) {
    // This dog has neither the Player tag nor a StatusC. Only the quest manager's Player reference
    // identifies it, so a search by tag alone would miss it and spawn a second dog.
    ASSERT_TRUE(load(R"({"id": "dog", "name": "Dog", "position": [2, 0, 2]},
                        {"name": "GameManager", "components": [{"type": "QuestManager", "Player": "@dog"}]},)" +
                     kCamera + "," + kSpawner));
    frames(2);
    EXPECT_EQ(count("NewDog"), 0);
    EXPECT_EQ(SpawnPlayerC::existingPlayer(), find("Dog"));
}

TEST_F(SpawnTest, OnlyTheAttackControllersMainCameraSurvives) {
    // Both cameras carry the MainCamera tag; the reference in Maincam decides which one stays.
    ASSERT_TRUE(load(R"({"id": "keep", "name": "Kept Camera", "tag": "MainCamera"},
                        {"name": "Old Camera", "tag": "MainCamera"},
                        {"name": "Dog", "tag": "Player", "components": [{"type": "StatusC"}, {"type": "AttackTriggerC", "Maincam": "@keep"}]},)" +
                     kSpawner));
    frames(2);
    EXPECT_EQ(count("Kept Camera"), 1);
    EXPECT_EQ(count("Old Camera"), 0);
}

TEST_F(SpawnTest, WithNoDogAndNoTemplateNothingIsMadeAndTheLogSaysWhy) {
    // The spawner names no template, so the one cached in SetUp is not used.
    ASSERT_TRUE(load(R"({"name": "Spawner", "components": [{"type": "SpawnPlayerC"}]})"));
    frames(2);
    // The fixture clears the log before each test, so this text must come from this spawn.
    EXPECT_TRUE(log::contains("no player in the scene and no player template"));
    EXPECT_EQ(e.findWithTag("Player"), nullptr);
}

}  // namespace
