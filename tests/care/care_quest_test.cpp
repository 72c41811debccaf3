// The care screen inside a play scene: what the quest manager does for it.
#include <gtest/gtest.h>

#include <string>

#include "care/kid_care_system.h"
#include "game/stored_keys.h"
#include "platform/storage/settings.h"
#include "quest/quest_fixture.h"

using quest_test::QuestTest;

namespace {

// Begins with a comma because it continues the object list of the quest scene. Both gauges start
// at 0.2, so a toy and a wash, which raise Mood by a quarter each, never meet a full gauge and are
// not refused for it.
const char* kCareObjects = R"(,
    {"id": "caresys", "name": "CareSystem", "active": false, "components": [{"type": "KidCareSystem",
        "Hunger": "@hunger", "Mood": "@mood", "BonesLeft": "@bonesleft", "GuidePnl": "@guide",
        "HandIcons": ["@hand0"], "instructions": ["Feed your kid"], "ToysCount": 5, "washCount": 5}],
     "children": [
        {"id": "hunger", "name": "Hunger", "components": [{"type": "Image", "fillAmount": 0.2}]},
        {"id": "mood", "name": "Mood", "components": [{"type": "Image", "fillAmount": 0.2}]},
        {"id": "bonesleft", "name": "BonesLeft", "components": [{"type": "Text"}], "children": [{"name": "BoneHint", "active": false}]},
        {"id": "guide", "name": "GuidePnl"},
        {"id": "hand0", "name": "Hand0"}]},
    {"id": "carecanvas", "name": "CareCanvas", "active": false})";

// Sixteen quests: the care quests 5 and 15 want two actions, the others five kills.
std::string questList() {
    std::string s = "[";
    for (int i = 0; i < 16; ++i) {
        if (i) s += ", ";
        // The index counts from zero, so quest 5 is the one played at stored level 6.
        s += (i == 5 || i == 15) ? quest_test::quest("None", 2) : quest_test::quest("Fight", 5);
    }
    return s + "]";
}

class CareQuestTest : public QuestTest {
protected:
    // Stores the level before loading, starts the game and then asks for the care view whatever
    // the quest is. Whether the view really opens is for the caller to check. Gives null if the
    // scene did not load.
    QuestManager* play(int level) {
        pw::Settings::setInt("CurrentLevel", level);
        QuestManager* q = load({questList(), R"(, "CareSystem": "@caresys", "careCanvas": "@carecanvas", "MainCam": "@maincam")",
                                kCareObjects, ""});
        if (!q) return nullptr;
        q->StartGame();
        frames(2);
        q->OpenCloseCare(true);
        frames(1);
        return q;
    }
};

}  // namespace

struct CountCase {
    int level;    // stored "CurrentLevel": the quest played is one less
    int counted;  // TargetsAchieved after a toy and a wash
    bool completed;
};

class CareQuestCount : public CareQuestTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CareQuestCount, TheCareQuestsCountEachActionDoneAndEndWhenEnoughAreDone) {
    const CountCase c = GetParam();
    QuestManager* q = play(c.level);
    ASSERT_TRUE(q);
    // Levels 6 and 16 play quests 5 and 15, the two that questList() makes care quests.
    const bool careQuest = c.level - 1 == 5 || c.level - 1 == 15;
    ASSERT_EQ(shown("CareSystem"), careQuest);
    // Outside the care quests the view does not open; shown anyway, its actions count nothing.
    if (!careQuest) {
        find("CareSystem")->setActive(true);
        frames(1);
    }
    KidCareSystem* kc = KidCareSystem::ins;
    ASSERT_TRUE(kc);
    kc->PerformAction(Item_Type::Toy, nullptr);
    // A toy is counted 2.5 s after it is given, so 2.6 s is just past that moment.
    seconds(2.6f);
    // One of the two actions is done, so half of the final count is expected: 1 of 2, or 0 of 0.
    EXPECT_EQ(q->TargetsAchieved, c.counted / 2);
    EXPECT_FALSE(q->isCompleted);
    // The toy sequence keeps the controller busy for 4.7 s. With the 2.6 s above this makes 4.8 s;
    // a wash given earlier would be refused.
    seconds(2.2f);
    kc->PerformAction(Item_Type::Wash, nullptr);
    seconds(2.6f);
    EXPECT_EQ(q->TargetsAchieved, c.counted);
    EXPECT_EQ(q->isCompleted, c.completed);
}

INSTANTIATE_TEST_SUITE_P(Quests, CareQuestCount,
                         ::testing::Values(CountCase{6, 2, true}, CountCase{16, 2, true}, CountCase{5, 0, false}));

// The hint lasts 1.5 s. The view closes after 0.5 s, and 1.1 s later the hint must be off although
// its screen is no longer open. activeSelf() is read because the closed parent would hide the hint
// in any case.
TEST_F(CareQuestTest, TheBoneHintHidesOnTimeEvenWhenTheViewCloses) {
    QuestManager* q = play(6);
    ASSERT_TRUE(q);
    KidCareSystem* kc = KidCareSystem::ins;
    ASSERT_TRUE(kc);
    kc->CheckWhatIsPickedOrDropped(Item_Type::Bones, false);
    EXPECT_TRUE(find("BoneHint")->activeSelf());
    seconds(0.5f);
    q->OpenCloseCare(false);
    seconds(1.1f);
    EXPECT_FALSE(find("BoneHint")->activeSelf());
}

TEST_F(CareQuestTest, TheGuidesEndPutsTheDogBackInPlay) {
    QuestManager* q = play(6);
    ASSERT_TRUE(q);
    EXPECT_FALSE(shown("MainCam"));
    EXPECT_FALSE(find("mapPnl")->activeSelf());
    // This scene has a single hand icon, so one call already finishes the guide.
    KidCareSystem::ins->initiateTutorial();
    EXPECT_EQ(keys::Care.get(), 1);
    EXPECT_TRUE(shown("MainCam"));
    EXPECT_TRUE(find("mapPnl")->activeSelf());
    EXPECT_EQ(find("Dog")->tag(), "Player");
}
