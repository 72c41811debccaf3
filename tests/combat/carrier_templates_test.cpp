// The content's enemies and carriers work together: a bite lowers a wolf's health by the
// formula, fire does double to a wolf and half to a jaguar, a killed wolf leaves its corpse and a
// killed jaguar counts for a "BigCat" fight quest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "combat/bullet_status_c.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/random.h"
#include "player/health_bar1.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"

using namespace pw;

namespace {

class CarrierTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("PAWPRINT_CONTENT");
        ASSERT_NE(dir, nullptr) << "the tests run with PAWPRINT_CONTENT set";
        e.setContentDir(dir);
        QuestManager::ins = nullptr;
        Random::seed(11);
    }
    SceneObject* spawn(const std::string& name, Vec3 at = Vec3(0)) {
        std::string err;
        auto tpl = loadAsset<ObjectTemplate>(name, err);
        EXPECT_TRUE(tpl) << err;
        return tpl ? instantiate(tpl, at, Quat(1, 0, 0, 0)) : nullptr;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    void TearDown() override { QuestManager::ins = nullptr; }
    Engine e;
};

TEST_F(CarrierTemplatesTest, BiteAndFireAgainstWolfAndJaguar) {
    SceneObject* dog = createObject("Dog");
    dog->setTag("Player");
    SceneObject* wolf = spawn("enemy_wolf", {0, 0, 2});
    SceneObject* jaguar = spawn("enemy_jaguar", {3, 0, 2});
    ASSERT_TRUE(wolf && jaguar);
    frames(1);
    auto* ws = wolf->get<StatusC>();
    auto* js = jaguar->get<StatusC>();
    ASSERT_TRUE(ws && js);
    // The creature bar gave each a level and raised its health to match.
    int lvl = wolf->getInChildren<HealthBar1>()->level;
    EXPECT_GE(lvl, 1);
    EXPECT_LE(lvl, 2);
    EXPECT_EQ(ws->maxHealth, 40 + 10 * lvl);
    EXPECT_EQ(ws->health, ws->maxHealth);
    js->hiddenStatus.autoGuard = 0;  // take the guard out of this comparison
    ws->maxHealth = ws->health = 500;  // no kill spoils the differences below
    js->maxHealth = js->health = 500;

    SceneObject* bite = spawn("dog_bite");
    auto* b = bite->get<BulletStatusC>();
    b->Setting(8, 0, "Player", dog);
    int before = ws->health;
    b->touch(*wolf);
    EXPECT_EQ(ws->health, before - std::max(b->totalDamage - 2, 1));

    SceneObject* ball = spawn("fire_ball");
    auto* f = ball->get<BulletStatusC>();
    f->Setting(0, 12, "Player", dog);
    int wolfBefore = ws->health, jaguarBefore = js->health;
    f->touch(*wolf);
    f->touch(*jaguar);  // the fire ball passes through
    EXPECT_EQ(wolfBefore - ws->health, std::max((f->totalDamage - 1) * 200 / 100, 1));
    EXPECT_EQ(jaguarBefore - js->health, std::max((f->totalDamage - 3) * 50 / 100, 1));
}

TEST_F(CarrierTemplatesTest, KilledWolfLeavesItsCorpseAndJaguarCountsAsBigCat) {
    SceneObject* qm = createObject("QuestManager");
    auto* q = qm->add<QuestManager>();
    QuestManager::ins = q;
    QuestReqs fight;
    fight.QuestType = LevelType::Fight;
    fight.TargetName = "BigCat";
    fight.Targets = 5;
    q->Quest = {fight};
    q->currentQuest = 0;
    SceneObject* dog = createObject("Dog");
    dog->setTag("Player");
    SceneObject* wolf = spawn("enemy_wolf", {1, 0, 1});
    SceneObject* jaguar = spawn("enemy_jaguar", {5, 0, 1});
    Ref<SceneObject> wolfRef = wolf;
    frames(1);
    wolf->get<StatusC>()->hiddenStatus.autoGuard = 0;
    jaguar->get<StatusC>()->hiddenStatus.autoGuard = 0;
    for (SceneObject* t : {wolf, jaguar}) {
        SceneObject* bite = spawn("wolf_bite");  // any carrier of the player's side will do
        auto* b = bite->get<BulletStatusC>();
        b->Setting(1000, 0, "Player", dog);
        b->touch(*t);
    }
    EXPECT_EQ(q->TargetsAchieved, 1) << "the jaguar counts for BigCat, the wolf does not";
    frames(1);
    EXPECT_FALSE(wolfRef) << "the corpse replaces the wolf";
    EXPECT_NE(e.findWithTag("DeathBody"), nullptr);
    EXPECT_EQ(jaguar->tag(), "Untagged");
}

}  // namespace
