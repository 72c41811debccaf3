// Joystick: the on-screen stick. A finger pressed inside its rectangle drags the knob; the knob's
// offset from the centre, over the radius, is the stick's value (length at most 1), which feeds
// the named axes as the keyboard and game controller do. Letting go returns it to 0.
#pragma once
#include <string>

#include "platform/core/math.h"
#include "platform/ui/graphic.h"

namespace pw {

class Joystick : public Graphic {
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float radius = 0.0f;     // canvas units the knob travels; 0 is half the rectangle's smaller side
    float deadZone = 0.05f;  // values shorter than this read 0
    std::string knobSprite;  // what the front end draws for the knob

    Vec2 value() const { return m_value; }
    bool held() const { return m_held; }

    // Called by the input service for the finger that pressed the stick.
    void pointerDown(Vec2 screenPoint);
    void pointerMove(Vec2 screenPoint);
    void pointerUp();

    void onEnable() override;
    void onDisable() override;
    static void describe(Describe<Joystick>& d);

private:
    Vec2 m_value{0};
    bool m_held = false;
};

}  // namespace pw
