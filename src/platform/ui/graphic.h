// Graphic: what the screen objects that draw something share: a colour and whether a press on
// it is caught (a caught press goes to the button on the object or above it; nothing below it
// sees the press).
#pragma once
#include "platform/core/scene_object.h"
#include "platform/core/math.h"

namespace pw {

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    static void describe(Describe<Graphic>& d);
};

}  // namespace pw
