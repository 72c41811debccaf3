// GainEXPC: grants experience once, to the player, when its scene object starts.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class GainEXPC : public pw::Component {
public:
    std::int32_t expGain = 20;
    pw::Ref<pw::SceneObject> player;

    static void describe(pw::Describe<GainEXPC>& d);
    void start() override;
};
