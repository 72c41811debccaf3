// ActivateOnCollision: wakes the objects of an area when the dog comes within `activeDistance`
// (the radius of the sphere volume on this object) and puts them to sleep, their map markers
// hidden, when it leaves. Per-quest rules switch the volume off; a legendary-animal area also
// shows the quest's warning for 2.5 seconds on entry.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class ActivateOnCollision : public pw::Component {
public:
    std::vector<pw::Ref<pw::SceneObject>> Objects;  // woken near the dog, put to sleep when it leaves
    float activeDistance = 45.0f;
    bool stopCollision = false;             // the per-quest switch-off rules apply
    std::vector<std::int32_t> dontWorkInLevel;  // quests in which the activator is off
    bool useInDM = false;
    std::int32_t dontWorkInDM = 0;          // the daily mission in which it is off (with useInDM)
    bool hasLegendaryAnimal = false;
    std::int32_t x = 0;

    static void describe(pw::Describe<ActivateOnCollision>& d);
    void start() override;
    void onTriggerEnter(pw::Collider& other) override;
    void onTriggerStay(pw::Collider& other) override;
    void onTriggerExit(pw::Collider& other) override;

private:
    pw::Routine HideWarning(pw::Ref<pw::SceneObject> warning);
};
