// Companions: combo timing, the reach of an idle companion, the mate never struck, a flinch in a
// wind-up, the pet summon, and the followers' keeping distance.
#include "creatures/ai_friend_c.h"

#include "creature_fixture.h"
#include "creatures/follow_player.h"
#include "creatures/spawn_pet_c.h"
#include "player/status_c.h"

using namespace pw;
using namespace creaturetest;

namespace {

// Each companion has two figures to tell apart: the bare Master object it is assigned to, and the
// dog that the quest reports. Tests set followState by hand to skip straight to the decision they
// check.
class CompanionTest : public CreatureTest {
protected:
    void SetUp() override {
        // Must come first: it stores the carrier template that companion() fetches later.
        CreatureTest::SetUp();
        master = createObject("Master");
        quest.theDog = dogAt({0, 0, 0});
        quest.theDog->setTag("Player");
    }
    AIfriendC* companion(const Vec3& at) {
        SceneObject* o = createObject("Clan");
        auto* s = o->add<StatusC>();
        s->maxHealth = s->health = 50;
        auto* f = o->add<AIfriendC>();
        f->master = master;
        // Every companion here is made with keepPlace on and an approach distance of 2.5, so an
        // enemy 2 away is already close enough to strike.
        f->keepPlace = true;
        o->transform().setPosition(at);
        f->attackPrefab = carrier();
        f->approachDistance = 2.5f;
        return f;
    }
    // Only the tag marks it as an enemy; it has no health and no behaviour, so it neither moves
    // nor dies during a combo.
    SceneObject* enemy(const Vec3& at) {
        SceneObject* o = createObject("Wolf");
        o->setTag("Enemy");
        o->transform().setPosition(at);
        return o;
    }
    // Registers itself as the events receiver when built. As a member of the derived class it is
    // destroyed, and unregistered, before the engine in the base class.
    FakeQuest quest;
    SceneObject* master = nullptr;
};

TEST_F(CompanionTest, ThreeStrikeComboAndTheNextDecision) {
    enemy({0, 0, 2});
    AIfriendC* f = companion({0, 0, 0});
    f->attackAnimation = {"a1", "a2", "a3"};
    frames(1);
    f->followState = AIfriendC::AIStatef::Moving;
    frames(1);
    ASSERT_EQ(f->followState, AIfriendC::AIStatef::Pausing);
    ASSERT_TRUE(f->freeze);
    const float combo0 = Time::time() - 1.0f / 60.0f;  // the combo began in the last frame
    // The fourth carrier is the first strike of the next combo: the decision came at 4.9 s.
    ASSERT_GE(secondsUntil(7.0f, [&] { return ProbeCarrier::spawnedAt.size() == 4; }), 0.0f);
    // Three strikes 1.3 s apart, the first after a 0.5 s wind-up. The next combo begins at 4.9 s
    // and winds up again, so its first strike falls at 5.4 s. The tolerance of 0.04 s is a little
    // over two frames.
    const float expected[4] = {0.5f, 1.8f, 3.1f, 4.9f + 0.5f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ProbeCarrier::spawnedAt[std::size_t(i)] - combo0, expected[i], 0.04f) << i;
    EXPECT_EQ(ProbeCarrier::lastTag, "Player");
}

// The two distances enclose the detection limit: 90 is inside, 110 outside.
TEST_F(CompanionTest, IdleCompanionGoesForEnemiesWithinDetectRange) {
    struct Case {
        float enemyAt;
        bool goes;
    };
    for (const Case& c : std::vector<Case>{{90, true}, {110, false}}) {
        SceneObject* wolf = enemy({0, 0, c.enemyAt});
        AIfriendC* f = companion({0, 0, 0});
        frames(1);
        f->followState = AIfriendC::AIStatef::Idle;
        frames(1);
        EXPECT_EQ(f->followState == AIfriendC::AIStatef::Moving, c.goes) << c.enemyAt;
        // The wolf must go too, or the one at 90 would still draw the companion in the case of
        // 110.
        destroy(wolf);
        destroy(&f->object());
        frames(1);
    }
}

// With no enemy in the scene the companion closes in on the dog from 10 away and pauses there.
// Three seconds is far longer than the 0.5 s wind-up, so a strike would have shown.
TEST_F(CompanionTest, TheMateIsApproachedButNeverStruck) {
    AIfriendC* f = companion({0, 0, 10});
    f->approachDistance = 3;
    frames(1);
    f->followState = AIfriendC::AIStatef::Moving;
    ASSERT_GE(secondsUntil(5.0f, [&] { return f->followState == AIfriendC::AIStatef::Pausing; }), 0.0f);
    seconds(3.0f);
    EXPECT_TRUE(ProbeCarrier::spawnedAt.empty());
    EXPECT_EQ(f->followTarget.get(), quest.theDog);
}

TEST_F(CompanionTest, FlinchDuringTheWindUpEndsTheComboWithoutAStrike) {
    enemy({0, 0, 2});
    AIfriendC* f = companion({0, 0, 0});
    f->attackAnimation = {"a1", "a2"};
    frames(1);
    f->followState = AIfriendC::AIStatef::Moving;
    frames(1);
    ASSERT_TRUE(f->freeze);
    seconds(0.2f);
    f->Flinch(Vec3(0));
    EXPECT_EQ(f->followState, AIfriendC::AIStatef::Moving);
    // 0.2 s before the flinch and 0.5 s after it make 0.7 s, past the 0.5 s at which the
    // undisturbed combo would have struck.
    seconds(0.5f);
    EXPECT_TRUE(ProbeCarrier::spawnedAt.empty());
}

TEST_F(CompanionTest, NewPetKillsTheOldOneAndStandsAboveTheCarrier) {
    auto petTpl = std::make_shared<ObjectTemplate>();
    petTpl->name = "pet";
    petTpl->root = Json::parse(R"({"name": "Pet", "components": [{"type": "StatusC", "maxHealth": 30, "health": 30},
                                    {"type": "AIfriendC"}]})");
    e.service<AssetCache>().put<ObjectTemplate>("pet", petTpl);
    std::string why;
    auto tpl = e.service<AssetCache>().get<ObjectTemplate>("pet", why);
    // The turn of 90 degrees is there to be recognised: the pet must face as the dog does.
    quest.theDog->transform().setEulerAngles({0, 90, 0});
    Ref<SceneObject> firstPet;
    for (int i = 0; i < 2; ++i) {
        SceneObject* shot = createObject("Summon");
        shot->transform().setPosition({4, 1, 0});
        // The shooter is set directly rather than through setCarrier; carrierShooter hands it out
        // either way.
        shot->add<ProbeCarrier>()->from = quest.theDog;
        shot->add<SpawnPetC>()->petPrefab = tpl;
        frames(2);
        ASSERT_TRUE(howl->pet);
        SceneObject* pet = howl->pet.get();
        // The carrier is at height 1, so the pet stands 0.3 above it.
        EXPECT_NEAR(pet->transform().position().y, 1.3f, 1e-4f);
        EXPECT_NEAR(pet->transform().eulerAngles().y, 90.0f, 0.01f);
        EXPECT_EQ(pet->get<AIfriendC>()->master.get(), quest.theDog);
        EXPECT_EQ(quest.pet, pet);
        if (i == 0) firstPet = pet;
    }
    // The old pet is dead by now but its object still exists, so its status can be read through
    // the Ref.
    EXPECT_TRUE(firstPet->get<StatusC>()->dead);
    EXPECT_NE(howl->pet.get(), firstPet.get());
}

// The distance is drawn at random for each follower, hence forty of them, each given one frame to
// draw it.
TEST_F(CompanionTest, HerdFollowerKeepingDistanceLiesBetweenOneAndFive) {
    for (int i = 0; i < 40; ++i) {
        SceneObject* o = createObject("Lamb");
        auto* f = o->add<FollowPlayer>();
        f->master = master;
        f->isHerdable = true;
        frames(1);
        EXPECT_GE(f->masterDistance, 1.0f);
        EXPECT_LE(f->masterDistance, 5.0f);
        destroy(o);
    }
}

}  // namespace
