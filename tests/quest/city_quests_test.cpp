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

#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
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
        e.reset();
        fresh.reset();
        fresh = std::make_unique<pw::test::FreshInstall>();
        e = std::make_unique<pw::Engine>();
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e->setContentDir(dir);
        pw::log::setQuiet(true);
        pw::Random::seed(3 + c.quest);
        keys::Mode.set("City");
        keys::CurrentLevel.set(c.quest + 1);
        keys::Complete.set(c.quest + 1);
        ASSERT_TRUE(e->loadSceneNow("CityMode"));
        frames(10);
        ASSERT_TRUE(QuestManager::ins);
        QuestManager& qm = *QuestManager::ins;
        ASSERT_EQ(qm.currentQuest, c.quest);
        ASSERT_EQ(qm.Quest[std::size_t(c.quest)].QuestType, c.type);
        dog = find("Dog");
        ASSERT_NE(dog, nullptr);
        qm.StartGame();
        frames(10);

        for (const std::string& spot : c.spots) {
            pw::SceneObject* s = find(spot, true);
            ASSERT_NE(s, nullptr) << spot << " is not out";
            bring(s->transform().position());
            seconds(0.5f);
        }
        if (c.type == LevelType::Fight) {
            // Every enemy of the quest beaten.
            std::vector<StatusC*> enemies;
            for (const auto& o : e->objects())
                if (o->activeInHierarchy() && o->compareTag("Enemy"))
                    if (auto* st = o->get<StatusC>()) enemies.push_back(st);
            EXPECT_EQ(int(enemies.size()), qm.Quest[std::size_t(c.quest)].Targets);
            for (StatusC* st : enemies) {
                bring(st->transform().position(), Vec3(2, 0, 0));
                st->Death();
                seconds(0.3f);
            }
        }
        if (!c.animal.empty()) {
            // Howl beside each animal in turn (a herd runs to its pen from wherever it is).
            std::vector<pw::SceneObject*> animals = activeNamed(c.animal);
            EXPECT_EQ(int(animals.size()), std::max(1, qm.Quest[std::size_t(c.quest)].Targets)) << c.animal;
            for (pw::SceneObject* a : animals) {
                bring(a->transform().position(), Vec3(2.5f, 0, 0));
                qm.Howl();
                seconds(4.0f);
            }
        }
        EXPECT_TRUE(playUntilWon(30.0f)) << "achieved " << qm.TargetsAchieved << " of " << qm.Quest[std::size_t(c.quest)].Targets;
        if (!won() && !c.animal.empty())
            for (pw::SceneObject* a : activeNamed(c.animal))
                ADD_FAILURE() << c.animal << " at " << a->transform().position().x << ", " << a->transform().position().z;
        // The end sequence (and a level-up show after a fight) leads to the success panel; the
        // last quest's to the panel of the finished world.
        pw::Ref<pw::SceneObject> panel(find(c.quest == int(cases.size()) - 1 ? "QuestEndPanel" : "SuccessPanel"));
        for (int i = 0; i < 20 * 60 && !pw::widget::shown(panel); ++i) frames(1);
        EXPECT_TRUE(pw::widget::shown(panel)) << "failed " << qm.Failed << ", failure panel "
                                              << pw::widget::shown(pw::Ref<pw::SceneObject>(find("FailurePanel")));
    }
    e.reset();
}

}  // namespace
