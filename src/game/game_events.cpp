/*
 * Gives the virtual reports empty bodies and the queries neutral answers, so a receiver can be
 * built without overriding them all. These bodies run only when a receiver exists and leaves a
 * call alone; with none registered, receiver() is null and the caller has to test for that itself.
 * questDog() makes that test, and so returns null in both cases.
 */
#include "game/game_events.h"

// What no quest does with each report: nothing; and what it answers: no dog, no quest over.
void GameEvents::enemyKilled(std::string_view, int, int) {}
void GameEvents::experienceGained(int) {}
void GameEvents::dogDied() {}
// False tells the caller that this call did not fail the quest.
bool GameEvents::needRanOut() { return false; }
void GameEvents::objectiveReached(LevelType, int) {}
void GameEvents::rewardPicked(int) {}
void GameEvents::levelledUp() {}
void GameEvents::dogLevelLoaded(int) {}
void GameEvents::dogBusy(bool, bool) {}
void GameEvents::dogInWater(bool) {}
pw::SceneObject* GameEvents::dog() { return nullptr; }
bool GameEvents::questOver() const { return false; }

// ---- combat ----
pw::SceneObject* GameEvents::combatHud(CombatHud) { return nullptr; }
int GameEvents::playerLevel() const { return 0; }
// Equal to the default playerLevel(), so a test such as level >= unlock level passes as 0 >= 0.
int GameEvents::skillUnlockLevel(int) const { return 0; }
void GameEvents::tagPlayer(bool) {}
// ---- creatures ----
LevelType GameEvents::questType() const { return LevelType::None; }
// Not 0, because 0 is a valid list index.
int GameEvents::questIndex() const { return -1; }
void GameEvents::questLost(bool) {}
void GameEvents::petSummoned(pw::SceneObject*) {}
// ---- world ----
void GameEvents::raceLost() {}
// Independent of questOver(): a receiver can have met its objective while the quest has yet to
// complete.
bool GameEvents::objectiveMet() const { return false; }
int GameEvents::currentQuestIndex() const { return -1; }
bool GameEvents::inDailyMission() const { return false; }
pw::SceneObject* GameEvents::legendaryWarning() { return nullptr; }
pw::SceneObject* GameEvents::compassArrow() { return nullptr; }

// ---- screens ----
std::vector<pw::SceneObject*> GameEvents::clanCompanions() { return {}; }
pw::SceneObject* GameEvents::petCompanion() { return nullptr; }
void GameEvents::companionsCalled(bool) {}
// ---- story ----
pw::SceneObject* GameEvents::storyHud(StoryHud) { return nullptr; }
void GameEvents::checkQuestProgress() {}
pw::SceneObject* GameEvents::questRoot(int) { return nullptr; }
bool GameEvents::freeModePlaying() const { return false; }
bool GameEvents::playStarted() const { return false; }
void GameEvents::cutSceneFinished() {}

// ---- care ----
void GameEvents::careRefreshed() {}
void GameEvents::careActionDone() {}
void GameEvents::careHintShown(pw::SceneObject*, float) {}
void GameEvents::careGuideEnded() {}
// ---- customization ----
bool GameEvents::playerModelChosen(pw::SceneObject*) { return false; }
