// Hint records of the tutorial panels and the guide: what one hint switches on.
#pragma once
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

// One hint: an object shown with it (optional in the guide), the pointing hand and the text.
struct BtnsInfo {
    pw::Ref<pw::SceneObject> Obj;
    pw::Ref<pw::SceneObject> animatedHand;
    pw::Ref<pw::SceneObject> infoText;

    static void describe(pw::Describe<BtnsInfo>& d);
};

namespace story {
// Switches a hint's object (if set), hand and text together.
inline void showHint(const BtnsInfo& h, bool on) {
    if (h.Obj) h.Obj->setActive(on);
    if (h.animatedHand) h.animatedHand->setActive(on);
    if (h.infoText) h.infoText->setActive(on);
}
}  // namespace story
