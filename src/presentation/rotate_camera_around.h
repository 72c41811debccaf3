// RotateCameraAround: circles a camera around a point, facing it: each frame the camera looks at
// `ObjectLookAt` and then turns `speed` degrees per second around it about the world's up axis.
// `cam` defaults to the main camera's object and `ObjectLookAt` to this component's object.
//   {"type": "RotateCameraAround", "cam": "@camera", "speed": 10}
#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace pw {
class SceneObject;
}

class RotateCameraAround : public pw::Component {
public:
    pw::Ref<pw::SceneObject> cam;
    pw::Ref<pw::SceneObject> ObjectLookAt;
    float speed = 10;  // degrees per second

    static void describe(pw::Describe<RotateCameraAround>& d);
    void start() override;
    void update() override;
};
