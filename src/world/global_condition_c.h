// GlobalConditionC: a condition trigger on the world's event table. When entry `eventId` of
// `eventVar` reaches `conditionValue` it acts on its target (0 copy it here, 1 wake it, 2 remove
// it, 3 send it `sendMsgTo`) and, with `destroyWhenPass`, removes itself. The class-wide flags are
// WorldFlags' (inherited, so GlobalConditionC::freezeAll is WorldFlags::freezeAll): switches that
// every subsystem reads and that are cleared at every scene load.
#pragma once
#include <cstdint>
#include <string>

#include "game/world_flags.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class GlobalConditionC : public pw::Component, public WorldFlags {
public:
    std::int32_t eventId = 1;          // entry of eventVar, 0..19
    std::int32_t conditionValue = 1;
    pw::Ref<pw::SceneObject> targetObject;
    std::int32_t eventAction = 0;      // 0 copy, 1 activate, 2 remove, 3 message
    std::string sendMsgTo;             // operation called on the target (no receiver required)
    bool keepUpdate = false;           // check every frame
    bool checkFromStart = true;
    bool destroyWhenPass = true;

    static void describe(pw::Describe<GlobalConditionC>& d);
    void start() override;
    void update() override;

    void CheckCondition();

private:
    bool m_passed = false;     // passed and removing itself
    bool m_warnedId = false;
    bool m_warnedTarget = false;
};
