// Hostile creatures: the attack clip choice, giving up a chase, the timid creature's flight band,
// and strikes that a hit or death cancels.
#include "creatures/ai_set_c.h"

#include "creature_fixture.h"
#include "creatures/creature_kit.h"
#include "creatures/patrolling_ai_c.h"
#include "platform/physics/box_collider.h"
#include "player/status_c.h"

using namespace pw;
using namespace creaturetest;

// These stand in one source file and not in the shared header, which several test files include,
// so each component is stated once.
PW_COMPONENT(DogHowl)
PW_COMPONENT(ProbeCarrier)

namespace {

// Wolves with an AIsetC for the attack and a PatrollingAiC for roaming. The timid creature's
// flight shows in the Run flag of the latter, the hostile one's chase in followState, where 0 is
// the chase and 2 is idle.
class AIsetCTest : public CreatureTest {
protected:
    AIsetC* creature(const Vec3& at, bool aggressive) {
        SceneObject* o = createObject("Wolf");
        o->transform().setPosition(at);
        auto* s = o->add<StatusC>();
        s->maxHealth = s->health = 40;
        auto* ai = o->add<AIsetC>();
        ai->Agressive = aggressive;
        ai->bulletPrefab = carrier();
        // With a single clip the choice is always index 0, so a strike has a clip to play.
        ai->attackAnimation = {"bite"};
        o->add<PatrollingAiC>();
        return ai;
    }
    SceneObject* bodyDog(const Vec3& at) {
        SceneObject* d = dogAt(at);
        d->add<BoxCollider>();
        return d;
    }
};

TEST_F(AIsetCTest, ClipChoiceLeavesOutTheLastOfSeveral) {
    struct Case {
        std::size_t clips;
        std::vector<int> allowed;
    };
    // No clips give no index and a single clip is still used; from two clips on, the last one is
    // left out, so three clips give 0 or 1.
    for (const Case& c : std::vector<Case>{{0, {}}, {1, {0}}, {2, {0}}, {3, {0, 1}}}) {
        std::vector<int> seen(4, 0);
        for (int i = 0; i < 200; ++i)
            if (auto x = creature::clipIndex(c.clips)) ++seen[std::size_t(*x)];
        for (int k = 0; k < 4; ++k) {
            // Checked both ways: an allowed index must turn up within the 200 draws, and a
            // disallowed one must not turn up at all.
            const bool ok = std::find(c.allowed.begin(), c.allowed.end(), k) != c.allowed.end();
            EXPECT_EQ(seen[std::size_t(k)] > 0, ok) << c.clips << " clips, index " << k;
        }
    }
}

TEST_F(AIsetCTest, GivingUpAtLostSightHealsAndStaysIdle) {
    SceneObject* dog = bodyDog({0, 0, 0});
    AIsetC* ai = creature({0, 0, 100}, true);
    frames(1);
    // Hurt and put into a chase by hand with the dog 100 away, so the very next frame has to give
    // up.
    ai->object().get<StatusC>()->health = 10;
    ai->followTarget = dog;
    ai->followState = 0;
    frames(1);
    EXPECT_EQ(ai->followState, 2);
    EXPECT_EQ(ai->object().get<StatusC>()->health, 40);
    EXPECT_FALSE(ai->followTarget);
    frames(2);
    EXPECT_EQ(ai->followState, 2) << "healed, the creature does not chase what it gave up";
    EXPECT_FALSE(ai->followTarget);
}

TEST_F(AIsetCTest, TimidCreatureFleesInsideTheBandAndKeepsItsStateWithin) {
    struct Case {
        float dog;      // distance of the dog
        bool runBefore;  // fleeing already
        bool runAfter;
    };
    // Flight starts at 19 and ends at 26. At 22 the creature keeps doing what it did before, which
    // is why that distance appears twice with opposite starting states.
    for (const Case& c : std::vector<Case>{{19, false, true}, {26, true, false}, {22, true, true}, {22, false, false}}) {
        // The scene is emptied for each case, so that no dog or creature of the last one takes
        // part.
        for (auto& o : e.objects()) destroy(o.get());
        frames(1);
        dogAt({0, 0, 0});
        AIsetC* ai = creature({0, 0, c.dog}, false);
        frames(1);
        auto* w = ai->object().get<PatrollingAiC>();
        // Set after the first frame, which may already have written the flag, so the next frame
        // decides from the wanted state.
        w->Run = c.runBefore;
        frames(1);
        EXPECT_EQ(w->Run, c.runAfter) << "dog at " << c.dog;
    }
}

TEST_F(AIsetCTest, NoDogCountsAsFarAway) {
    AIsetC* ai = creature({0, 0, 0}, false);
    frames(1);
    auto* w = ai->object().get<PatrollingAiC>();
    w->Run = true;
    frames(1);
    EXPECT_FALSE(w->Run);
}

TEST_F(AIsetCTest, StrikeSpawnsAfterTheCastUnlessHitOrDead) {
    enum class Event { None, HitInCast, DeathInCast };
    struct Case {
        Event event;
        std::size_t carriers;
    };
    for (const Case& c : std::vector<Case>{{Event::None, 1}, {Event::HitInCast, 0}, {Event::DeathInCast, 0}}) {
        // SetUp clears the list once per test, not once per case.
        ProbeCarrier::spawnedAt.clear();
        SceneObject* dog = bodyDog({0, 0, 0});
        AIsetC* ai = creature({0, 0, 1.5f}, true);
        frames(2);
        ai->followTarget = dog;
        frames(2);
        ASSERT_TRUE(ai->attacking);
        frames(6);  // 0.1 s into the 0.3 s cast
        if (c.event == Event::HitInCast) ai->Flinch(Vec3(0));
        if (c.event == Event::DeathInCast) ai->object().get<StatusC>()->Death();
        seconds(0.4f);
        EXPECT_EQ(ProbeCarrier::spawnedAt.size(), c.carriers) << int(c.event);
        // lastTag is not cleared between cases, so it says something only where a carrier was set.
        if (c.carriers) {
            EXPECT_EQ(ProbeCarrier::lastTag, "Enemy");
        }
        destroy(&ai->object());
        destroy(dog);
        frames(1);
    }
}

}  // namespace
