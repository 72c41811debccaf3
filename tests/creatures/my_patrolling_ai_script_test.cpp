// Prey: the calm stand-and-walk cycle, bolts and their end, and the howl of herdable prey.
#include "creatures/my_patrolling_ai_script.h"

#include "creature_fixture.h"
#include "platform/physics/character_controller.h"

using namespace pw;
using namespace creaturetest;

namespace {

// Prey is watched through its state: 0 while it stands, 1 while it moves. nextLeg times one round
// of the two.
class PreyTest : public CreatureTest {
protected:
    MyPatrollingAIScript* prey(const Vec3& at) {
        SceneObject* o = createObject("Rabbit");
        o->transform().setPosition(at);
        // The controller goes on before the script.
        o->add<CharacterController>();
        return o->add<MyPatrollingAIScript>();
    }
    // Seconds of standing and of walking in the next full leg, and the distance walked.
    struct Leg {
        float stand = 0, walk = 0, moved = 0;
    };
    // First lets a walk under way finish. If the prey already stands, timing starts from that
    // moment, so call it at the start of a stand for a full figure. The loops end only when the
    // state changes, so the prey must be free to cycle.
    Leg nextLeg(MyPatrollingAIScript* p) {
        Leg leg;
        while (p->state != 0) frames(1);
        while (p->state == 0) {
            frames(1);
            leg.stand += 1.0f / 60.0f;
        }
        const Vec3 from = p->transform().position();
        while (p->state == 1) {
            frames(1);
            leg.walk += 1.0f / 60.0f;
        }
        leg.moved = glm::length(p->transform().position() - from);
        return leg;
    }
};

TEST_F(PreyTest, CalmPreyStandsTwoAndWalksThreeAtWalkSpeed) {
    MyPatrollingAIScript* p = prey({0, 0, 0});
    frames(1);
    for (int i = 0; i < 2; ++i) {
        const Leg leg = nextLeg(p);
        EXPECT_NEAR(leg.stand, 2.0f, 0.05f);
        EXPECT_NEAR(leg.walk, 3.0f, 0.05f);
        // Three seconds at the walk speed of 4 make 12 units.
        EXPECT_NEAR(leg.moved, 12.0f, 0.3f);
    }
}

TEST_F(PreyTest, DoubleBoltStartReturnsToTheCalmCycle) {
    MyPatrollingAIScript* p = prey({0, 0, 0});
    frames(1);
    p->switchToRun(true);
    // Were the bolt's own values saved as the calm ones here, the end of the bolt would bring back
    // a move of 10 s at speed 10 instead of 3 s at 4.
    p->switchToRun(true);  // a second start during the bolt keeps the calm durations
    EXPECT_FLOAT_EQ(p->speed, 10.0f);
    EXPECT_FLOAT_EQ(p->moveDuration, 10.0f);
    seconds(1.0f);
    p->switchToRun(false);
    EXPECT_FLOAT_EQ(p->idleDuration, 2.0f);
    EXPECT_FLOAT_EQ(p->moveDuration, 3.0f);
    EXPECT_FLOAT_EQ(p->speed, 4.0f);
    const Leg leg = nextLeg(p);
    EXPECT_NEAR(leg.stand, 2.0f, 0.05f);
    EXPECT_NEAR(leg.walk, 3.0f, 0.05f);
}

TEST_F(PreyTest, ScaredPreyCountsOncePerQuestAndNotWhenFound) {
    FakeQuest quest;
    quest.type = LevelType::Scare;
    SceneObject* dog = dogAt({0, 0, 0});
    quest.theDog = dog;
    MyPatrollingAIScript* p = prey({0, 0, 3});
    p->IsHerdable = true;
    MyPatrollingAIScript* found = prey({0, 0, -3});
    found->IsHerdable = true;
    frames(1);
    // It has bolted before the first howl, so neither this bolt nor the howls that follow may add
    // to the total.
    found->RunAway();  // a check point's find: a bolt that counts for nothing
    for (int h = 0; h < 2; ++h) {
        howl->isHowling = true;
        seconds(0.5f);
        howl->isHowling = false;
        seconds(1.0f);
        // Ends the bolt and puts the prey back 3 from the dog, so the second howl meets it as the
        // first did.
        p->switchToRun(false);
        p->transform().setPosition({0, 0, 3});
    }
    EXPECT_EQ(quest.scared, 1);
}

TEST_F(PreyTest, HerdablePreyWithAPenIsHerdedOnceNearIt) {
    FakeQuest quest;
    quest.type = LevelType::Herding;
    SceneObject* dog = dogAt({0, 0, 0});
    SceneObject* pen = createObject("Pen");
    pen->transform().setPosition({0, 0, 30});
    MyPatrollingAIScript* p = prey({0, 0, 2});
    p->IsHerdable = true;
    p->TargetPoint = pen;
    frames(1);
    p->PassTransform(dog);
    howl->isHowling = true;
    // Two frames of howl are enough; the chase has to go on to the pen, 28 units away, after the
    // flag is lowered.
    frames(2);
    howl->isHowling = false;
    ASSERT_TRUE(p->inChase);
    ASSERT_GE(secondsUntil(6.0f, [&] { return p->freeze; }), 0.0f);
    const float d = glm::length(p->transform().position() - pen->transform().position());
    EXPECT_LT(d, 6.0f);
    // Standing at the pen for another second must not count the prey again.
    seconds(1.0f);
    EXPECT_EQ(quest.herded, 1);
}

TEST_F(PreyTest, FreezeAllStopsEveryPreyAndItResumesFromStanding) {
    MyPatrollingAIScript* p = prey({0, 0, 0});
    // 2 s of standing and 0.5 s of walking, so the freeze catches the prey in mid-walk.
    seconds(2.5f);
    ASSERT_EQ(p->state, 1);
    WorldFlags::freezeAll = true;
    const Vec3 at = p->transform().position();
    seconds(1.0f);
    EXPECT_EQ(p->transform().position(), at);
    EXPECT_EQ(p->state, 0);
    WorldFlags::freezeAll = false;
    const Leg leg = nextLeg(p);
    // The stand after the freeze is a full one; the walk that was cut short is not taken up again.
    EXPECT_NEAR(leg.stand, 2.0f, 0.05f);
}

}  // namespace
