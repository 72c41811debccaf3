/*
 * Resolves a screen object's rectangle by walking up its parents: each rectangle is laid out
 * inside the one above it, until a canvas, or the default canvas when there is none, supplies the
 * outermost one. Nothing is stored here, so a changed anchor or position shows at the next call.
 * Pixels come last, by scaling the finished canvas-unit rectangle.
 */
#include "platform/ui/ui_rect.h"

#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"

namespace pw {

namespace {

const Vec2 kDefaultReference{1920, 1080};

Rect canvasRect(const Canvas* c) {
    Vec2 size = c ? c->size() : Screen::size() / Canvas::scaleFactorFor(CanvasScaleMode::ScaleWithScreenSize,
                                                                          kDefaultReference, 0.5f, Screen::size());
    return Rect(0, 0, size.x, size.y);
}

// The rectangle children of `o` are laid out in; objects without a layout pass it through.
Rect layoutRectOf(const SceneObject* o) {
    for (; o; o = o->parent()) {
        // An object carrying both a canvas and a UiRect counts as the canvas, as in rect().
        if (const Canvas* c = o->get<Canvas>()) return canvasRect(c);
        if (const UiRect* r = o->get<UiRect>()) return r->rect();
    }
    return canvasRect(nullptr);
}

}  // namespace

Rect UiRect::rect() const {
    if (const Canvas* c = get<Canvas>()) return canvasRect(c);
    Rect p = layoutRectOf(object().parent());
    float ax0 = p.x + anchorMin.x * p.width, ax1 = p.x + anchorMax.x * p.width;
    float ay0 = p.y + anchorMin.y * p.height, ay1 = p.y + anchorMax.y * p.height;
    // Stretched over a 1920 wide parent (anchors 0 and 1, position 0), size.x -40 gives w 1880;
    // with pivot 0.5, px is 960 and the left edge 20.
    float w = (ax1 - ax0) + size.x;
    float h = (ay1 - ay0) + size.y;
    float px = ax0 + (ax1 - ax0) * pivot.x + position.x;
    float py = ay0 + (ay1 - ay0) * pivot.y + position.y;
    return Rect(px - pivot.x * w, py - pivot.y * h, w, h);
}

Canvas* UiRect::canvas() const {
    for (SceneObject* o = &object(); o; o = o->parent())
        if (Canvas* c = o->get<Canvas>()) return c;
    return nullptr;
}

float UiRect::scaleFactor() const {
    if (const Canvas* c = canvas()) return c->scaleFactor();
    return Canvas::scaleFactorFor(CanvasScaleMode::ScaleWithScreenSize, kDefaultReference, 0.5f, Screen::size());
}

Rect UiRect::screenRect() const {
    Rect r = rect();
    float s = scaleFactor();
    // Canvas rectangles start at (0, 0), so scaling needs no offset.
    return Rect(r.x * s, r.y * s, r.width * s, r.height * s);
}

void UiRect::describe(Describe<UiRect>& d) {
    d.field("anchorMin", &UiRect::anchorMin);
    d.field("anchorMax", &UiRect::anchorMax);
    d.field("pivot", &UiRect::pivot);
    d.field("position", &UiRect::position);
    d.field("size", &UiRect::size);
}

PW_COMPONENT(UiRect)

}  // namespace pw
