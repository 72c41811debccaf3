#include "platform/ui/scroll_view.h"

#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace pw {

void ScrollView::setNormalizedPosition(Vec2 p) {
    horizontalNormalizedPosition = clamp01(p.x);
    verticalNormalizedPosition = clamp01(p.y);
    applyToContent();
}

void ScrollView::applyToContent() {
    horizontalNormalizedPosition = clamp01(horizontalNormalizedPosition);
    verticalNormalizedPosition = clamp01(verticalNormalizedPosition);
    UiRect* view = get<UiRect>();
    SceneObject* c = content.get();
    UiRect* cr = c ? c->get<UiRect>() : nullptr;
    if (!view || !cr) return;
    Rect v = view->rect();
    Rect r = cr->rect();
    // How far the content sticks out of the viewport on each axis; a smaller content does not move.
    float extraX = std::max(0.0f, r.width - v.width);
    float extraY = std::max(0.0f, r.height - v.height);
    if (horizontal) {
        // Position 0: the content's left edge at the viewport's left; 1: right edges aligned.
        float wantLeft = v.x - extraX * horizontalNormalizedPosition;
        cr->position.x += wantLeft - r.x;
    }
    if (vertical) {
        // Position 1: the content's top at the viewport's top; 0: bottoms aligned.
        float wantBottom = v.y - extraY * verticalNormalizedPosition;
        cr->position.y += wantBottom - r.y;
    }
}

void ScrollView::scrollBy(Vec2 screenDelta) {
    UiRect* view = get<UiRect>();
    SceneObject* c = content.get();
    UiRect* cr = c ? c->get<UiRect>() : nullptr;
    if (!view || !cr) return;
    float s = view->scaleFactor();
    Vec2 delta = screenDelta / (s > 0 ? s : 1.0f);
    Rect v = view->rect();
    Rect r = cr->rect();
    float extraX = r.width - v.width, extraY = r.height - v.height;
    Vec2 p = normalizedPosition();
    // Content follows the pointer: dragging left shows more of the right side.
    if (horizontal && extraX > 0) p.x -= delta.x / extraX;
    if (vertical && extraY > 0) p.y -= delta.y / extraY;
    setNormalizedPosition(p);
}

void ScrollView::onEnable() { Ui::service().addScrollView(this); }
void ScrollView::onDisable() { Ui::service().removeScrollView(this); }

void ScrollView::describe(Describe<ScrollView>& d) {
    d.field("content", &ScrollView::content);
    d.field("horizontal", &ScrollView::horizontal);
    d.field("vertical", &ScrollView::vertical);
    d.field("horizontalNormalizedPosition", &ScrollView::horizontalNormalizedPosition).range(0, 1);
    d.field("verticalNormalizedPosition", &ScrollView::verticalNormalizedPosition).range(0, 1);
}

PW_COMPONENT(ScrollView)

}  // namespace pw
