// Every quest of the city world can be won with what its content provides: each is started from
// its briefing, the dog is set down where a player would take it (at each check point, beside
// each animal it must howl at) and its enemies are beaten, and the quest must end in success.
// The first quests are also played by input in tests/scenarios/city_*.json.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "creatures/follow_player.h"
#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/storage/wallet.h"
#include "platform/ui/widgets.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"
#include "test_data_dir.h"

namespace {

using pw::Vec3;

class CityQuestsTest : public ::testing::Test {
protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i) e->frame(1.0f / 60);
    }
    void seconds(float s) { frames(int(s * 60.0f + 0.5f)); }

    pw::SceneObject* find(const std::string& name, bool activeOnly = false) {
        for (const auto& o : e->objects())
            if (!o->destroyed() && o->name() == name && (!activeOnly || o->activeInHierarchy())) return o.get();
        return nullptr;
    }
    std::vector<pw::SceneObject*> activeNamed(const std::string& name) {
        std::vector<pw::SceneObject*> out;
        for (const auto& o : e->objects())
            if (!o->destroyed() && o->activeInHierarchy() && o->name() == name) out.push_back(o.get());
        return out;
    }
    // The dog is taken next to a spot, as walking there would.
    void bring(const Vec3& at, Vec3 offset = Vec3(0)) {
        dog->transform().setPosition(Vec3(at.x, 0.1f, at.z) + offset);
        frames(3);
    }
    bool won() { return QuestManager::ins && QuestManager::ins->isCompleted && !QuestManager::ins->Failed; }
    bool playUntilWon(float limit) {
        for (float t = 0; t < limit && !won(); t += 1.0f / 60) frames(1);
        return won();
    }

    // A fresh install that opens the city at `level` (a daily mission: `mission` >= 0).
    QuestManager* startCity(int level, int mission = -1) {
        e.reset();
        fresh.reset();
        fresh = std::make_unique<pw::test::FreshInstall>();
        e = std::make_unique<pw::Engine>();
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e->setContentDir(dir);
        pw::log::setQuiet(true);
        pw::Random::seed(3 + level);
        keys::Mode.set("City");
        keys::CurrentLevel.set(level);
        keys::Complete.set(level);
        if (mission >= 0) {
            keys::Current_DM.set(mission);
            keys::DM_Progress.set(1);
        }
        if (!e->loadSceneNow("CityMode")) return nullptr;
        frames(10);
        dog = find("Dog");
        return dog ? QuestManager::ins : nullptr;
    }
    // Beats every enemy out in the world, the dog beside each.
    int beatEnemies() {
        std::vector<StatusC*> enemies;
        for (const auto& o : e->objects())
            if (!o->destroyed() && o->activeInHierarchy() && o->compareTag("Enemy"))
                if (auto* st = o->get<StatusC>()) enemies.push_back(st);
        for (StatusC* st : enemies) {
            bring(st->transform().position(), Vec3(2, 0, 0));
            st->Death();
            seconds(0.3f);
        }
        return int(enemies.size());
    }
    // Waits for the panel the quest's end leads to.
    bool panelShows(const char* name) {
        pw::Ref<pw::SceneObject> panel(find(name));
        for (int i = 0; i < 20 * 60 && !pw::widget::shown(panel); ++i) frames(1);
        return pw::widget::shown(panel);
    }

    std::unique_ptr<pw::test::FreshInstall> fresh;
    std::unique_ptr<pw::Engine> e;
    pw::SceneObject* dog = nullptr;
};

TEST_F(CityQuestsTest, EveryQuestCanBeWon) {
    struct Case {
        int quest;
        LevelType type;
        std::vector<std::string> spots;  // check points to reach, in order
        std::string animal;               // the animals to howl at (their copies' names)
    };
    const std::vector<Case> cases = {
        {0, LevelType::Find, {"FirstFlag"}, ""},
        {1, LevelType::None, {"SquareFlag"}, ""},
        {2, LevelType::Scare, {}, "Goat"},
        {3, LevelType::Herding, {}, "Sheep_Herdable"},
        {4, LevelType::Fight, {}, ""},
        {5, LevelType::Find, {"PupHideout", "Bone"}, ""},
        {6, LevelType::Find, {"FinishLine"}, ""},
        {7, LevelType::Fight, {}, ""},
        {8, LevelType::Herding, {}, "Sheep_Herdable"},
        {9, LevelType::Scare, {}, "Goat"},
        {10, LevelType::Fight, {}, ""},
        {11, LevelType::Scare, {}, "MarketGoat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("quest " + std::to_string(c.quest));
        QuestManager* manager = startCity(c.quest + 1);
        ASSERT_TRUE(manager);
        QuestManager& qm = *manager;
        ASSERT_EQ(qm.currentQuest, c.quest);
        const QuestReqs& quest = qm.Quest[std::size_t(c.quest)];
        ASSERT_EQ(quest.QuestType, c.type);
        qm.StartGame();
        frames(10);

        for (const std::string& spot : c.spots) {
            pw::SceneObject* s = find(spot, true);
            ASSERT_NE(s, nullptr) << spot << " is not out";
            bring(s->transform().position());
            seconds(0.5f);
        }
        if (c.quest == 5) {
            // The pup found in its hideout follows the dog.
            pw::SceneObject* pup = find("LostPup", true);
            ASSERT_NE(pup, nullptr);
            EXPECT_EQ(pup->parent(), nullptr);
            ASSERT_NE(pup->get<FollowPlayer>(), nullptr);
            EXPECT_TRUE(pup->get<FollowPlayer>()->enabled());
        }
        if (c.type == LevelType::Fight) {
            EXPECT_EQ(beatEnemies(), quest.Targets);
        }
        if (!c.animal.empty()) {
            // Howl beside each animal in turn (a herd runs to its pen from wherever it is).
            std::vector<pw::SceneObject*> animals = activeNamed(c.animal);
            EXPECT_EQ(int(animals.size()), std::max(1, quest.Targets)) << c.animal;
            for (pw::SceneObject* a : animals) {
                bring(a->transform().position(), Vec3(2.5f, 0, 0));
                qm.Howl();
                seconds(4.0f);
            }
        }
        EXPECT_TRUE(playUntilWon(30.0f)) << "achieved " << qm.TargetsAchieved << " of " << quest.Targets;
        if (!won() && !c.animal.empty())
            for (pw::SceneObject* a : activeNamed(c.animal))
                ADD_FAILURE() << c.animal << " at " << a->transform().position().x << ", " << a->transform().position().z;
        // The end sequence (and a level-up show after a fight) leads to the success panel; the
        // last quest's to the panel of the finished world.
        EXPECT_TRUE(panelShows(c.quest == int(cases.size()) - 1 ? "QuestEndPanel" : "SuccessPanel"));
    }
    e.reset();
}

// The six daily missions: each briefs its own objective, puts out its objects and is won by
// its kills and check points, paying its reward.
TEST_F(CityQuestsTest, EveryDailyMissionCanBeWon) {
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE("daily mission " + std::to_string(m));
        QuestManager* qm = startCity(1, m);
        ASSERT_TRUE(qm);
        ASSERT_TRUE(qm->isInDailyMission);
        ASSERT_EQ(qm->DailyMissions.size(), 6u);
        const DailyMission& record = qm->DailyMissions[std::size_t(m)];
        EXPECT_EQ(pw::widget::text(pw::Ref<pw::SceneObject>(find("Objective"))), record.Objective);
        qm->StartGame();
        frames(10);
        ASSERT_TRUE(record.Mission && record.Mission->activeInHierarchy());
        int points = 0;
        for (pw::Transform* t : record.Mission->transform().children())
            if (t->object().compareTag("CheckPoint")) {
                bring(t->position());
                seconds(0.5f);
                ++points;
            }
        EXPECT_GE(points, record.CheckPointsInLevel);
        EXPECT_GE(beatEnemies(), record.EnemyKillInLevel);
        EXPECT_TRUE(playUntilWon(10.0f)) << "kills " << qm->dailyKills << ", check points " << qm->dailyCheckPoints;
        EXPECT_TRUE(panelShows("SuccessPanel"));
        EXPECT_GE(pw::Wallet::get("coins"), record.MissionReward);
        EXPECT_EQ(keys::DM_Progress.get(), 2);
    }
    e.reset();
}

}  // namespace
