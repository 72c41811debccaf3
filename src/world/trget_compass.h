// TrgetCompass: points the active character's compass arrow at a target point, turning it about
// the vertical only, until the arrow comes within `DeactivateDistance`; then the arrow hides and
// the compass is done for good. Without an arrow or a target it is done at once.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class TrgetCompass : public pw::Component {
public:
    pw::Ref<pw::SceneObject> Arrow;        // the character's compass arrow
    pw::Ref<pw::SceneObject> TargetPoint;
    float DeactivateDistance = 5.0f;
    bool end = false;                      // the target has been reached

    static void describe(pw::Describe<TrgetCompass>& d);
    void start() override;
    void update() override;
};

// MinimapOnOffC: the M key (or a button bound to OnOffCamera) switches the minimap on and off.
class MinimapOnOffC : public pw::Component {
public:
    pw::Ref<pw::SceneObject> minimapCam;  // the object that shows the minimap

    static void describe(pw::Describe<MinimapOnOffC>& d);
    void update() override;
    void OnOffCamera();
};
