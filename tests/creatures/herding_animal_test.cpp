// Herding animals on the navigation mesh: the howl and the run to the pen, the dog going out of
// range, scaring, the reversed quest, and an animal with nowhere to run.
#include "creatures/herding_animal.h"

#include "creature_fixture.h"
#include "platform/core/reflect_json.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_build_settings.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/nav_test_scene.h"

using namespace pw;
using namespace creaturetest;

namespace {

// Animals on a real mesh with the dog known to the quest. A test hands the dog to the animal,
// raises the howl flag for a while, and then watches the animal's flags and the quest's totals.
class HerdingTest : public CreatureTest {
protected:
    void SetUp() override {
        // The base comes first, since it seeds the draws and stores the templates; the mesh is
        // built before any agent is created.
        CreatureTest::SetUp();
        navtest::Soup s = navtest::wallAndIsland();
        ASSERT_TRUE(e.service<NavMeshService>().buildFrom(s.verts, s.tris, NavBuildSettings{}));
        quest.theDog = dogAt({-10, 0, -15});
    }
    HerdingAnimal* animal(const Vec3& at, SceneObject* pen) {
        SceneObject* o = createObject("Sheep");
        o->transform().setPosition(at);
        // The agent is added before the HerdingAnimal, and the speeds are set before the first
        // frame.
        o->add<NavAgent>();
        auto* h = o->add<HerdingAnimal>();
        h->walkSpeed = 2;
        h->runSpeed = 7;
        h->MoveRadius = 12;
        h->TargetPoint = pen;
        return h;
    }
    SceneObject* point(const Vec3& at) {
        SceneObject* p = createObject("Pen");
        p->transform().setPosition(at);
        return p;
    }
    // Holds the howl for 30 frames and lowers it again, so whatever the animal does afterwards it
    // does without a howl.
    void howlOnce() {
        howl->isHowling = true;
        seconds(0.5f);
        howl->isHowling = false;
    }
    FakeQuest quest;
};

TEST_F(HerdingTest, OneHowlRunsThePenAnimalHomeAndCountsItOnce) {
    quest.type = LevelType::Herding;
    // The way to the pen depends on random draws, so the run is repeated with five seeds.
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        Random::seed(seed);
        SceneObject* pen = point({-12, 0, 12});
        HerdingAnimal* h = animal({-10, 0, -12}, pen);
        const int before = quest.herded;
        frames(1);
        h->PassTransform(quest.theDog);
        howlOnce();
        EXPECT_TRUE(h->isFollowing) << "keeps running after the howl ends";
        // FreezeAll here is the animal's own flag, raised when it stands herded. The pen is about
        // 24 away, some 3.5 s at speed 7 on a straight line, so 10 s leaves room for detours.
        ASSERT_GE(secondsUntil(10.0f, [&] { return h->FreezeAll; }), 0.0f) << seed;
        const float d = glm::length(h->transform().position() - pen->transform().position());
        EXPECT_LT(d, 5.0f) << seed;
        // A second howl at the pen must not count the animal again.
        howlOnce();
        seconds(1.0f);
        EXPECT_EQ(quest.herded, before + 1) << seed;
        destroy(&h->object());
        destroy(pen);
        frames(1);
    }
}

// Receives an animal's onHerded binding.
struct HerdedProbe : Component {
    int calls = 0;
    void Herded() { ++calls; }
    // Makes the method known under the name that the binding in the test refers to.
    static void describe(Describe<HerdedProbe>& d) { d.op("Herded", &HerdedProbe::Herded); }
};

TEST_F(HerdingTest, StandingHerdedAtThePenCallsItsBindingOnce) {
    quest.type = LevelType::None;  // the binding answers outside a herding quest too
    SceneObject* pen = point({-12, 0, 12});
    HerdingAnimal* h = animal({-10, 0, -12}, pen);
    auto* probe = createObject("Lesson")->add<HerdedProbe>();
    h->onHerded.push_back({Ref<Handled>(probe), "Herded", {}});
    frames(1);
    h->PassTransform(quest.theDog);
    howlOnce();
    ASSERT_GE(secondsUntil(10.0f, [&] { return h->FreezeAll; }), 0.0f);
    // The call has been made by the time the flag is seen, and two more seconds of standing there
    // add none.
    EXPECT_EQ(probe->calls, 1);
    seconds(2.0f);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(quest.herded, 0);
}

TEST_F(HerdingTest, NoHowlOrTheDogOutOfRangeLeavesTheAnimalIdle) {
    quest.type = LevelType::Herding;
    SceneObject* pen = point({-12, 0, 12});
    HerdingAnimal* h = animal({-10, 0, -12}, pen);
    frames(1);
    h->PassTransform(quest.theDog);
    // The dog is near but silent: its presence alone must not start a run.
    seconds(1.0f);
    EXPECT_FALSE(h->isFollowing);
    howlOnce();
    ASSERT_TRUE(h->isFollowing);
    h->ExitCollider(quest.theDog);  // the dog went beyond the volume
    // Checked without stepping a frame, so ExitCollider itself has to stop the run.
    EXPECT_FALSE(h->isFollowing);
    EXPECT_EQ(h->state, 0);
    seconds(5.0f);
    EXPECT_FALSE(h->FreezeAll);
    EXPECT_EQ(quest.herded, 0);
}

TEST_F(HerdingTest, ScaredAnimalCountsOnceAndGoesAfter24Seconds) {
    quest.type = LevelType::Scare;
    HerdingAnimal* h = animal({-10, 0, -13}, nullptr);
    Ref<SceneObject> body(&h->object());
    frames(1);
    h->PassTransform(quest.theDog);
    howlOnce();
    EXPECT_TRUE(h->RunningAway);
    EXPECT_EQ(quest.scared, 1);
    // Brought back to the dog, so distance cannot be the reason why the second howl does nothing.
    h->transform().setPosition({-10, 0, -13});
    howlOnce();
    EXPECT_EQ(quest.scared, 1) << "a second howl does nothing";
    // The two howls took 1 s, so this reaches 23 s after the first one began; the next wait goes
    // on to 24.2 s, past the removal at 24 s.
    seconds(23.0f - 1.0f);
    EXPECT_TRUE(body);
    seconds(1.2f);
    EXPECT_FALSE(body);
}

TEST_F(HerdingTest, ReversedQuestBoltsOncePerHowlAndAReachedPointFailsIt) {
    quest.type = LevelType::Scare;
    quest.index = HerdingAnimal::kReversedQuest;
    SceneObject* pen = point({-12, 0, 12});
    HerdingAnimal* h = animal({-10, 0, -12}, pen);
    h->MoveToTarget = true;
    frames(1);
    h->PassTransform(quest.theDog);
    int draws = 0;
    Vec3 last = h->destPos;
    for (int f = 0; f < 30; ++f) {
        howl->isHowling = true;
        frames(1);
        // A changed destination means a new draw. Thirty frames of one unbroken howl may give just
        // one.
        if (h->destPos != last) ++draws;
        last = h->destPos;
    }
    howl->isHowling = false;
    EXPECT_EQ(draws, 1);
    howlOnce();
    EXPECT_EQ(quest.scared, 1) << "each animal counts once";
    EXPECT_EQ(quest.lost, 0);
    // Places the animal 2 units from the pen, which counts as reaching it.
    h->transform().setPosition({-12, 0, 10});
    frames(2);
    EXPECT_GE(quest.lost, 1);
    quest.over = true;
    const int lost = quest.lost;
    frames(2);
    EXPECT_EQ(quest.lost, lost) << "an ended quest is not lost again";
}

// Drawing a point can never succeed here, so RunAway has to return without one. The dog is 2 units
// away on the lower x side, and half a second at speed 7 allows 3.5 units, so passing 102 shows a
// flight away from it.
TEST_F(HerdingTest, AnimalWithNowhereToRunFleesStraightInsteadOfDrawingForEver) {
    quest.type = LevelType::None;
    HerdingAnimal* h = animal({100, 0, 35}, nullptr);  // no mesh within its reach
    h->MoveRadius = 3;
    quest.theDog->transform().setPosition({98, 0, 35});
    frames(1);
    h->PassTransform(quest.theDog);
    h->RunAway();
    EXPECT_TRUE(h->RunningAway);
    seconds(0.5f);
    EXPECT_GT(h->transform().position().x, 102.0f) << "away from the dog";
}

}  // namespace
PW_COMPONENT(HerdedProbe)
