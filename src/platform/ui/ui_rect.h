// UiRect: the layout of a screen object, relative to its parent's rectangle (or the canvas):
// anchors (fractions of the parent's rectangle the corners follow), a pivot (the point of this
// rectangle that `position` places), a position offset and a size added to the anchors' span.
// With both anchors at one point, `size` is simply the size; with anchors (0,0)-(1,1) and size 0
// the rectangle fills its parent.
//
// Units are canvas units: the reference resolution of the canvas (1920 x 1080 by default), which
// the canvas scales to the screen.
#pragma once
#include "platform/core/scene_object.h"
#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace pw {

class Canvas;

class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};  // offset of the pivot from the anchors' reference point
    Vec2 size{100, 100};  // added to the span between the anchors

    // The rectangle in canvas units, bottom-left origin, relative to the canvas.
    Rect rect() const;
    // The rectangle on the screen in pixels, bottom-left origin.
    Rect screenRect() const;
    bool containsScreenPoint(Vec2 screenPoint) const { return screenRect().contains(screenPoint); }
    // The canvas this object is drawn on (the nearest one above it), or nullptr for the default
    // canvas: the whole screen at the reference resolution.
    Canvas* canvas() const;
    // Pixels per canvas unit for this object.
    float scaleFactor() const;

    static void describe(Describe<UiRect>& d);
};

}  // namespace pw
