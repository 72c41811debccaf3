// Damage carriers: the total fixed once by Setting, a hit by side, popups, drain, flinch,
// penetration, the small motion and lifetime companions, hazards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "combat/arrow.h"
#include "combat/bullet.h"
#include "combat/bullet_child_get_damage_c.h"
#include "combat/bullet_set_parent_c.h"
#include "combat/bullet_shot_c.h"
#include "combat/bullet_status_c.h"
#include "combat/burn_objects.h"
#include "combat/damage_area_c.h"
#include "creatures/ai_friend_c.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "player/damage_popup_c.h"
#include "player/show_enemy_health_c.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"

using namespace pw;

namespace {

// Receives the "Flinch" message with the hit direction.
struct FlinchProbe : Component {
    int flinches = 0;
    Vec3 lastDir{0};
    void Flinch(Vec3 dir) {
        ++flinches;
        lastDir = dir;
    }
    // The flinch arrives as a message by name, so the method has to be registered under exactly
    // that name; without it a hit would leave the counter at 0.
    static void describe(Describe<FlinchProbe>& d) { d.op("Flinch", &FlinchProbe::Flinch); }
};
PW_COMPONENT(FlinchProbe)

class CarrierTest : public ::testing::Test {
protected:
    // Both templates are put straight into the asset cache under the names that tpl() asks for.
    // Each is made to be found again after a spawn: the popup by its DamagePopupC, the spark by
    // its Effect tag. The fixed seed makes the random damage repeat from run to run.
    void SetUp() override {
        QuestManager::ins = nullptr;
        Random::seed(99);
        auto popup = std::make_shared<ObjectTemplate>();
        popup->name = "Popup";
        popup->root = Json::parse(R"({"name": "Popup", "components": [{"type": "DamagePopupC"}]})");
        e.service<AssetCache>().put<ObjectTemplate>("Popup", popup);
        auto spark = std::make_shared<ObjectTemplate>();
        spark->name = "Spark";
        spark->root = Json::parse(R"({"name": "Spark", "tag": "Effect"})");
        e.service<AssetCache>().put<ObjectTemplate>("Spark", spark);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    Asset<ObjectTemplate> tpl(const std::string& name) {
        std::string err;
        return loadAsset<ObjectTemplate>(name, err);
    }
    StatusC* character(const std::string& name, const std::string& tag, int health, Vec3 at = Vec3(0)) {
        SceneObject* o = createObject(name);
        o->setTag(tag);
        o->transform().setPosition(at);
        auto* s = o->add<StatusC>();
        s->maxHealth = health;
        s->health = health;
        return s;
    }
    // A carrier of a fixed total, as if Setting had run.
    BulletStatusC* carrier(const std::string& side, SceneObject* shooter, int total) {
        SceneObject* o = createObject("Carrier");
        auto* b = o->add<BulletStatusC>();
        b->shooterTag = side;
        b->shooter = shooter;
        b->totalDamage = total;
        b->Popup = tpl("Popup");
        return b;
    }
    // The order of the result is whatever the engine gives, so tests with more than one popup
    // search the list or count it instead of comparing it whole.
    std::vector<std::string> popupTexts() {
        std::vector<std::string> out;
        for (DamagePopupC* p : e.findObjectsOfType<DamagePopupC>()) out.push_back(p->damage);
        return out;
    }
    // The arrow test points this static at a manager that lives in the fixture's engine. The
    // engine goes after TearDown, so the pointer is cleared here and cannot reach the next test.
    void TearDown() override { QuestManager::ins = nullptr; }
    Engine e;
};

// Setting is called before any frame has run, so the clamp that start-up applies to variance has
// not happened yet. That is why the row with variance 0 gets a spread of exactly 100 and not the
// spread of variance 1.
TEST_F(CarrierTest, SettingFixesTheTotalOnce) {
    struct Row {
        int attackType, str, mag, variance;
        int lo, hi;  // closed range of the total
    };
    // For a variance above 0 the spread runs from 100 - variance to 99 + variance, and the result
    // is cut to a whole number. First row: 15 x 85 / 100 = 12.75 gives 12, and 24 x 114 / 100 =
    // 27.36 gives 27. Last row: 19 x 199 / 100 = 37.81 gives 37. The 99 in the unused attack would
    // push a mixed-up total out of range.
    const Row rows[] = {
        {0, 5, 99, 15, 12, 27},   // (5 + 10..19) x 85..114 / 100
        {1, 99, 5, 15, 12, 27},   // magic uses the magic attack
        {0, 5, 0, 0, 15, 24},     // variance 0: spread exactly 100
        {0, 0, 0, 100, 0, 37},    // spread 0..199
    };
    for (const Row& r : rows) {
        for (int i = 0; i < 200; ++i) {
            auto* b = createObject("C")->add<BulletStatusC>();
            b->AttackType = r.attackType;
            b->variance = r.variance;
            SceneObject* owner = createObject("Owner");
            b->Setting(r.str, r.mag, "Enemy", owner);
            EXPECT_GE(b->totalDamage, r.lo);
            EXPECT_LE(b->totalDamage, r.hi);
            EXPECT_EQ(b->playerAttack, r.attackType == 0 ? r.str : r.mag);
            EXPECT_EQ(b->shooterTag, "Enemy");
            EXPECT_EQ(b->shooter.get(), owner);
            destroy(&b->object());
            destroy(owner);
        }
        frames(1);
    }
}

// The clamp keeps variance within 1 to 100 and runs in the first frame, after the fields are set.
// The total is already written by then and must stay 33, since start-up may not work the damage
// out again.
TEST_F(CarrierTest, VarianceIsClampedAtStartUpWithoutChangingTheTotal) {
    struct Row {
        int in, out;
    };
    for (Row r : {Row{0, 1}, Row{1, 1}, Row{2, 2}, Row{99, 99}, Row{100, 100}, Row{250, 100}}) {
        auto* b = createObject("C")->add<BulletStatusC>();
        b->variance = r.in;
        b->totalDamage = 33;
        frames(1);
        EXPECT_EQ(b->variance, r.out) << r.in;
        EXPECT_EQ(b->totalDamage, 33);
    }
}

// The wolf's defence of 4 comes off the carrier's 20, so the popup shows 16 and the health falls
// from 100 to 84. The same contact also feeds the shooter's enemy health display, spawns the
// effect, sends the flinch and uses up the carrier.
TEST_F(CarrierTest, PlayerCarrierHitsAnEnemyAndRemovesItself) {
    SceneObject* dog = createObject("Dog");
    dog->setTag("Player");
    auto* show = dog->add<ShowEnemyHealthC>();
    StatusC* wolf = character("Wolf", "Enemy", 100, {0, 0, 2});
    wolf->def = 4;
    auto* probe = wolf->object().add<FlinchProbe>();
    BulletStatusC* b = carrier("Player", dog, 20);
    b->flinch = true;
    b->hitEffect = tpl("Spark");
    // The Ref turns false once its object is gone, which a raw pointer could not tell. Removal is
    // looked for after another frame has run, not straight after the contact.
    Ref<SceneObject> self = &b->object();
    frames(1);
    b->touch(wolf->object());
    EXPECT_EQ(wolf->health, 84);
    EXPECT_EQ(b->popDamage, "16");
    EXPECT_EQ(popupTexts(), std::vector<std::string>{"16"});
    EXPECT_TRUE(show->show);
    EXPECT_EQ(show->target.get(), &wolf->object());
    EXPECT_EQ(show->enemyName, "Wolf");
    EXPECT_EQ(show->maxHp, 100);
    EXPECT_NE(e.findWithTag("Effect"), nullptr);
    EXPECT_EQ(probe->flinches, 1);
    // Shooter and carrier stand at the origin and the wolf at z = 2, so the push points away from
    // the shooter and has length 1, not 2.
    EXPECT_FLOAT_EQ(probe->lastDir.z, 1.0f);
    frames(1);
    EXPECT_FALSE(self) << "a carrier that does not penetrate is removed";
}

// Sides are decided by tags: a Player carrier passes over Ally, Animals and Player, an Enemy one
// passes over Enemy and Animals, and the Neutral one hits neither side. An ignored contact must
// not use up the carrier, or it would vanish before reaching its real target.
TEST_F(CarrierTest, ContactsOfTheWrongSideAreIgnored) {
    SceneObject* dog = createObject("Dog");
    dog->setTag("Player");
    StatusC* ally = character("Buddy", "Ally", 100);
    StatusC* sheep = character("Sheep", "Animals", 100);
    StatusC* wolf = character("Wolf", "Enemy", 100);
    StatusC* dogStatus = dog->add<StatusC>();
    dogStatus->maxHealth = dogStatus->health = 100;
    BulletStatusC* mine = carrier("Player", dog, 20);
    BulletStatusC* theirs = carrier("Enemy", &wolf->object(), 20);
    BulletStatusC* nobody = carrier("Neutral", dog, 20);
    Ref<SceneObject> a = &mine->object(), b = &theirs->object(), c = &nobody->object();
    frames(1);
    mine->touch(ally->object());
    mine->touch(sheep->object());
    mine->touch(*dog);
    theirs->touch(wolf->object());
    theirs->touch(sheep->object());
    nobody->touch(wolf->object());
    nobody->touch(*dog);
    frames(1);
    EXPECT_TRUE(a && b && c) << "ignored contacts leave the carriers";
    EXPECT_EQ(ally->health, 100);
    EXPECT_EQ(sheep->health, 100);
    EXPECT_EQ(wolf->health, 100);
    EXPECT_EQ(dogStatus->health, 100);
    EXPECT_TRUE(popupTexts().empty());
}

// The tags are right here, but the targets have no StatusC to take the damage. Such a contact
// counts as ignored: no popup, and the carrier stays.
TEST_F(CarrierTest, TargetWithoutStatusDropsTheHit) {
    SceneObject* dog = createObject("Dog");
    SceneObject* rock = createObject("Rock");
    rock->setTag("Enemy");
    SceneObject* ghost = createObject("Ghost");
    ghost->setTag("Player");
    BulletStatusC* mine = carrier("Player", dog, 20);
    BulletStatusC* theirs = carrier("Enemy", rock, 20);
    Ref<SceneObject> a = &mine->object(), b = &theirs->object();
    frames(1);
    mine->touch(*rock);
    theirs->touch(*ghost);
    frames(1);
    EXPECT_TRUE(a && b);
    EXPECT_TRUE(popupTexts().empty());
}

TEST_F(CarrierTest, ElementOutsideTheTargetsTableDropsTheHit) {
    SceneObject* dog = createObject("Dog");
    StatusC* wolf = character("Wolf", "Enemy", 100);
    BulletStatusC* b = carrier("Player", dog, 20);
    // The element picks an entry in the target's table, and 9 lies beyond its end. The whole hit
    // is dropped then: no damage, no popup, and the carrier stays although it does not penetrate.
    b->element = 9;
    Ref<SceneObject> self = &b->object();
    frames(1);
    b->touch(wolf->object());
    frames(1);
    EXPECT_EQ(wolf->health, 100);
    EXPECT_TRUE(popupTexts().empty());
    EXPECT_TRUE(self);
}

TEST_F(CarrierTest, PenetratingSwingHitsEveryEnemy) {
    SceneObject* dog = createObject("Dog");
    StatusC* a = character("WolfA", "Enemy", 100);
    StatusC* b = character("WolfB", "Enemy", 100);
    BulletStatusC* c = carrier("Player", dog, 30);
    c->penetrate = true;
    Ref<SceneObject> self = &c->object();
    frames(1);
    c->touch(a->object());
    c->touch(b->object());
    frames(1);
    EXPECT_EQ(a->health, 70);
    EXPECT_EQ(b->health, 70);
    EXPECT_TRUE(self);
}

TEST_F(CarrierTest, DrainHealsTheShooterByPercentOfDamageDealt) {
    struct Row {
        int dealt;     // the target has no defence
        int drainHp;
        int healed;
    };
    // Healing is damage times drainHp over 100. 10 x 30 / 100 gives 3 and 200 x 50 / 100 gives
    // 100, while 0.6 and 0.99 both heal 1, so a small drain is not cut down to nothing.
    const Row rows[] = {{2, 30, 1}, {10, 30, 3}, {99, 1, 1}, {200, 50, 100}};
    for (const Row& r : rows) {
        StatusC* dog = character("Dog", "Player", 500);
        StatusC* wolf = character("Wolf", "Enemy", 1000);
        frames(1);
        dog->health = 100;
        BulletStatusC* b = carrier("Player", &dog->object(), r.dealt);
        b->drainHp = r.drainHp;
        b->touch(wolf->object());
        EXPECT_EQ(dog->health, 100 + r.healed) << r.dealt << " x " << r.drainHp;
        auto texts = popupTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::to_string(r.healed)), texts.end());
        for (auto* o : {&dog->object(), &wolf->object()}) destroy(o);
        // Old popups must go before the next row: the first and third rows both look for a popup
        // of 1, and a leftover would satisfy the search.
        for (DamagePopupC* p : e.findObjectsOfType<DamagePopupC>()) destroy(&p->object());
        frames(1);
    }
}

// A guarded hit deals nothing, so there is nothing to drain from and the dog stays at 50 of 100.
// It still counts as a hit, unlike an ignored contact, and uses up the carrier.
TEST_F(CarrierTest, GuardedHitShowsGuardWithoutDrain) {
    StatusC* dog = character("Dog", "Player", 100);
    StatusC* wolf = character("Wolf", "Enemy", 100);
    wolf->hiddenStatus.autoGuard = 99;
    frames(1);
    dog->health = 50;
    BulletStatusC* b = carrier("Player", &dog->object(), 40);
    b->drainHp = 50;
    Ref<SceneObject> self = &b->object();
    b->touch(wolf->object());
    EXPECT_EQ(popupTexts(), std::vector<std::string>{"Guard"});
    EXPECT_EQ(dog->health, 50);
    EXPECT_EQ(wolf->health, 100);
    frames(1);
    EXPECT_FALSE(self);
}

TEST_F(CarrierTest, EnemyCarrierHitsThePlayerAndAllies) {
    StatusC* wolf = character("Wolf", "Enemy", 100);
    StatusC* dog = character("Dog", "Player", 100, {0, 0, -1});
    StatusC* buddy = character("Buddy", "Ally", 100);
    StatusC* idle = character("Idle", "Ally", 100);
    auto* dogProbe = dog->object().add<FlinchProbe>();
    auto* buddyProbe = buddy->object().add<FlinchProbe>();
    auto* idleProbe = idle->object().add<FlinchProbe>();
    buddy->object().add<AIfriendC>();
    idle->object().add<AIfriendC>()->setEnabled(false);
    frames(1);
    for (StatusC* t : {dog, buddy, idle}) {
        // Each target gets its own carrier, because one that does not penetrate is spent on its
        // first hit.
        BulletStatusC* b = carrier("Enemy", &wolf->object(), 15);
        b->flinch = true;
        b->touch(t->object());
    }
    EXPECT_EQ(dog->health, 85);
    EXPECT_EQ(buddy->health, 85);
    EXPECT_EQ(idle->health, 85);
    EXPECT_EQ(dogProbe->flinches, 1);
    EXPECT_FLOAT_EQ(dogProbe->lastDir.z, -1.0f);
    EXPECT_EQ(buddyProbe->flinches, 1);
    EXPECT_EQ(idleProbe->flinches, 0) << "an ally whose companion AI is off does not flinch";
    EXPECT_EQ(popupTexts().size(), 3u);
}

TEST_F(CarrierTest, ChildCarrierInheritsItsMastersDamage) {
    BulletStatusC* master = carrier("Enemy", nullptr, 42);
    SceneObject* child = createObject("Child", &master->object());
    auto* own = child->add<BulletStatusC>();
    // The master is linked before the first frame, in which the child takes the total and the side
    // over into the BulletStatusC on its own object.
    child->add<BulletChildGetDamageC>()->master = &master->object();
    frames(1);
    EXPECT_EQ(own->totalDamage, 42);
    EXPECT_EQ(own->shooterTag, "Enemy");
}

TEST_F(CarrierTest, StraightFlightMovesAndEndsAtAnEnemy) {
    SceneObject* o = createObject("Shot");
    o->transform().setEulerAngles({0, 90, 0});  // +Z turns to +X
    auto* b = o->add<BulletStatusC>();
    b->hitEffect = tpl("Spark");
    auto* body = o->add<Rigidbody>();
    body->useGravity = false;
    auto* shot = o->add<BulletShotC>();
    shot->Speed = 6;
    shot->duration = 0.5f;
    Ref<SceneObject> self = o;
    frames(1);  // start-up
    float x0 = o->transform().position().x;
    frames(10);
    // Ten frames at speed 6 cover 6 x 10 / 60 = 1 unit along X. x0 is read after the first frame
    // so that start-up does not count.
    EXPECT_NEAR(o->transform().position().x - x0, 6.0f * 10 / 60, 1e-3);
    EXPECT_NEAR(o->transform().position().z, 0.0f, 1e-4);
    EXPECT_TRUE(shot->hitEffect);
    EXPECT_TRUE(body->isKinematic) << "the flight is moved by code";
    frames(30);
    EXPECT_FALSE(self) << "removed after its duration";

    SceneObject* o2 = createObject("Shot2");
    // With 10 s to live, this shot cannot run out during the few frames below, so its end can be
    // put down to the contact with the wolf.
    o2->add<BulletShotC>()->duration = 10;
    SceneObject* wolf = createObject("Wolf");
    wolf->setTag("Enemy");
    SceneObject* sheep = createObject("Sheep");
    sheep->setTag("Animals");
    Ref<SceneObject> second = o2;
    frames(1);
    o2->get<BulletShotC>()->touch(*sheep);
    frames(1);
    EXPECT_TRUE(second);
    o2->get<BulletShotC>()->touch(*wolf);
    frames(1);
    EXPECT_FALSE(second);
}

TEST_F(CarrierTest, SwingFollowsItsShooterAndStopsAtWalls) {
    SceneObject* dog = createObject("Dog");
    dog->transform().setPosition({0, 0, 5});
    for (bool penetrate : {false, true}) {
        SceneObject* o = createObject("Swing");
        o->transform().setPosition({1, 2, 0});
        auto* b = o->add<BulletStatusC>();
        b->shooter = dog;
        auto* swing = o->add<BulletSetParentC>();
        swing->penetrate = penetrate;
        swing->setRotation = true;
        swing->rotationSetTo = {0, 90, 0};
        swing->duration = 10;
        Ref<SceneObject> self = o;
        frames(1);
        EXPECT_EQ(o->parent(), dog);
        Vec3 p = o->transform().position();
        // The swing's starting position acts as its offset from the dog: (1, 2, 0) added to (0, 0,
        // 5) gives (1, 2, 5).
        EXPECT_FLOAT_EQ(p.x, 1);
        EXPECT_FLOAT_EQ(p.y, 2);
        EXPECT_FLOAT_EQ(p.z, 5);
        SceneObject* wall = createObject("Wall");
        wall->setTag("Wall");
        swing->touch(*wall);
        frames(1);
        EXPECT_EQ(bool(self), penetrate);
        if (self) destroy(o);
        frames(1);
    }
}

TEST_F(CarrierTest, TestProjectileTakesOutACube) {
    SceneObject* o = createObject("Bullet");
    o->add<Bullet>();
    SceneObject* cube = createObject("Cube");
    SceneObject* sphere = createObject("Sphere");
    Ref<SceneObject> self = o, c = cube, s = sphere;
    frames(3);
    // Three frames take it to 0.3, a step of 0.1 per frame along Z. The two targets below differ
    // only in name, so the name is what lets the cube be hit and the sphere be ignored.
    EXPECT_NEAR(o->transform().position().z, 0.3f, 1e-4);
    o->get<Bullet>()->touch(*sphere);
    frames(1);
    EXPECT_TRUE(self && s);
    o->get<Bullet>()->touch(*cube);
    frames(1);
    EXPECT_FALSE(self);
    EXPECT_FALSE(c);
}

TEST_F(CarrierTest, DamageAreaHurtsOnlyThePlayer) {
    auto* area = createObject("Lava")->add<DamageAreaC>();
    StatusC* dog = character("Dog", "Player", 100);
    StatusC* wolf = character("Wolf", "Enemy", 100);
    SceneObject* rock = createObject("Rock");
    rock->setTag("Player");  // no status: nothing happens
    frames(1);
    area->touch(dog->object());
    area->touch(wolf->object());
    area->touch(*rock);
    EXPECT_EQ(dog->health, 50);
    EXPECT_EQ(wolf->health, 100);
}

TEST_F(CarrierTest, BurningSetsFireOnBurnableThings) {
    auto* burn = createObject("Torch")->add<burnObjects>();
    burn->firePrefab = tpl("Spark");
    SceneObject* hay = createObject("Hay");
    hay->setTag("CanBurn");
    // A place away from the origin, so that the fire's position shows it was spawned at the hay
    // and not at the torch.
    hay->transform().setPosition({4, 0, 1});
    auto* hayBox = hay->add<BoxCollider>();
    hayBox->isTrigger = true;
    SceneObject* stone = createObject("Stone");
    frames(1);
    burn->touch(*stone);
    EXPECT_EQ(e.findWithTag("Effect"), nullptr);
    burn->touch(*hay);
    SceneObject* fire = e.findWithTag("Effect");
    ASSERT_NE(fire, nullptr);
    EXPECT_FLOAT_EQ(fire->transform().position().x, 4);
    EXPECT_FALSE(hayBox->isTrigger) << "a burning thing turns solid";
}

TEST_F(CarrierTest, ArrowFindsTheQuestManager) {
    auto* q = createObject("QM")->add<QuestManager>();
    QuestManager::ins = q;
    auto* arrow = createObject("Arrow")->add<Arrow>();
    // A value other than 0 lets the check below see that start-up resets the counter.
    arrow->counter = 5;
    frames(1);
    EXPECT_EQ(arrow->Quests.get(), q);
    EXPECT_EQ(arrow->counter, 0);
}

}  // namespace
