#include "platform/anim/animation_event.h"

#include "platform/core/reflect_json.h"

void pw::AnimationEvent::describe(Describe<AnimationEvent>& d) {
    d.field("time", &AnimationEvent::time);
    d.field("op", &AnimationEvent::op);
    d.field("arg", &AnimationEvent::arg);
}
