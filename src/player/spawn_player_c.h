// SpawnPlayerC: places the player when a scene starts: at the spawn point its status names, or,
// when the scene has no dog at all, as a new copy of the player template at this object. The
// start position is stored ("PlayerX", "PlayerY", "PlayerZ"), and only one main camera is kept.
// A dog held by the quest manager counts as present even while out of play (untagged).
#pragma once
#include <string>

#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class SpawnPlayerC : public pw::Component {
public:
    pw::Asset<pw::ObjectTemplate> player;  // the player template
    pw::Ref<pw::SceneObject> mainCam;
    // Set by a loaded game: the dog keeps its loaded place instead of the spawn point.
    static inline bool onLoadGame = false;
    // Set by a teleport to another scene: the spawn point the dog takes there, read once by the
    // next SpawnPlayerC that starts (it wins over the name the dog's status carries).
    static inline std::string nextSpawnName;

    static void describe(pw::Describe<SpawnPlayerC>& d);
    void start() override;

    // The dog in the scene: the quest manager's, else the object tagged "Player".
    static pw::SceneObject* existingPlayer();
};
