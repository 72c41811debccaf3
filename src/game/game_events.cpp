#include "game/game_events.h"

// What no quest does with each report: nothing; and what it answers: no dog, no quest over.
void GameEvents::enemyKilled(std::string_view, int, int) {}
void GameEvents::experienceGained(int) {}
void GameEvents::dogDied() {}
bool GameEvents::needRanOut() { return false; }
void GameEvents::objectiveReached(LevelType, int) {}
void GameEvents::rewardPicked(int) {}
void GameEvents::levelledUp() {}
void GameEvents::dogLevelLoaded(int) {}
void GameEvents::dogBusy(bool, bool) {}
void GameEvents::dogInWater(bool) {}
pw::SceneObject* GameEvents::dog() { return nullptr; }
bool GameEvents::questOver() const { return false; }

// ---- world ----
void GameEvents::raceLost() {}
bool GameEvents::objectiveMet() const { return false; }
int GameEvents::currentQuestIndex() const { return -1; }
bool GameEvents::inDailyMission() const { return false; }
pw::SceneObject* GameEvents::legendaryWarning() { return nullptr; }
pw::SceneObject* GameEvents::compassArrow() { return nullptr; }
