// The race's opponents and the world's zones and triggers, in a small play scene with a quest
// manager.
#include "game/stored_keys.h"
#include "game/world_flags.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/kits/path_follower.h"
#include "platform/storage/wallet.h"
#include "quest/quest_manager.h"
#include "test_data_dir.h"
#include "world/activate_on_collision.h"
#include "world/global_condition_c.h"
#include "world/map_marker.h"
#include "world/race_controller.h"
#include "world/teleporter_c.h"
#include "world/trget_compass.h"
#include "world_fixture.h"

namespace world_test {
namespace {

using pw::Vec3;

// The quest manager's screens and the dog; quest index = `level` - 1.
std::string questScene(const std::string& extra) {
    // Holds eight quests, so play() can be given levels 1 to 8. Each needs a single target, which
    // lets a test meet the objective by setting TargetsAchieved to 1. The extra text goes after
    // the last object and must begin with a comma.
    return R"({"id": "dog", "name": "Dog", "tag": "Player", "position": [0, 0.1, 0], "components": [
            {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2}],
         "children": [{"id": "arrow", "name": "Arrow", "active": false, "position": [0, 2, 0]}]},
        {"id": "map", "name": "mapPnl"}, {"id": "btns", "name": "GameBtns"}, {"id": "qbtn", "name": "QuestBtn"},
        {"id": "fail", "name": "FailurePanel", "active": false}, {"id": "warn", "name": "Warning", "active": false},
        {"name": "GameManager", "components": [{"type": "QuestManager", "Player": "@dog",
            "Character": [{"Character": "@dog", "Arrow": "@arrow"}],
            "mapPnl": "@map", "GameBtns": "@btns", "QuestBtn": "@qbtn", "FailurePanel": "@fail",
            "legendaryAnimalWarning": "@warn",
            "Quest": [{"QuestType": "Find", "Targets": 1}, {"QuestType": "Find", "Targets": 1}, {"QuestType": "Find", "Targets": 1},
                      {"QuestType": "Find", "Targets": 1}, {"QuestType": "Find", "Targets": 1}, {"QuestType": "Find", "Targets": 1},
                      {"QuestType": "Find", "Targets": 1}, {"QuestType": "Find", "Targets": 1}]}]})" + extra;
}

std::string opponent(const char* name, float speed, const std::string& more = "") {
    // The path is 10 units long, so the speed sets the arrival: 5 takes 2 s and 4 takes 2.5 s.
    // Reaching the end calls EndRace on the same object's RaceController. The more text joins that
    // controller's members and needs its own leading comma.
    return std::string(R"(, {"id": ")") + name + R"(", "name": ")" + name + R"(", "components": [
        {"type": "RaceController")" + more + R"(}, {"type": "PathFollower", "points": [[0, 0, 0], [0, 0, 10]], "speed": )" +
           std::to_string(speed) + R"(, "onPathEnd": [{"target": "@)" + name + R"(:RaceController", "op": "EndRace"}]}]})";
}

class RaceAndZonesTest : public WorldTest {
protected:
    // Stores the level before loading, so the manager finds it when it starts, and then presses
    // the briefing's OK through StartGame. Returns null when the scene does not load, so callers
    // assert on the result before using it.
    QuestManager* play(int level, const std::string& extra) {
        keys::CurrentLevel.set(level);
        if (!load(questScene(extra))) return nullptr;
        frames(2);
        QuestManager::ins->StartGame();
        frames(1);
        return QuestManager::ins;
    }
    // The object must exist, because the lookup is not checked; one that is switched off is still
    // found.
    bool shown(std::string_view n) { return find(n)->activeSelf(); }
    pw::test::FreshInstall fresh;
};

TEST_F(RaceAndZonesTest, TheFirstFinisherLosesTheRaceAndLaterOnesChangeNothing) {
    struct Case {
        const char* what;
        bool wonFirst;
    } cases[] = {{"the fox finishes first", false}, {"the dog met the objective first", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pw::Engine::Scope scope(e);
        QuestManager* q = play(1, opponent("Fox", 5) + opponent("Crow", 4, R"(, "useAnimator": true)"));
        ASSERT_TRUE(q);
        EXPECT_TRUE(get<pw::PathFollower>("Fox")->isFollowing()) << "the briefing's OK starts every opponent";
        EXPECT_TRUE(get<pw::PathFollower>("Crow")->isFollowing());
        // Meets the quest's one target before the fox arrives at 2 s, so its arrival can no longer
        // fail the quest.
        if (c.wonFirst) q->TargetsAchieved = 1;
        // Just past the fox's 2 s and well before the crow's 2.5 s, so what follows is due to the
        // first finisher alone.
        until(now() + 2.1);
        EXPECT_EQ(shown("FailurePanel"), !c.wonFirst);
        EXPECT_EQ(q->Failed, !c.wonFirst);
        if (!c.wonFirst) {
            EXPECT_FALSE(shown("mapPnl"));
            EXPECT_FALSE(shown("GameBtns"));
            EXPECT_FALSE(shown("QuestBtn"));
        }
        // Losing pays nothing and stores no quest progress, and neither does a race that ends with
        // the objective already met.
        EXPECT_EQ(pw::Wallet::get("coins"), 0);
        EXPECT_FALSE(pw::Settings::hasKey(keys::CurrentQuest.name));
        EXPECT_FLOAT_EQ(pw::Time::timeScale(), 1.0f);
        // Set by the first arrival in both cases, whether or not the quest failed. It belongs to
        // the class, so it is shared by the opponents.
        EXPECT_TRUE(RaceController::raceOver);
        // The crow arrives at 2.5 s: it stops, and nothing else changes.
        const bool failed = q->Failed;
        // Reaches about 3.1 s, after the crow's arrival.
        until(now() + 1.0);
        EXPECT_FALSE(get<pw::PathFollower>("Crow")->isFollowing());
        EXPECT_EQ(q->Failed, failed);
        EXPECT_EQ(shown("FailurePanel"), !c.wonFirst);
        EXPECT_EQ(logCount("no state machine"), 1) << "the crow races without animation";
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
        pw::log::clear();
    }
}

TEST_F(RaceAndZonesTest, TheActivatorWakesItsAreaOnlyInQuestsItWorksIn) {
    // The null entry in Objects has to be skipped while the beast after the @ reference is still
    // woken. No activeDistance is given, so the 45 units tested below are the component's default.
    const std::string area = R"(, {"name": "Area", "position": [100, 0, 0], "components": [
            {"type": "SphereCollider", "isTrigger": true}, {"type": "ActivateOnCollision", "Objects": ["@beast", null],
             "stopCollision": true, "dontWorkInLevel": [3, 7], "hasLegendaryAnimal": true}]},
        {"id": "beast", "name": "Beast", "active": false, "position": [100, 0, 0], "children": [
            {"name": "BeastMarker", "components": [{"type": "MapMarker", "markerSprite": "radar_enemy"}]}]})";
    // These are quest indexes, the same numbers dontWorkInLevel lists: 7 is on the list and 5 is
    // not. play() takes a level, hence the + 1 below.
    struct Case {
        int quest;
        bool works;
    } cases[] = {{7, false}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quest);
        QuestManager* q = play(c.quest + 1, area);
        ASSERT_TRUE(q);
        pw::SceneObject* dog = find("Dog");
        // 46 units from the centre. The dog's 0.4 radius brings its edge to 45.6, still outside.
        dog->transform().setPosition(Vec3(100 - 46, 0.1f, 0));
        frames(3);
        EXPECT_FALSE(shown("Beast"));
        dog->transform().setPosition(Vec3(100 - 44, 0.1f, 0));
        frames(3);
        EXPECT_EQ(shown("Beast"), c.works) << "within 45 units";
        if (c.works) {
            // Untagged while busy inside: its contact is kept, so leaving later still counts.
            dog->setTag("Untagged");
            until(now() + 5.0);
            dog->setTag("Player");
            // The tag is back before the dog moves, so the exit is made by an object tagged
            // Player, as the entry was.
            dog->transform().setPosition(Vec3(0, 0.1f, 0));
            frames(3);
            EXPECT_FALSE(shown("Beast")) << "asleep once the dog leaves";
            // The marker sits on a child of the beast, so its radar icon has to go when the parent
            // is switched off.
            EXPECT_FALSE(get<MapMarker>("BeastMarker")->isVisible());
        }
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
    }
}

TEST_F(RaceAndZonesTest, TheLegendaryWarningShowsForTwoAndAHalfSecondsAndNeverTwiceAtOnce) {
    // An activeDistance of 5 puts the origin, 50 units away, clearly outside, so enter() and
    // leave() each cross the edge in one move.
    QuestManager* q = play(1, R"(, {"name": "Area", "position": [50, 0, 0], "components": [
        {"type": "SphereCollider", "isTrigger": true}, {"type": "ActivateOnCollision", "activeDistance": 5,
         "hasLegendaryAnimal": true}]})");
    ASSERT_TRUE(q);
    pw::SceneObject* dog = find("Dog");
    auto enter = [&] {
        dog->transform().setPosition(Vec3(50, 0.1f, 0));
        frames(2);
    };
    auto leave = [&] {
        dog->transform().setPosition(Vec3(0, 0.1f, 0));
        frames(2);
    };
    enter();
    // Read after the two frames in enter(), so the warning began slightly earlier than this. The
    // checks at 2.45 and 2.6 leave room for that on both sides of 2.5 s.
    const double t0 = now();
    EXPECT_TRUE(shown("Warning"));
    leave();
    until(t0 + 1.0);
    enter();  // re-entry while it shows: no second warning
    EXPECT_EQ(logCount("Legendary Animal"), 1);
    until(t0 + 2.45);
    EXPECT_TRUE(shown("Warning"));
    until(t0 + 2.6);
    EXPECT_FALSE(shown("Warning"));
    leave();
    until(t0 + 3.0);
    // The earlier warning has run out by now, so this entry counts as a new one and logs a second
    // line.
    enter();
    EXPECT_EQ(logCount("Legendary Animal"), 2);
    EXPECT_TRUE(shown("Warning"));
}

TEST_F(RaceAndZonesTest, TheCompassPointsFlatAndHidesForGoodNearTheTarget) {
    // The goal begins switched off and 8 units up: the compass has to wake it, and the height
    // would tilt the arrow if the direction were not flattened.
    QuestManager* q = play(1, R"(, {"id": "goal", "name": "Goal", "active": false, "position": [0, 8, 20]},
        {"name": "Compass", "components": [{"type": "TrgetCompass", "TargetPoint": "@goal"}]})");
    ASSERT_TRUE(q);
    auto* compass = get<TrgetCompass>("Compass");
    EXPECT_EQ(compass->Arrow.get(), find("Arrow")) << "the character's arrow";
    EXPECT_TRUE(find("Goal")->activeSelf());
    pw::SceneObject* dog = find("Dog");
    // The goal is at (0, 8, 20), so from here it lies straight along +x, which is a yaw of 90. The
    // dog itself is not turned, so the arrow's local angles can be compared directly.
    dog->transform().setPosition(Vec3(-20, 0.1f, 20));
    frames(1);
    EXPECT_TRUE(shown("Arrow"));
    const Vec3 euler = find("Arrow")->transform().localEulerAngles();
    EXPECT_NEAR(pw::deltaAngle(0, euler.x), 0, 1e-3f) << "no pitch towards the raised target";
    EXPECT_NEAR(pw::deltaAngle(0, euler.y), 90, 1e-2f) << "facing +x";
    // One unit from the goal on the ground and 4 below it, near enough to end the guidance.
    dog->transform().setPosition(Vec3(0, 4, 19));
    frames(1);
    EXPECT_FALSE(shown("Arrow"));
    EXPECT_TRUE(compass->end);
    // Back at the far spot where the arrow showed before; end stays set, so it must not return.
    dog->transform().setPosition(Vec3(-20, 0.1f, 20));
    frames(2);
    EXPECT_FALSE(shown("Arrow")) << "for good";
}

TEST_F(RaceAndZonesTest, ATeleportToAnUnknownSceneKeepsTheMounts) {
    // Stands in for a rideable animal: it offers a DestroySelf operation by name and counts the
    // calls, so the test can tell whether the teleporter dismissed the mounts before knowing that
    // the scene exists.
    struct Mount : pw::Component {
        int told = 0;
        void DestroySelf() { ++told; }
        static void describe(pw::Describe<Mount>& d) { d.op("DestroySelf", &Mount::DestroySelf); }
    };
    QuestManager* q = play(1, R"(, {"name": "Gate", "position": [30, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]}, {"type": "TeleporterC", "teleportToMap": "Level1"}]},
        {"name": "Horse", "tag": "Mount"})");
    ASSERT_TRUE(q);
    auto* mount = find("Horse")->add<Mount>();
    // Puts the dog in the middle of the gate, whose box is 3 units wide.
    find("Dog")->transform().setPosition(Vec3(30, 0.1f, 0));
    frames(3);
    EXPECT_EQ(mount->told, 0);
    // The dog stays inside for three frames, yet the refused teleport is reported once.
    EXPECT_EQ(logCount("no scene \"Level1\""), 1);
    EXPECT_EQ(e.sceneName(), "");
    EXPECT_NE(find("Horse"), nullptr);
}

TEST_F(RaceAndZonesTest, ConditionTriggersActOnceTheirEventValueIsReached) {
    // Action 0 copies the target, 1 switches it on and 2 removes it. A trigger with
    // destroyWhenPass goes away after acting. One whose id has no entry, or which looked only at
    // start-up while the value was still 0, never acts and so stays even with that flag set.
    struct Case {
        const char* what;
        int eventId, action;
        bool keepUpdate, destroyWhenPass;
        int copies;     // objects named Box after the value is reached
        bool boxActive;
        bool triggerStays;
    } cases[] = {
        {"activate", 1, 1, true, true, 1, true, false},
        {"copy", 1, 0, true, true, 2, false, false},
        {"remove", 1, 2, true, true, 0, false, false},
        {"every frame, staying", 1, 1, true, false, 1, true, true},
        {"an id outside the table", 25, 1, true, true, 1, false, true},
        {"checked at start-up only", 1, 1, false, true, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The event values are shared and outlive the scene, so the 1 set by the previous case
        // would fire this trigger at once.
        WorldFlags::reset();
        ASSERT_TRUE(load(R"({"id": "box", "name": "Box", "active": false},
            {"name": "Trigger", "components": [{"type": "GlobalConditionC", "eventId": )" + std::to_string(c.eventId) +
                         R"(, "eventAction": )" + std::to_string(c.action) + R"(, "targetObject": "@box", "keepUpdate": )" +
                         (c.keepUpdate ? "true" : "false") + R"(, "destroyWhenPass": )" + (c.destroyWhenPass ? "true" : "false") + "}]}"));
        frames(3);
        EXPECT_NE(find("Trigger"), nullptr) << "entry at 0: nothing";
        EXPECT_EQ(named("Box").size(), 1u);
        // Set only after three frames at 0, which separates triggers that keep looking from the
        // one that looked at start-up.
        WorldFlags::eventVar[1] = 1;
        frames(3);
        EXPECT_EQ(int(named("Box").size()), c.copies);
        // With two boxes a lookup by name could return either one, and with none it returns null.
        if (c.copies == 1) {
            EXPECT_EQ(find("Box")->activeSelf(), c.boxActive);
        }
        EXPECT_EQ(find("Trigger") != nullptr, c.triggerStays);
        for (const auto& o : e.objects()) pw::destroy(o.get());
        frames(1);
    }
    // The log is not cleared between cases, so this covers the whole table: one line in total,
    // although the trigger with id 25 ran for several frames.
    EXPECT_EQ(logCount("eventId 25 is not an entry"), 1);
}

}  // namespace
}  // namespace world_test
