// BulletChildGetDamageC: a child carrier that deals its parent carrier's damage for its side.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class BulletChildGetDamageC : public pw::Component {
public:
    pw::Ref<pw::SceneObject> master;  // the parent carrier

    static void describe(pw::Describe<BulletChildGetDamageC>& d);
    void start() override;
};
