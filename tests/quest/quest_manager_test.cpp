// The quest manager on a small play scene: creation and modes, the start of play, objective
// progress and the quest end, success, failure and revive, saving, the in-play switch, rewards.
#include <gtest/gtest.h>

#include <limits>

#include "combat/attack_trigger_c.h"
#include "creatures/ai_friend_c.h"
#include "creatures/ai_set_c.h"
#include "creatures/follow_player.h"
#include "creatures/herding_animal.h"
#include "game/stored_keys.h"
#include "platform/kits/sky.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "platform/ui/button.h"
#include "player/game_play.h"
#include "player/status_c.h"
#include "quest_fixture.h"
#include "world/map_marker.h"

using namespace quest_test;
using pw::SceneObject;

namespace {

// Three quests with their own roots (switched off in the scene) and briefing texts.
SceneSetup threeQuests(const std::string& extra0 = {}) {
    // extra0 goes to the first quest only. Because the roots start switched off, a root seen later
    // must have been switched on by the manager. Keeper sits under Quest0 for the test that
    // detaches a child before its root goes off.
    SceneSetup s;
    s.quests = "[" + quest("Fight", 2, "@q0", extra0) + ", " + quest("Scare", 1, "@q1") + ", " +
               quest("Find", 1, "@q2") + "]";
    s.objectsExtra = R"(, {"id": "q0", "name": "Quest0", "active": false, "children": [{"id": "keep", "name": "Keeper"}]},
        {"id": "q1", "name": "Quest1", "active": false}, {"id": "q2", "name": "Quest2", "active": false})";
    return s;
}

// Reaches the target count exactly and reports it, as play would. It indexes the quest list
// directly, so it must not be used once the manager has taken the end-of-game path.
void meetObjective(QuestManager* q) {
    q->TargetsAchieved = q->Quest[std::size_t(q->currentQuest)].Targets;
    q->CheckQuestProgress();
}

}  // namespace

// ---- Creation and modes ---------------------------------------------------------------------

TEST_F(QuestTest, FirstLaunchStartsTheDayAndPlaysLevelOneWithTheDogOutOfPlay) {
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->currentQuest, 0);
    // The scene's dog has level 3, but nothing is stored yet, so the manager's level is expected
    // to be 1 and not the dog's.
    EXPECT_EQ(q->PlayerLevel, 1);
    // This flag is what separates the first launch from later ones: once it is stored, the sunrise
    // time is no longer written over the saved time.
    EXPECT_EQ(keys::IsFirstTimeGame.get(), 1);
    EXPECT_FLOAT_EQ(keys::DayNightTime.get(), 0.28f);
    EXPECT_FALSE(q->GameEnd);
    // Briefing: the dog waits untagged at the quest's start point under the overview camera.
    EXPECT_EQ(findAny("Dog")->tag(), "Untagged");
    EXPECT_EQ(findAny("Dog")->transform().position(), pw::Vec3(10, 0, 5));
    EXPECT_TRUE(shown("InstructionPanel"));
    EXPECT_TRUE(shown("OtherCam"));
    EXPECT_FALSE(shown("MainCam"));
    EXPECT_FALSE(shown("GameBtns"));
    EXPECT_FALSE(shown("QuestEndPanel"));
    EXPECT_FALSE(shown("TargetPnl"));
    EXPECT_FALSE(shown("mapPnl"));
    EXPECT_FALSE(pw::widget::clickable(q->pauseBtn));
    EXPECT_EQ(q->MainCam.get(), findAny("MainCam"));  // taken from the attack controller
}

// Runs two engines one after the other on the same stored settings. The inner block ends the first
// engine before the second is created, so only what was stored passes from one launch to the next.
TEST_F(QuestTest, TheSkyStartsAtSunriseOnceAndLaterLaunchesRestoreIt) {
    SceneSetup s = threeQuests();
    // With "advance" off the sky's clock stands still, so the time can be compared with a narrow
    // tolerance.
    s.objectsExtra += R"(, {"id": "sky", "name": "Sky", "components": [{"type": "Sky", "advance": false}]})";
    s.managerExtra = R"(, "DayNightTime": "@sky")";
    {
        pw::Engine engine;
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "first launch");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        EXPECT_NEAR(engine.find("Sky")->get<pw::Sky>()->timeOfDay(), 0.28f, 1e-6);
        EXPECT_NEAR(keys::DayNightTime.get(), 0.28f, 1e-6);
    }
    pw::Engine engine;
    // Set before the scene is activated, because the manager's creation reads it. The value
    // differs from 0.28, so a second reset to sunrise would show.
    keys::DayNightTime.set(0.61f);
    pw::Loader loader;
    auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "later launch");
    ASSERT_TRUE(staged);
    engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
    EXPECT_EQ(keys::IsFirstTimeGame.get(), 1);
    EXPECT_NEAR(engine.find("Sky")->get<pw::Sky>()->timeOfDay(), 0.61f, 1e-6);
}

TEST_F(QuestTest, TheThreeModesChooseQuestPlacementBriefingAndEnd) {
    // CurrentLevel counts from 1 and Current_DM from 0, so level 2 and daily mission 1 both select
    // quest index 1. The daily case stores level 3, which would select index 2, so index 1 there
    // shows that the mission number was used.
    struct Case {
        const char* name;
        int dmProgress, freeMode, currentLevel, currentDm;
        int expectQuest;
        pw::Vec3 expectPlace;
        const char* expectBriefing;
        bool questRootAtStart, counter, succeeds, saves;
    };
    const Case cases[] = {
        {"quest", 0, 0, 2, 0, 1, {10, 0, 5}, "Objective Scare", true, true, true, true},
        {"free mode", 0, 1, 2, 0, 1, {-4, 0, -4}, "Roam freely", false, false, false, true},
        {"daily mission", 1, 0, 3, 1, 1, {10, 0, 5}, "Objective Scare", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the engine, so it is in place when the engine is created and is taken
        // down only after the engine is gone.
        pw::test::FreshInstall install;  // each case starts from a new install
        pw::Engine engine;  // a fresh world per mode
        // The engine must exist before these keys are set, and they must be set before
        // activateLoaded, because the manager picks its mode while it is being created.
        keys::DM_Progress.set(c.dmProgress);
        keys::FreeMode.set(c.freeMode);
        keys::CurrentLevel.set(c.currentLevel);
        keys::Current_DM.set(c.currentDm);
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(threeQuests())), "modes");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        engine.frame(1.0f / 60);
        QuestManager* q = QuestManager::ins;
        ASSERT_TRUE(q);
        EXPECT_EQ(q->currentQuest, c.expectQuest);
        EXPECT_EQ(q->inFreeMode, c.freeMode == 1);
        EXPECT_EQ(q->isInDailyMission, c.dmProgress == 1);
        EXPECT_EQ(q->Player->transform().position(), c.expectPlace);
        // Free mode leaves the scene's own text "Roam freely" in place. The other two modes
        // replace it with the quest's objective.
        EXPECT_EQ(pw::widget::text(q->InstructionalDiscription), c.expectBriefing);

        // In free mode and in a daily mission the quest root stays off and the counter hidden, yet
        // the dog, the game buttons and the pause button come into play just as in a quest.
        q->StartGame();
        EXPECT_EQ(engine.find("Quest1") != nullptr, c.questRootAtStart);
        EXPECT_EQ(pw::widget::shown(q->TargetPnl), c.counter);
        EXPECT_EQ(q->Player->tag(), "Player");
        EXPECT_TRUE(pw::widget::shown(q->GameBtns));
        EXPECT_TRUE(pw::widget::clickable(q->pauseBtn));

        // Five is above the single target of quest 1, so the count would be enough in each mode
        // and only the mode decides whether the quest completes.
        q->TargetsAchieved = 5;
        q->currentScore = 30;
        q->CheckQuestProgress();
        EXPECT_EQ(pw::widget::text(q->CurrentScore), "30 coins");
        // 300 frames are 5 s, longer than the quest-end sequence, so a success that should not
        // happen would have time to appear.
        for (int i = 0; i < 300; ++i) engine.frame(1.0f / 60);
        EXPECT_EQ(pw::widget::shown(q->SuccessPanel), c.succeeds);
        EXPECT_EQ(q->isCompleted, c.succeeds);

        q->status->level = 6;
        // A daily mission must leave the stored statistics alone. The new install holds no "Level"
        // key, so finding one means something was saved.
        q->saveData();
        EXPECT_EQ(pw::Settings::hasKey("Level"), c.saves);
    }
}

// The dog's attack is its base plus the quest's bonus (stored level + coat value), set whole at
// every load: a buff comes and goes around it, and reloading the quest neither loses nor doubles it.
TEST_F(QuestTest, TheDogsAttackBonusIsSetOnceAtEveryLoad) {
    // The expected 13 is the base attack 8 plus the stored level 3 plus the coat value 2, the same
    // in both modes.
    for (int freeMode : {0, 1}) {
        SCOPED_TRACE(freeMode ? "free mode" : "quest");
        pw::test::FreshInstall install;  // each mode starts from a new install
        pw::Engine engine;               // a fresh world per mode
        keys::FreeMode.set(freeMode);
        keys::Level.set(3);
        keys::setTexture.set(2);
        SceneSetup s = threeQuests();
        s.statusExtra = R"(, "atk": 8)";
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "attack bonus");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        QuestManager* q = QuestManager::ins;
        ASSERT_TRUE(q && q->status);
        StatusC* dog = q->status.get();
        // No frame has run yet, so the value must come from the manager's creation alone. The next
        // frame runs the status's start, which must not wipe it out.
        EXPECT_EQ(dog->addAtk, 13) << "at load, before the status starts";
        engine.frame(1.0f / 60);  // the status's start recomputes its statistics
        EXPECT_EQ(dog->addAtk, 13) << "after the status's start";
        q->StartGame();
        for (int i = 0; i < 30; ++i) engine.frame(1.0f / 60);
        EXPECT_EQ(q->Player->tag(), "Player");
        EXPECT_EQ(dog->addAtk, 13) << "in play";

        // Lasts 1 s and adds 5, so 13 becomes 18. The 70 frames that follow are about 1.17 s,
        // enough for it to run out.
        dog->ApplyBuff(3, 1.0f, 5);  // brave
        EXPECT_EQ(dog->addAtk, 18) << "with the buff";
        for (int i = 0; i < 70; ++i) engine.frame(1.0f / 60);
        EXPECT_FALSE(dog->brave);
        EXPECT_EQ(dog->addAtk, 13) << "after the buff";

        // Reloading sets the bonus of 5 again. If it were added on top, the attack would be 18,
        // and if it were lost it would be 8.
        q->checkForQuest();
        EXPECT_EQ(dog->addAtk, 13) << "after checkForQuest";
        // loadQuest is called directly in quest mode only; the free-mode pass goes straight on to
        // ReadyPlayer.
        if (!freeMode) {
            q->loadQuest();
            EXPECT_EQ(dog->addAtk, 13) << "after loadQuest";
        }
        q->ReadyPlayer();
        EXPECT_EQ(dog->addAtk, 13) << "after ReadyPlayer";

        // A buff that runs across a reload still ends where the reload left the attack.
        dog->ApplyBuff(3, 1.0f, 5);
        // The reload must put back the bonus and keep the buff's 5, giving 18. If the reload
        // dropped the buff's share and the buff still took 5 off when it ended, the attack would
        // finish at 8.
        q->checkForQuest();
        EXPECT_EQ(dog->addAtk, 18) << "a reload during the buff";
        for (int i = 0; i < 70; ++i) engine.frame(1.0f / 60);
        EXPECT_EQ(dog->addAtk, 13) << "after the buff that ran across the reload";

        // The level-up show ends in checkForQuest with the dog's new level: the bonus follows it.
        dog->level = 4;
        // Only the dog's level is raised here, not the stored one, so the reload has to take 4
        // from the dog. With the stored 3 the sum would be 16 instead of 17.
        keys::setTexture.set(5);
        q->checkForQuest();
        EXPECT_EQ(dog->addAtk, 8 + 4 + 5) << "a new level and coat replace the old bonus";
        // Recomputing the statistics must give the same total, so the bonus has to be part of what
        // CalculateStatus starts from.
        dog->CalculateStatus();
        EXPECT_EQ(dog->addAtk, 17);
    }
}

// Character 1 is both owned and chosen, so it takes the place of the scene's Player, which is the
// dog. The other listed character is switched off.
TEST_F(QuestTest, TheOwnedCharacterMatchingTheStoredChoicePlays) {
    SceneSetup s = threeQuests();
    s.objectsExtra += R"(, {"id": "cat", "name": "Cat"})";
    s.managerExtra = R"(, "Character": [{"Character": "@dog"}, {"Character": "@cat"}])";
    // Both keys are read during creation, so they have to be stored before load.
    keys::IsCharacterPurchased(1).set(1);
    keys::ActivePlayer.set(1);
    QuestManager* q = load(s);
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->character);
    EXPECT_EQ(q->character_index, 1);
    EXPECT_EQ(q->Player.get(), findAny("Cat"));
    EXPECT_FALSE(findAny("Dog")->activeSelf());
    EXPECT_TRUE(findAny("Cat")->activeSelf());
}

// The stored choice is index 1, but that character is not owned, so nothing matches. The dog still
// plays because the scene's Player field names it, not because of its place in the list:
// character_index stays 0, which is the cat's entry.
TEST_F(QuestTest, WithoutAMatchingCharacterTheScenesPlayerPlays) {
    SceneSetup s = threeQuests();
    s.objectsExtra += R"(, {"id": "cat", "name": "Cat"})";
    s.managerExtra = R"(, "Character": [{"Character": "@cat"}, {"Character": "@dog"}])";
    keys::IsCharacterPurchased(1).set(0);
    keys::ActivePlayer.set(1);
    QuestManager* q = load(s);
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->character);
    EXPECT_EQ(q->character_index, 0);
    EXPECT_EQ(q->Player.get(), findAny("Dog"));
    EXPECT_FALSE(findAny("Cat")->activeSelf());
}

// With "Test" on, the values from the scene replace what is stored. ForTestQuest counts from 1
// like CurrentLevel, so 3 selects index 2, and the 40 experience stored beforehand goes back to 0.
TEST_F(QuestTest, TheTestOverrideStoresItsLevelAndQuest) {
    SceneSetup s = threeQuests();
    s.managerExtra = R"(, "Test": true, "ForTestLevel": 5, "ForTestQuest": 3, "ForTestPlayer": 0,
        "Character": [{"Character": "@dog"}])";
    keys::Exp.set(40);
    QuestManager* q = load(s);
    ASSERT_TRUE(q);
    EXPECT_EQ(keys::Level.get(), 5);
    EXPECT_EQ(keys::CurrentLevel.get(), 3);
    EXPECT_EQ(keys::Exp.get(), 0);
    EXPECT_EQ(q->currentQuest, 2);
    EXPECT_EQ(q->PlayerLevel, 5);
}

TEST_F(QuestTest, StoredIndicesOutsideTheListTakeTheEndOfGamePath) {
    // The index is the level minus 1, so with three quests level 4 gives 3 and level 0 gives -1,
    // both outside 0 to 2. The least int has no int one below it, and the most int has none above
    // it, so these rows probe range checks that do arithmetic on the stored value. The daily
    // mission number is already an index, so 7 is simply too high.
    struct Case {
        const char* name;
        int quests, currentLevel, dm, currentDm;
    };
    const Case cases[] = {
        {"level beyond the list", 3, 4, 0, 0},
        {"level 0", 3, 0, 0, 0},
        {"level at the least int", 3, std::numeric_limits<int>::min(), 0, 0},
        {"level at the most int", 3, std::numeric_limits<int>::max(), 0, 0},
        {"daily mission at the most int", 3, 1, 1, std::numeric_limits<int>::max()},
        {"empty quest list", 0, 1, 0, 0},
        {"daily mission beyond the list", 3, 1, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pw::test::FreshInstall install;  // each case starts from a new install
        pw::Engine engine;
        keys::CurrentLevel.set(c.currentLevel);
        keys::DM_Progress.set(c.dm);
        keys::Current_DM.set(c.currentDm);
        SceneSetup s = threeQuests();
        // In this table the quest count only tells an empty list from the usual three; the quest
        // roots stay in the scene either way.
        if (c.quests == 0) s.quests = "[]";
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "end of game");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        engine.frame(1.0f / 60);
        QuestManager* q = QuestManager::ins;
        ASSERT_TRUE(q);
        EXPECT_TRUE(q->GameEnd);
        EXPECT_TRUE(pw::widget::shown(q->QuestEndPanel));
        EXPECT_FALSE(pw::widget::shown(q->InstructionPanel));
        EXPECT_EQ(q->Player->tag(), "Untagged");
        // Reports that reach it meanwhile index nothing.
        q->TargetsAchieved = 9;
        q->CheckQuestProgress();
        q->GetReward();
        q->ActivateReward();
        q->checkForQuest();
        // Five seconds give a quest-end sequence started by mistake enough time to complete the
        // quest or pay coins.
        for (int i = 0; i < 300; ++i) engine.frame(1.0f / 60);
        EXPECT_FALSE(q->isCompleted);
        EXPECT_EQ(pw::Wallet::get("coins"), 0);
    }
}

// ---- Start of play and objective progress ---------------------------------------------------

TEST_F(QuestTest, TheCounterShowsTheObjectiveAndAnyCountAtOrAboveTargetsCompletes) {
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    q->StartGame();
    EXPECT_TRUE(shown("Quest0"));
    EXPECT_TRUE(shown("TargetPnl"));
    EXPECT_EQ(pw::widget::text(findAny("TargetLabel")), "Wolf");
    EXPECT_EQ(pw::widget::text(q->TargetText), "0 - 2");
    q->TargetsAchieved = 1;
    q->currentScore = 80;
    q->CheckQuestProgress();
    EXPECT_EQ(pw::widget::text(q->TargetText), "1 - 2");
    EXPECT_EQ(pw::widget::text(q->CurrentScore), "80 coins");
    EXPECT_FALSE(q->isCompleted);
    // The count goes from 1 to 3 and skips the 2 that was asked for, so completion needs a test
    // for at least that many, not for equality. The label shows the real count and is not cut down
    // to 2.
    q->TargetsAchieved = 3;
    q->CheckQuestProgress();
    EXPECT_EQ(pw::widget::text(q->TargetText), "3 - 2");
    EXPECT_TRUE(q->isCompleted);
}

TEST_F(QuestTest, AQuestWithoutTargetsShowsNoCounterAndEndsAtTheFirstCheck) {
    SceneSetup s;
    // The second quest is there so that the first is not the last one, which would end on the
    // quest-end panel instead of the success panel.
    s.quests = "[" + quest("None", 0) + ", " + quest("None", 0) + "]";
    QuestManager* q = load(s);
    ASSERT_TRUE(q);
    q->StartGame();
    EXPECT_FALSE(shown("TargetPnl"));
    EXPECT_FALSE(q->isCompleted);
    // With no targets, 0 achieved already meets 0 wanted, but StartGame does not check by itself:
    // the quest waits for the first report.
    q->CheckQuestProgress();
    EXPECT_TRUE(q->isCompleted);
    seconds(4);
    EXPECT_TRUE(shown("SuccessPanel"));
}

TEST_F(QuestTest, StartGameCopiesHerdableAnimalsByQuestType) {
    // The quest type decides the copy's name and whether it gets the pen as its target. The marker
    // stays on for herding even when the map flag is off, and for the other type it follows the
    // flag.
    struct Case {
        const char* type;
        bool showOnMap;
        const char* copyName;
        bool markerOn;
        bool penSet;
    };
    const Case cases[] = {
        {"Herding", false, "Sheep_Herdable", true, true},
        {"Scare", false, "Sheep", false, false},
        {"Scare", true, "Sheep", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.showOnMap ? " on map" : ""));
        pw::test::FreshInstall install;  // each case starts from a new install
        pw::Engine engine;
        SceneSetup s;
        // The two lists are matched by position: the sheep belongs to P0 and the hen to P1. A
        // second quest follows so that this one is not the last.
        s.quests = "[" +
                   quest(c.type, 2, "@q0",
                         std::string(R"(, "AnimalsInLevel": ["@sheep", "@hen"], "AnimalPositions": ["@p0", "@p1"],
                            "TargetPosition": "@pen", "Isanimalshowonmap": )") +
                             (c.showOnMap ? "true" : "false")) +
                   ", " + quest("None", 0) + "]";
        // The angles all differ, so a wrong source of rotation can be told: the sheep has 45, P0
        // has 30 and P1 has 60. The copy is expected at 0, so it takes only the position of P0,
        // while the hen takes both position and rotation from P1.
        s.objectsExtra = R"(, {"id": "q0", "name": "Quest0", "active": false},
            {"id": "sheep", "name": "Sheep", "position": [50, 0, 50], "rotation": [0, 45, 0],
             "components": [{"type": "HerdingAnimal"}],
             "children": [{"name": "SheepMarker", "components": [{"type": "MapMarker", "isActive": true}]}]},
            {"id": "hen", "name": "Hen", "active": false,
             "children": [{"name": "HenMarker", "components": [{"type": "MapMarker", "isActive": true}]}]},
            {"id": "p0", "name": "P0", "position": [1, 0, 2], "rotation": [0, 30, 0]},
            {"id": "p1", "name": "P1", "position": [3, 0, 4], "rotation": [0, 60, 0]},
            {"id": "pen", "name": "Pen", "position": [9, 0, 9]})";
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "herding");
        ASSERT_TRUE(staged) << loader.errorTexts().front();
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        engine.frame(1.0f / 60);
        QuestManager* q = QuestManager::ins;
        q->StartGame();
        engine.frame(1.0f / 60);

        // Outside herding the copy has the same name as the original, so the two are collected by
        // component. The hen has no HerdingAnimal, so exactly two are expected.
        std::vector<SceneObject*> sheep;
        for (const auto& o : engine.objects())
            if (!o->destroyed() && o->get<HerdingAnimal>()) sheep.push_back(o.get());
        ASSERT_EQ(sheep.size(), 2u);
        // The name search is relied on to return the scene's own sheep, even when the copy is also
        // called Sheep. The other one in the pair is then the copy.
        SceneObject* original = engine.find("Sheep");
        SceneObject* copy = sheep[0] == original ? sheep[1] : sheep[0];
        EXPECT_EQ(copy->name(), c.copyName);
        EXPECT_TRUE(copy->activeInHierarchy());
        EXPECT_EQ(copy->transform().position(), pw::Vec3(1, 0, 2));
        EXPECT_NEAR(copy->transform().eulerAngles().y, 0.0f, 1e-3);
        // Compares two truths: for herding the target must be the pen, and for the other type it
        // must not be.
        EXPECT_EQ(copy->get<HerdingAnimal>()->TargetPoint.get() == engine.find("Pen"), c.penSet);
        EXPECT_EQ(copy->getInChildren<MapMarker>(true)->isActive, c.markerOn);
        // The animal itself is left as it was.
        EXPECT_EQ(original->transform().position(), pw::Vec3(50, 0, 50));
        EXPECT_FALSE(original->get<HerdingAnimal>()->TargetPoint);
        EXPECT_TRUE(original->getInChildren<MapMarker>(true)->isActive);
        // Other animals move to their place, show, and lose their marker.
        SceneObject* hen = engine.find("Hen");
        // The hen starts switched off and the engine's search passes over such objects, so finding
        // it here also shows that it was switched on.
        ASSERT_TRUE(hen);
        EXPECT_EQ(hen->transform().position(), pw::Vec3(3, 0, 4));
        EXPECT_NEAR(hen->transform().eulerAngles().y, 60.0f, 1e-3);
        EXPECT_FALSE(hen->getInChildren<MapMarker>(true)->isActive);
    }
}

// Going back to the briefing and starting again makes a new copy from the same sheep. Unless the
// earlier copy is removed, the count at the end would be 2 and the herd would grow with each
// restart.
TEST_F(QuestTest, ARestartReplacesTheHerdingCopiesOfThePreviousStart) {
    SceneSetup s;
    s.quests = "[" + quest("Herding", 2, nullptr, R"(, "AnimalsInLevel": ["@sheep"], "AnimalPositions": ["@p0"])") +
               ", " + quest("None", 0) + "]";
    s.objectsExtra = R"(, {"id": "sheep", "name": "Sheep", "components": [{"type": "HerdingAnimal"}]},
        {"id": "p0", "name": "P0", "position": [1, 0, 2]})";
    QuestManager* q = load(s);
    ASSERT_TRUE(q);
    q->StartGame();
    frames(1);
    q->checkForQuest();  // the end of a level-up show
    EXPECT_TRUE(shown("InstructionPanel"));
    q->StartGame();
    frames(1);
    int copies = 0;
    for (const auto& o : e.objects())
        if (!o->destroyed() && o->name() == "Sheep_Herdable") ++copies;
    EXPECT_EQ(copies, 1);
}

// ---- The quest end and success --------------------------------------------------------------

TEST_F(QuestTest, TheQuestEndRunsOnceWhenTheObjectiveIsMetTwiceInAFrame) {
    // Keeper is a child of Quest0, so it would vanish with its root unless the quest end moves it
    // out first.
    QuestManager* q = load(threeQuests(R"(, "NotDiableonend": ["@keep"])"));
    ASSERT_TRUE(q);
    q->StartGame();
    q->currentScore = 20;
    // No frame runs between the two reports, so both reach the manager before the end sequence has
    // moved on. A second sequence would pay twice.
    q->TargetsAchieved = 2;
    q->CheckQuestProgress();
    q->TargetsAchieved = 3;
    q->CheckQuestProgress();
    EXPECT_TRUE(q->isCompleted);
    EXPECT_FALSE(shown("GameBtns"));
    EXPECT_EQ(findAny("Dog")->tag(), "Untagged");
    // 0.4 s stops just short of the first wait and the next 0.2 s passes it, so the switch-off is
    // pinned between 0.4 and 0.6 s.
    seconds(0.4f);
    EXPECT_TRUE(shown("Quest0"));  // the first wait is 0.5 s
    seconds(0.2f);
    EXPECT_FALSE(shown("Quest0"));
    EXPECT_FALSE(shown("MainCam"));
    EXPECT_TRUE(shown("OtherCam"));
    EXPECT_TRUE(shown("Keeper"));  // detached before its quest switched off
    EXPECT_EQ(findAny("Keeper")->parent(), nullptr);
    EXPECT_FALSE(shown("SuccessPanel"));
    seconds(3.0f);
    EXPECT_TRUE(shown("SuccessPanel"));
    EXPECT_FALSE(shown("QuestEndPanel"));
    // By now the score includes the random bonus of 100 to 299, so with 20 collected it lies
    // between 120 and 319. The wallet and the panel must both show this same number, so it is read
    // once and compared.
    const int paid = q->currentScore;
    EXPECT_GE(paid, 20 + 100);
    EXPECT_LE(paid, 20 + 299);
    EXPECT_EQ(coins(), paid);
    EXPECT_EQ(pw::widget::text(q->scoreOnSuccess), std::to_string(paid));
    // The default of -1 separates a key that was not stored from quest index 0, which is the value
    // expected here.
    EXPECT_EQ(keys::CurrentQuest.get(-1), 0);
    EXPECT_FALSE(pw::widget::clickable(q->pauseBtn));
    // More reports after the end pay nothing more.
    q->CheckQuestProgress();
    // Long enough for another full end sequence to run and pay.
    seconds(5.0f);
    EXPECT_EQ(coins(), paid);
}

// Level 2 is the middle one of three quests and level 3 the last. With 40 collected, the middle
// quest pays 140 to 339, and the last exactly 1040, because its fixed 1000 replaces the random
// part.
TEST_F(QuestTest, TheLastQuestPaysAThousandWithoutTheRandomBonus) {
    struct Case {
        int currentLevel;
        bool last;
    };
    for (const Case c : {Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.last ? "last quest" : "middle quest");
        pw::test::FreshInstall install;  // each case starts from a new install
        pw::Engine engine;
        keys::CurrentLevel.set(c.currentLevel);
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(threeQuests())), "last");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        engine.frame(1.0f / 60);
        QuestManager* q = QuestManager::ins;
        q->StartGame();
        q->currentScore = 40;
        meetObjective(q);
        // 240 frames are 4 s, which covers the whole end sequence before either panel is checked.
        for (int i = 0; i < 240; ++i) engine.frame(1.0f / 60);
        EXPECT_EQ(pw::widget::shown(q->QuestEndPanel), c.last);
        EXPECT_EQ(pw::widget::shown(q->SuccessPanel), !c.last);
        EXPECT_EQ(q->GameEnd, c.last);
        if (c.last) {
            EXPECT_EQ(pw::Wallet::get("coins"), 1040);
            // The last quest ends the game and leaves this key unwritten, whereas the middle quest
            // records its own index, 1.
            EXPECT_FALSE(pw::Settings::hasKey("CurrentQuest"));
        } else {
            EXPECT_GE(pw::Wallet::get("coins"), 140);
            EXPECT_LE(pw::Wallet::get("coins"), 339);
            EXPECT_EQ(keys::CurrentQuest.get(-1), 1);
        }
        // Each case begins with an empty wallet, so the balance equals the final score only if it
        // was paid exactly once.
        EXPECT_EQ(pw::Wallet::get("coins"), q->currentScore);
    }
}

// Checks that the coins and the quest reached do not come apart: no moment may exist where one has
// been kept and the other is still waiting.
TEST_F(QuestTest, ASuccessPaysAndRecordsTheQuestReachedTogether) {
    pw::Engine engine;
    keys::CurrentLevel.set(2);
    pw::Loader loader;
    auto staged = loader.stageScene(pw::Json::parse(sceneJson(threeQuests())), "middle");
    ASSERT_TRUE(staged);
    engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
    engine.frame(1.0f / 60);
    QuestManager* q = QuestManager::ins;
    q->StartGame();
    q->currentScore = 40;
    meetObjective(q);
    // Stops at the frame that pays.
    for (int i = 0; i < 240 && !pw::widget::shown(q->SuccessPanel); ++i) engine.frame(1.0f / 60);
    ASSERT_TRUE(pw::widget::shown(q->SuccessPanel));
    EXPECT_EQ(pw::Wallet::get("coins"), q->currentScore);
    // Once paid, the quest reached is already in the settings file (not waiting for the next
    // flush) and the wallet holds nothing left to settle.
    pw::SettingsStore onDisk;
    // A second store reads the file itself, so a value that was only held in the running engine's
    // memory would come back as -1.
    ASSERT_TRUE(onDisk.open(engine.settings().file()));
    EXPECT_EQ(onDisk.getInt("CurrentQuest", -1), 1);
    EXPECT_TRUE(engine.wallet().pendingProgress().empty());
}

// With a reward to pick up, meeting the objective is only the first of two conditions. The item
// and its hint appear, and the quest stays open until the item is collected and another report
// arrives.
TEST_F(QuestTest, ARewardItemComesOutBeforeTheEndAndItsHintShowsOnce) {
    SceneSetup s = threeQuests(R"(, "CanGetReward": true, "RewardItem": "@bone")");
    s.objectsExtra += R"(, {"id": "bone", "name": "Bone", "active": false})";
    QuestManager* q = load(s);
    ASSERT_TRUE(q);
    q->StartGame();
    meetObjective(q);
    EXPECT_FALSE(q->isCompleted);
    EXPECT_TRUE(shown("Bone"));
    EXPECT_TRUE(shown("GetYourReward"));
    EXPECT_FALSE(shown("TargetPnl"));
    // The hint is expected to go away by itself within 4.1 s, without the player doing anything.
    seconds(4.1f);
    EXPECT_FALSE(shown("GetYourReward"));
    // Asking again must not bring the hint back, and the report that follows must not complete the
    // quest while the item lies uncollected.
    q->ActivateReward();
    EXPECT_FALSE(shown("GetYourReward"));
    q->CheckQuestProgress();
    EXPECT_FALSE(q->isCompleted);
    // The pick-up marks it collected and checks again.
    q->RewardCollected = true;
    q->CheckQuestProgress();
    EXPECT_TRUE(q->isCompleted);
    seconds(4);
    EXPECT_TRUE(shown("SuccessPanel"));
}

// ---- Failure and revive ---------------------------------------------------------------------

TEST_F(QuestTest, ReviveAndFailurePayTheScoreOnce) {
    // Each letter is one call, with a frame after it. The first F only offers a revive: time stops
    // and nothing is paid. A second F, or an f, turns the offer into a real failure, which pays
    // the 55 and lets time run again. RaceLost fails the quest without paying, and an F after it
    // changes nothing. In "fFfR" the first call settles everything, so the other three must not
    // pay again.
    struct Case {
        const char* calls;  // f: QuestFail(false), F: QuestFail(true), R: RaceLost
        bool revive, failure, failed;
        float timeScale;
        int coins;
    };
    const Case cases[] = {
        {"F", true, false, false, 0.0f, 0},
        {"FF", false, true, true, 1.0f, 55},
        {"f", false, true, true, 1.0f, 55},
        {"fFfR", false, true, true, 1.0f, 55},
        {"FfF", false, true, true, 1.0f, 55},
        {"RF", false, true, true, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        pw::test::FreshInstall install;  // each case starts from a new install
        pw::Engine engine;
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(threeQuests())), "fail");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        engine.frame(1.0f / 60);
        QuestManager* q = QuestManager::ins;
        q->StartGame();
        // Set after StartGame and before the calls, so that 55 is the whole amount a failure can
        // pay.
        q->currentScore = 55;
        for (const char* p = c.calls; *p; ++p) {
            if (*p == 'F') q->QuestFail(true);
            if (*p == 'f') q->QuestFail(false);
            if (*p == 'R') q->RaceLost();
            // A frame after each call lets panels and time settle. It also shows that an open
            // revive offer survives a frame while time is stopped.
            engine.frame(1.0f / 60);
        }
        EXPECT_EQ(pw::widget::shown(q->RevivePanel), c.revive);
        EXPECT_EQ(pw::widget::shown(q->FailurePanel), c.failure);
        EXPECT_EQ(q->Failed, c.failed);
        EXPECT_FLOAT_EQ(pw::Time::timeScale(), c.timeScale);
        EXPECT_EQ(pw::Wallet::get("coins"), c.coins);
        EXPECT_EQ(q->Player->tag(), "Untagged");
        EXPECT_FALSE(pw::widget::shown(q->GameBtns));
        EXPECT_FALSE(pw::widget::shown(q->mapPnl));
        // The pause button is only checked once the failure is final, and the score text only
        // where something was paid.
        if (c.failure) {
            EXPECT_FALSE(pw::widget::clickable(q->pauseBtn));
            if (c.coins) {
                EXPECT_EQ(pw::widget::text(q->scoreOnFail), "55");
            }
        }
    }
}

TEST_F(QuestTest, NoReviveOfferOnceTheQuestEndHasBegun) {
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    q->StartGame();
    meetObjective(q);
    seconds(1);
    // One second in, the first wait of 0.5 s is over but the success panel is not up yet, so the
    // death falls in the middle of the sequence. A revive offer here would stop time and the
    // sequence with it.
    q->QuestFail(true);  // the dog dies during the quest-end sequence
    EXPECT_FALSE(shown("RevivePanel"));
    EXPECT_FLOAT_EQ(pw::Time::timeScale(), 1.0f);
    seconds(3);
    EXPECT_TRUE(shown("SuccessPanel"));
    const auto paid = coins();
    // Once the success is paid, neither kind of failure may open a panel, set Failed or change the
    // balance.
    q->QuestFail(false);
    q->RaceLost();
    EXPECT_FALSE(shown("RevivePanel"));
    EXPECT_FALSE(shown("FailurePanel"));
    EXPECT_FALSE(q->Failed);
    EXPECT_EQ(coins(), paid);
}

// The reverse order of the test above: the failure comes first, and the objective is met while the
// failure panel is up. Five seconds leave room for a success that must not come.
TEST_F(QuestTest, AFailedQuestNeverCompletes) {
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    q->StartGame();
    q->QuestFail(false);
    meetObjective(q);
    seconds(5);
    EXPECT_FALSE(q->isCompleted);
    EXPECT_FALSE(shown("SuccessPanel"));
}

// ---- Saving and leaving ---------------------------------------------------------------------

TEST_F(QuestTest, SaveDataWritesThePlayersStatistics) {
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    // The new values all differ from the scene's 3, 120, 60, 7 and 90, so a stale or default value
    // would show. Health itself stays at 120 while its maximum becomes 95, so HP must hold the
    // maximum and not the current health.
    StatusC* s = findAny("Dog")->get<StatusC>();
    s->level = 4;
    s->maxHealth = 95;
    s->maxMana = 53;
    s->exp = 12;
    s->maxExp = 70;
    q->saveData();
    EXPECT_EQ(keys::Level.get(), 4);
    EXPECT_EQ(keys::HP.get(), 95);
    EXPECT_EQ(keys::MP.get(), 53);
    EXPECT_EQ(keys::Exp.get(), 12);
    EXPECT_EQ(keys::MaxExp.get(), 70);
}

TEST_F(QuestTest, SaveDataWritesNothingInADailyMissionOrWithoutAPlayer) {
    keys::DM_Progress.set(1);
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    q->saveData();
    EXPECT_FALSE(pw::Settings::hasKey("Level"));
    // Two conditions prevent a save, so the first is lifted before the second is tested; otherwise
    // the daily mission would still hide a save made without a player.
    q->isInDailyMission = false;
    q->Player.reset();
    q->saveData();
    EXPECT_FALSE(pw::Settings::hasKey("Level"));
    EXPECT_FALSE(pw::Settings::hasKey("HP"));
}

TEST_F(QuestTest, NextAndRetryStoreProgressAndLeave) {
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    // The level is the trace of a save: 8 must be stored by NextQuest and 9 by RetryQuest, so
    // neither can pass on the other's write.
    findAny("Dog")->get<StatusC>()->level = 8;
    q->NextQuest();
    EXPECT_EQ(keys::Level.get(), 8);
    EXPECT_FALSE(shown("SuccessPanel"));
    findAny("Dog")->get<StatusC>()->level = 9;
    q->RetryQuest();
    EXPECT_EQ(keys::Level.get(), 9);
    // Leaving must not carry stopped time into the next scene.
    EXPECT_FLOAT_EQ(pw::Time::timeScale(), 1.0f);
}

// ---- The in-play switch ---------------------------------------------------------------------

TEST_F(QuestTest, TheInPlaySwitchHidesAndBringsBackTheCompanions) {
    SceneSetup s = threeQuests();
    // Two clan companions, a pet, and an enemy that already follows the dog, so that one switch
    // can be seen acting on each of them.
    s.objectsExtra += R"(, {"id": "c1", "name": "Clan1", "components": [{"type": "AIfriendC"}]},
        {"id": "c2", "name": "Clan2", "components": [{"type": "AIfriendC"}]},
        {"id": "pet", "name": "Pet", "components": [{"type": "FollowPlayer"}]},
        {"id": "wolf", "name": "Wolf", "tag": "Enemy", "components": [{"type": "AIsetC", "followTarget": "@dog"}]})";
    s.managerExtra = R"(, "companions": ["@c1", "@c2"], "Pet": "@pet")";
    QuestManager* q = load(s);
    ASSERT_TRUE(q);
    // Out of play during the briefing.
    EXPECT_FALSE(shown("Clan1"));
    EXPECT_FALSE(shown("Clan2"));
    EXPECT_FALSE(shown("Pet"));
    EXPECT_TRUE(findAny("Pet")->get<FollowPlayer>()->freeze);
    EXPECT_FALSE(findAny("Wolf")->get<AIsetC>()->followTarget);
    q->StartGame();
    EXPECT_TRUE(shown("Clan1"));
    EXPECT_TRUE(shown("Clan2"));
    EXPECT_TRUE(shown("Pet"));
    EXPECT_FALSE(findAny("Pet")->get<FollowPlayer>()->freeze);
    EXPECT_EQ(findAny("Dog")->tag(), "Player");
    // The briefing already cleared the wolf's target, so it is set again here. Without this the
    // last check on it would pass even if the switch did nothing.
    findAny("Wolf")->get<AIsetC>()->followTarget = findAny("Dog");
    q->TagPlayer(false);
    EXPECT_FALSE(shown("Clan1"));
    EXPECT_FALSE(shown("Pet"));
    EXPECT_FALSE(findAny("Wolf")->get<AIsetC>()->followTarget);
    EXPECT_EQ(findAny("Dog")->tag(), "Untagged");
}

// The switch only brings back what it may show: a pet that was off when the scene loaded stays
// off, and withPet stays false.
TEST_F(QuestTest, TheInPlaySwitchLeavesUnseenCompanionsAlone) {
    SceneSetup s = threeQuests();
    s.objectsExtra += R"(, {"id": "pet", "name": "Pet", "active": false, "components": [{"type": "FollowPlayer"}]})";
    s.managerExtra = R"(, "Pet": "@pet")";
    QuestManager* q = load(s);
    ASSERT_TRUE(q);
    // Makes sure the button is on, so that finding it off afterwards is the switch's doing.
    findAny("EatBtn")->setActive(true);
    q->TagPlayer(true);
    EXPECT_EQ(findAny("Dog")->tag(), "Player");
    EXPECT_FALSE(shown("Pet"));
    EXPECT_FALSE(q->withPet);
    EXPECT_FALSE(findAny("EatBtn")->activeSelf());  // eat and drink buttons hide when not busy
}

// An emote or the level-up show puts the dog back in play when it finishes, and that can happen
// after the quest is decided. The request must then be ignored, or enemies and controls would act
// on a dog whose quest is over.
TEST_F(QuestTest, TheDogDoesNotComeBackIntoPlayAfterTheEnd) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failed" : "completed");
        pw::Engine engine;
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(threeQuests())), "end");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        engine.frame(1.0f / 60);
        QuestManager* q = QuestManager::ins;
        q->StartGame();
        if (fail) q->QuestFail(false);
        else meetObjective(q);
        q->TagPlayer(true);  // an emote or the level-up show ending
        EXPECT_EQ(q->Player->tag(), "Untagged");
    }
}

// ---- Rewards, eating and drinking -----------------------------------------------------------

TEST_F(QuestTest, RewardsByQuestIndex) {
    // With rewards on, quest index 7 gives hat 9, index 19 gives hat 7, index 4 gives the bones
    // and index 5 gives nothing. The last row repeats index 7 with rewards off, so the index alone
    // must not be enough.
    struct Case {
        int questIndex;
        bool canGetReward;
        const char* ownedKey;  // nullptr: nothing stored
        int equipped;          // -1: no hat change
        bool bones;
    };
    const Case cases[] = {
        {7, true, "1Hats 9", 9, false},
        {19, true, "1Hats 7", 7, false},
        {4, true, nullptr, -1, true},
        {5, true, nullptr, -1, false},
        {7, false, nullptr, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.questIndex);
        pw::test::FreshInstall install;  // each case starts from a new install
        pw::Engine engine;
        // The stored level counts from 1, so index 7 is stored as 8.
        keys::CurrentLevel.set(c.questIndex + 1);
        SceneSetup s;
        s.quests = "[";
        // 21 quests make 20 the last index, so the highest case, 19, is an ordinary quest and does
        // not fall into the end-of-game path.
        for (int i = 0; i < 21; ++i)
            s.quests += (i ? ", " : "") + quest("None", 0, nullptr, c.canGetReward ? R"(, "CanGetReward": true)" : "");
        s.quests += "]";
        std::string hats;
        // Ten hats, 0 to 9, so both rewarded hats exist in the list. All of them start switched
        // on, so equipping one has to switch the other nine off.
        for (int i = 0; i < 10; ++i) {
            s.objectsExtra += ", {\"id\": \"hat" + std::to_string(i) + "\", \"name\": \"Hat" + std::to_string(i) + "\"}";
            hats += std::string(i ? ", " : "") + "{\"Object\": \"@hat" + std::to_string(i) + "\"}";
        }
        s.objectsExtra += R"(, {"id": "b1", "name": "Bone1", "active": false}, {"id": "arrow", "name": "Arrow"})";
        s.managerExtra = R"(, "BoneInMouth": ["@b1"], "Character": [{"Character": "@dog", "Arrow": "@arrow", "Category": [{"Item": [)" +
                         hats + "]}]}]";
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "rewards");
        ASSERT_TRUE(staged) << loader.errorTexts().front();
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        engine.frame(1.0f / 60);
        QuestManager* q = QuestManager::ins;
        EXPECT_EQ(q->Setarrow(), engine.find("Arrow"));
        q->GetReward();
        // A hat reward stores that the hat is owned and that it is worn, and leaves only that hat
        // showing. Otherwise no worn hat may be stored, and Hat9 must still be on because no hat
        // was touched.
        if (c.ownedKey) {
            EXPECT_EQ(keys::wardrobeItem(c.ownedKey).get(), 1);
            EXPECT_EQ(keys::ItemId(0, 0).get(), c.equipped);
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(engine.find("Hat" + std::to_string(i)) != nullptr, i == c.equipped) << i;
        } else {
            EXPECT_FALSE(pw::Settings::hasKey("ItemId0 0"));
            EXPECT_TRUE(engine.find("Hat9"));
        }
        EXPECT_EQ(engine.find("Bone1") != nullptr, c.bones);
    }
}

// The drink and the quest end run side by side over several seconds. Drinking is started, started
// over after 1 s, and asked for once more half a second after the objective is met, and none of
// this may cut the end sequence short.
TEST_F(QuestTest, DrinkingDoesNotStopTheQuestEnd) {
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    q->StartGame();
    q->DrinkWater();
    seconds(1);
    q->DrinkWater();  // starts the drink over
    meetObjective(q);
    seconds(0.5f);
    q->DrinkWater();
    // Together with the half second before it, this makes 5 s since the objective was met, so both
    // the drink and the end sequence have time to finish.
    seconds(4.5f);
    EXPECT_TRUE(shown("SuccessPanel"));
    // The drink ran to its end: its ring is full, its button works again, and the dog stays out
    // of play because the quest is over.
    EXPECT_FLOAT_EQ(pw::widget::fill(pw::Ref<SceneObject>(findAny("Ring"))), 1.0f);
    // The end of the drink frees its button but must not put the dog back into play, as it would
    // in the middle of a quest.
    EXPECT_TRUE(pw::widget::clickable(pw::Ref<SceneObject>(findAny("DrinkBtn"))));
    EXPECT_EQ(findAny("Dog")->tag(), "Untagged");
}

// Reports are only summed while the quest runs: 30 and 12 make 42, held by the manager.
TEST_F(QuestTest, ExperienceReportsAddUpForTheQuestsEnd) {
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    q->GainExp(30);
    q->GainExp(12);
    EXPECT_EQ(q->pendingExp, 42);
}

// The quest's experience reaches the dog when the quest completes; a level-up plays its show,
// which ends in the same single success.
class QuestExperienceTest : public QuestTest {
protected:
    // Plays the quest through with some experience pending and compares the dog's level and
    // experience afterwards. The pending amount must be back at 0, since anything left over could
    // be handed out again.
    void expectExperienceAtTheEnd(QuestManager* q, int pending, int level, int exp) {
        ASSERT_TRUE(q);
        q->StartGame();
        q->currentScore = 30;
        q->GainExp(pending);
        meetObjective(q);
        // 900 frames, well beyond the 4 s of a plain end, because a level-up puts its show in
        // front of the success.
        seconds(15.0f);  // the end sequence, and the level-up show when there is one
        auto* status = findAny("Dog")->get<StatusC>();
        EXPECT_EQ(status->level, level);
        EXPECT_EQ(status->exp, exp);
        EXPECT_EQ(q->pendingExp, 0);
        EXPECT_TRUE(shown("SuccessPanel"));
        EXPECT_FALSE(q->expGained);
        // The show leads back into the quest end, so this is where a second payment would appear
        // as a balance above the score.
        EXPECT_EQ(coins(), q->currentScore);  // paid once
    }
};

TEST_F(QuestExperienceTest, TheQuestsExperienceGoesToTheDogWhenTheQuestCompletes) {
    // 7 plus 20 makes 27, short of the 90 needed, so the level stays at 3.
    expectExperienceAtTheEnd(load(threeQuests()), 20, 3, 27);  // 7 of 90 before
}

TEST_F(QuestExperienceTest, ALevelUpAtTheQuestsEndPlaysItsShowAndEndsInOneSuccess) {
    // 7 plus 100 makes 107, which passes 90: the level rises from 3 to 4 and the remaining 17
    // carries over.
    expectExperienceAtTheEnd(load(threeQuests()), 100, 4, 17);  // 107 - 90
    // The new level must also be stored, so that it is still there at the next launch.
    EXPECT_EQ(pw::Settings::getInt("Level"), 4);
}
