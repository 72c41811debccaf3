// Carriers meeting their targets through the physics service's trigger events: a flying fire
// ball hits the wolf in its path once and ends there, a hazard hurts the dog that walks in, a
// burning torch sets hay on fire and makes it solid, a carrier that lands on two wolves at once
// hits only the first.
#include <gtest/gtest.h>

#include "combat/bullet_shot_c.h"
#include "combat/bullet_status_c.h"
#include "combat/burn_objects.h"
#include "combat/damage_area_c.h"
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "player/status_c.h"

using namespace pw;

namespace {

class CarrierContactTest : public ::testing::Test {
protected:
    void SetUp() override { Random::seed(3); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    // A body that moves by code, so that it meets triggers.
    static void kinematicBody(SceneObject* o, float radius, bool trigger) {
        auto* rb = o->add<Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        auto* c = o->add<SphereCollider>();
        c->radius = radius;
        c->isTrigger = trigger;
    }
    Engine e;
};

TEST_F(CarrierContactTest, FlyingCarrierHitsTheEnemyInItsPathOnce) {
    SceneObject* wolf = createObject("Wolf");
    wolf->setTag("Enemy");
    wolf->transform().setPosition({0, 0, 3});
    wolf->add<CharacterController>();
    auto* ws = wolf->add<StatusC>();
    ws->maxHealth = ws->health = 100;

    // A carrier is a plain trigger moved by code; the character's controller moves by physics.
    SceneObject* ball = createObject("FireBall");
    ball->add<SphereCollider>()->isTrigger = true;
    auto* b = ball->add<BulletStatusC>();
    b->shooterTag = "Player";
    b->totalDamage = 30;
    auto* shot = ball->add<BulletShotC>();
    shot->Speed = 12;
    shot->duration = 2;
    Ref<SceneObject> self = ball;
    frames(30);
    EXPECT_EQ(ws->health, 70) << "one hit";
    EXPECT_FALSE(self) << "the flight ends at the enemy";
}

// Hears the trigger enters of its object, in the order the physics service delivers them.
struct EnterProbe : Component {
    std::vector<std::string>* log = nullptr;
    void onTriggerEnter(Collider&) override {
        if (log) log->push_back(object().name());
    }
    static void describe(Describe<EnterProbe>&) {}
};
PW_COMPONENT(EnterProbe)

// A carrier that does not penetrate, landing on two wolves in one physics step, hits the wolf
// whose contact is delivered first and no other, and is gone at the end of the frame. Whether the
// carrier or the wolves exist first changes the order of the colliders' handles, so of the
// contacts; a penetrating one hits both.
TEST_F(CarrierContactTest, ACarrierOnTwoEnemiesAtOnceHitsOnlyTheFirstContact) {
    struct Case {
        const char* name;
        bool carrierFirst, penetrate;
    };
    const Case cases[] = {
        {"carrier made before the wolves", true, false},
        {"carrier made after the wolves", false, false},
        {"penetrating carrier", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> enters;
        auto makeBall = [&] {
            SceneObject* ball = createObject("Ball");
            ball->add<SphereCollider>()->radius = 1.5f;
            ball->get<SphereCollider>()->isTrigger = true;
            auto* b = ball->add<BulletStatusC>();
            b->shooterTag = "Player";
            b->totalDamage = 30;
            b->penetrate = c.penetrate;
            return ball;
        };
        Ref<SceneObject> ball;
        if (c.carrierFirst) ball = makeBall();
        std::vector<StatusC*> wolves;
        for (float x : {-0.5f, 0.5f}) {
            SceneObject* w = createObject(x < 0 ? "WolfA" : "WolfB");
            w->setTag("Enemy");
            w->transform().setPosition({x, 0, 0});
            kinematicBody(w, 0.4f, false);
            w->add<EnterProbe>()->log = &enters;
            auto* s = w->add<StatusC>();
            s->maxHealth = s->health = 100;
            wolves.push_back(s);
        }
        if (!c.carrierFirst) ball = makeBall();
        frames(5);

        ASSERT_EQ(enters.size(), 2u) << "both wolves touch the carrier in the same step";
        for (StatusC* w : wolves) {
            const bool first = w->object().name() == enters.front();
            EXPECT_EQ(w->health, first || c.penetrate ? 70 : 100) << w->object().name();
        }
        EXPECT_EQ(bool(ball), c.penetrate) << "a carrier that does not penetrate ends at its hit";

        for (StatusC* w : wolves) destroy(&w->object());
        if (ball) destroy(ball.get());
        frames(1);
    }
}

TEST_F(CarrierContactTest, HazardHurtsTheDogThatWalksIn) {
    SceneObject* lava = createObject("Lava");
    lava->transform().setPosition({0, 0, 2});
    auto* box = lava->add<BoxCollider>();
    box->isTrigger = true;
    lava->add<DamageAreaC>()->damage = 15;

    SceneObject* dog = createObject("Dog");
    dog->setTag("Player");
    kinematicBody(dog, 0.4f, false);
    auto* s = dog->add<StatusC>();
    s->maxHealth = s->health = 100;
    frames(3);
    EXPECT_EQ(s->health, 100);
    dog->transform().setPosition({0, 0, 2});
    frames(5);
    EXPECT_EQ(s->health, 85) << "once on entering";
}

TEST_F(CarrierContactTest, BurningMakesTheHaySolid) {
    SceneObject* torch = createObject("Torch");
    kinematicBody(torch, 0.5f, true);
    torch->add<burnObjects>();
    SceneObject* hay = createObject("Hay");
    hay->setTag("CanBurn");
    hay->transform().setPosition({5, 0, 0});
    auto* hayBox = hay->add<BoxCollider>();
    hayBox->isTrigger = true;
    frames(3);
    EXPECT_TRUE(hayBox->isTrigger);
    torch->transform().setPosition({5, 0, 0});
    frames(5);
    EXPECT_FALSE(hayBox->isTrigger);
}

TEST_F(CarrierContactTest, FireBallTemplateHitsTheWolfTemplate) {
    const char* dir = std::getenv("PAWPRINT_CONTENT");
    ASSERT_NE(dir, nullptr);
    e.setContentDir(dir);
    std::string err;
    auto wolfTpl = loadAsset<ObjectTemplate>("enemy_wolf", err);
    auto ballTpl = loadAsset<ObjectTemplate>("fire_ball", err);
    ASSERT_TRUE(wolfTpl && ballTpl) << err;
    SceneObject* dog = createObject("Dog");
    dog->setTag("Player");
    SceneObject* wolf = instantiate(wolfTpl, {0, 0, 4}, Quat(1, 0, 0, 0));
    frames(1);
    auto* ws = wolf->get<StatusC>();
    ws->maxHealth = ws->health = 1000;
    SceneObject* ball = instantiate(ballTpl, {0, 0.6f, 0}, Quat(1, 0, 0, 0));
    ball->get<BulletStatusC>()->Setting(0, 10, "Player", dog);
    frames(30);
    EXPECT_LT(ws->health, 1000) << "the ball met the wolf's controller";
    EXPECT_GT(ws->health, 900);
}

}  // namespace
