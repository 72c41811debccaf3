// One cut-scene record of the quest manager: which quest it belongs to and when it plays.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

struct cutSceneManager {
    std::int32_t id = 0;             // copied into the played cut scene's CutScene_ID
    std::int32_t UseInLevel = 0;     // quest index it belongs to
    bool ForDailyMission = false;
    std::string Dialogues;           // whole text of a text cut scene
    pw::Ref<pw::SceneObject> CutScene;  // activated to play it
    bool UseAtLevelEnd = false;      // plays after the quest instead of before it

    static void describe(pw::Describe<cutSceneManager>& d);
};
