/*
 * Names the record's fields for reflection; the record only holds data here, and nothing in it
 * starts or times a cut scene.
 */
#include "story/cut_scene_manager.h"

#include "platform/core/reflect_json.h"

void cutSceneManager::describe(pw::Describe<cutSceneManager>& d) {
    d.field("id", &cutSceneManager::id);
    d.field("UseInLevel", &cutSceneManager::UseInLevel);
    d.field("ForDailyMission", &cutSceneManager::ForDailyMission);
    d.field("Dialogues", &cutSceneManager::Dialogues);
    d.field("CutScene", &cutSceneManager::CutScene);
    d.field("UseAtLevelEnd", &cutSceneManager::UseAtLevelEnd);
}
