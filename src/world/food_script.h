// FoodScript: a food spot that plays its eating clip when the dog steps on it, in the first
// quest only (the stored "currentQuest" is 0).
#pragma once
#include "platform/anim/animation.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class FoodScript : public pw::Component {
public:
    pw::Ref<pw::Animation> Eat;  // the clip player on this object

    static void describe(pw::Describe<FoodScript>& d);
    void start() override;
    void onTriggerEnter(pw::Collider& other) override;
};

// Findable: marks an object the dog can find; it has no behaviour of its own.
class Findable : public pw::Component {
public:
    bool Temp = false;
    pw::Ref<pw::Component> Quest;  // the quest manager, found at start-up

    static void describe(pw::Describe<Findable>& d);
    void start() override;
};
