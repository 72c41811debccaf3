// MapCanvasController: the minimap radar on the screen canvas. Declared here with the player
// placement the quest manager hands over; the minimap builds the radar itself.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class MapCanvasController : public pw::Component {
public:
    static inline MapCanvasController* Instance = nullptr;

    pw::Ref<pw::SceneObject> playerTransform;  // the radar's centre

    static void describe(pw::Describe<MapCanvasController>& d) {
        d.field("playerTransform", &MapCanvasController::playerTransform);
    }
    void awake() override { Instance = this; }
    void onDestroy() override {
        if (Instance == this) Instance = nullptr;
    }
};
