// Creatures of the navigation mesh: the straight chase and its strikes, losing sight, free walks
// ending on arrival or by time, the sinking corpse, and the reachability of drawn points.
#include "creatures/ai_controller.h"

#include "creature_fixture.h"
#include "creatures/creature_kit.h"
#include "platform/core/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_build_settings.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/nav_test_scene.h"

using namespace pw;
using namespace creaturetest;

namespace {

// Scenes of one creature and usually one dog, stepped by hand. The dog is handed over with
// PassTransform, since no trigger volume is built here. The tests read the creature's state by
// number: 0 while standing, 1 on a free walk, 3 in a chase.
class AIControllerTest : public CreatureTest {
protected:
    // The agent, where wanted, goes on before the AIController, and the fields are set before the
    // caller steps a frame. Callers therefore run frames(1) before they use the creature.
    AIController* creature(const Vec3& at, bool aggressive, bool withAgent = false) {
        SceneObject* o = createObject("Boar");
        o->transform().setPosition(at);
        if (withAgent) o->add<NavAgent>();
        auto* ai = o->add<AIController>();
        ai->Aggressive = aggressive;
        ai->AttackDistance = 3;
        ai->runSpeed = 6;
        ai->walkSpeed = 2;
        EnemyProjectiles bite;
        bite.prefab = carrier();
        bite.spawnPoints = {o};
        bite.attackDelay = 1.5f;
        // Two equal attacks, so 0 and 1 are the valid indices for OnAttack; the creature itself is
        // the spawn point.
        ai->Attacks = {bite, bite};
        return ai;
    }
    // The assertion needs a void function and leaves only this helper, not the test that called
    // it.
    void mesh() {
        navtest::Soup s = navtest::wallAndIsland();
        ASSERT_TRUE(e.service<NavMeshService>().buildFrom(s.verts, s.tris, NavBuildSettings{}));
    }
};

// The dog stands at the origin, so the length of the creature's position is its distance to the
// dog. One second at run speed 6 brings it from 20 to about 14.
TEST_F(AIControllerTest, NoticedAt20ClosesAtRunSpeedAndStrikesWithinReach) {
    SceneObject* dog = dogAt({0, 0, 0});
    AIController* ai = creature({0, 0, 20}, true);
    frames(1);
    ai->PassTransform(dog);
    ASSERT_EQ(ai->state, 3);
    const float before = glm::length(ai->transform().position());
    seconds(1.0f);
    EXPECT_NEAR(before - glm::length(ai->transform().position()), 6.0f, 0.3f);
    // About 11 units remain to the reach of 3, which takes some 1.8 s at speed 6, well inside the
    // limit of 4 s.
    const float reached = secondsUntil(4.0f, [&] { return ai->isAttacking; });
    ASSERT_GE(reached, 0.0f);
    // One frame of running covers 6 / 60 = 0.1, so the slack lets the stop be late by a single
    // frame.
    EXPECT_LE(glm::length(ai->transform().position()), 3.0f + 0.11f);
    // The strike's moment (the animation's event), then no new strike for attackDelay.
    ai->OnAttack(0);
    EXPECT_EQ(ProbeCarrier::spawnedAt.size(), 1u);
    EXPECT_EQ(ProbeCarrier::lastTag, "Enemy");
    // If the strike never ended, secondsUntil would return -1 and fail the next check as well.
    const float next = secondsUntil(3.0f, [&] { return !ai->isAttacking; });
    EXPECT_GE(next, 1.5f - 0.02f);
}

TEST_F(AIControllerTest, OnAttackOutsideTheListDoesNothing) {
    AIController* ai = creature({0, 0, 0}, true);
    frames(1);
    for (int x : {-1, 2, 99}) ai->OnAttack(x);
    frames(1);
    EXPECT_TRUE(ProbeCarrier::spawnedAt.empty());
    // Index 0 was valid until now; with the list emptied it lies outside too.
    ai->Attacks.clear();
    ai->PrepareToAttack(0);  // nothing to pick from an empty list
    ai->OnAttack(0);
    frames(1);
    EXPECT_TRUE(ProbeCarrier::spawnedAt.empty());
}

TEST_F(AIControllerTest, ChasedAfterLeavingTheVolumeUntilLostSight) {
    struct Case {
        float dogAt;
        bool chased;
    };
    // The distance in each case is exact: for 60 the dog goes to z = -50 while the creature stays
    // at 10. The last two cases close in on the limit from both sides, 74 and 75.5.
    for (const Case& c : std::vector<Case>{{60, true}, {74, true}, {75.5f, false}}) {
        SceneObject* dog = dogAt({0, 0, 0});
        AIController* ai = creature({0, 0, 10}, true);
        ai->runSpeed = 0;  // stays where it is while the dog moves away
        frames(1);
        ai->PassTransform(dog);
        ai->ExitCollider(dog);
        dog->transform().setPosition({0, 0, 10 - c.dogAt});
        frames(2);
        EXPECT_EQ(ai->isEnemyDetected, c.chased) << c.dogAt;
        EXPECT_EQ(ai->state == 3, c.chased) << c.dogAt;
        destroy(&ai->object());
        destroy(dog);
        frames(1);
    }
}

// The creature starts 2 away with a reach of 3, so it strikes at once without running.
TEST_F(AIControllerTest, StrikeEndFarFromTheDogRestartsTheChase) {
    SceneObject* dog = dogAt({0, 0, 0});
    AIController* ai = creature({0, 0, 2}, true);
    frames(1);
    ai->PassTransform(dog);
    frames(2);
    ASSERT_TRUE(ai->isAttacking);
    dog->transform().setPosition({0, 0, -2});  // now 4 away: between reach and reach + 5
    secondsUntil(3.0f, [&] { return !ai->isAttacking; });
    EXPECT_TRUE(ai->isFollowing);
}

TEST_F(AIControllerTest, DeadDogStopsTheChaseUntilBackInPlay) {
    SceneObject* dog = dogAt({0, 0, 0});
    AIController* ai = creature({0, 0, 20}, true);
    frames(1);
    ai->PassTransform(dog);
    // Called on the class, not on this creature. The position must then stay exactly equal, so not
    // even one step may be taken.
    AIController::dogInPlay(false);
    const Vec3 p = ai->transform().position();
    seconds(0.5f);
    EXPECT_EQ(ai->transform().position(), p);
    AIController::dogInPlay(true);
    seconds(0.5f);
    EXPECT_NE(ai->transform().position(), p);
}

// An aggressive creature's walk is over within 0.1 s of its start, another's lasts 4 s. The idle
// time of 10 s is longer than the 6 s watched.
TEST_F(AIControllerTest, FreeWalkEndsOnArrivalWhenAggressiveElseByTime) {
    mesh();
    struct Case {
        bool aggressive;
        float endsAfter;
    };
    for (const Case& c : std::vector<Case>{{true, 0.0f}, {false, 4.0f}}) {
        AIController* ai = creature({-10, 0, -12}, c.aggressive, true);
        ai->moveFreely = true;
        ai->idleTime = 10;
        ai->MoveRadius = 8;
        frames(2);
        // Destinations are drawn at random and a draw may start no walk, so up to 20 are tried
        // before the test gives up.
        for (int tries = 0; tries < 20 && ai->state != 1; ++tries) ai->StartWalkingFreely();
        ASSERT_EQ(ai->state, 1) << c.aggressive;
        const float t = secondsUntil(6.0f, [&] { return ai->state == 0; });
        EXPECT_NEAR(t, c.endsAfter, 0.1f) << c.aggressive;
        destroy(&ai->object());
        frames(1);
    }
}

// An offset of 5 gone in 0.5 s means sinking at 10 units a second. The body is still there 2.4 s
// after that and gone at 2.6 s, which puts the removal at about 2.5 s.
TEST_F(AIControllerTest, SinkingCorpseIsRemovedSoonAfterReachingTheMesh) {
    AIController* ai = creature({0, 0, 0}, true, true);
    ai->object().get<NavAgent>()->baseOffset = 5;
    Ref<SceneObject> body(&ai->object());
    frames(1);
    ai->Kill_Enemy();
    const float sunk = secondsUntil(2.0f, [&] { return ai->object().get<NavAgent>()->baseOffset <= 0; });
    EXPECT_NEAR(sunk, 0.5f, 0.03f);
    seconds(2.4f);
    EXPECT_TRUE(body);
    seconds(0.2f);
    EXPECT_FALSE(body);
}

// Covers four answers: a point on the same piece of mesh, one on the separate island, no agent at
// all, and a draw around a place with no mesh within 5 units.
TEST_F(AIControllerTest, DrawsOffTheMeshAndPartialPathsAreUnreachable) {
    mesh();
    SceneObject* o = createObject("Probe");
    o->transform().setPosition({-10, 0, 0});
    auto* agent = o->add<NavAgent>();
    frames(1);
    EXPECT_TRUE(creature::reachable(agent, {-12, 0, 5}));
    EXPECT_FALSE(creature::reachable(agent, {35, 0, 35})) << "the island is out of reach";
    EXPECT_FALSE(creature::reachable(nullptr, {-12, 0, 5}));
    EXPECT_FALSE(creature::randomMeshPoint({500, 0, 500}, 5).has_value());
}

}  // namespace

// A hit that leaves the creature alive plays its hurt reaction; the deadly one does not (death
// has its own).
TEST_F(AIControllerTest, AHitThatLeavesItAlivePlaysTheHurtReaction) {
    AIController* ai = creature({0, 0, 0}, true);
    auto* status = ai->object().add<StatusC>();
    status->maxHealth = status->health = 20;
    frames(1);
    // The log is emptied before each hit; otherwise the line from the first hit would still be
    // found after the deadly one.
    pw::log::clear();
    status->OnDamage(5, 0);
    EXPECT_TRUE(pw::log::contains("Enemy Hurt"));
    pw::log::clear();
    status->OnDamage(500, 0);
    EXPECT_TRUE(status->dead);
    EXPECT_FALSE(pw::log::contains("Enemy Hurt"));
}
