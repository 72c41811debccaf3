/*
 * Each part looks up its rectangle when first asked and keeps it, so no start method or call order
 * is needed. The inner map also turns its rectangle into the radius within which icons are placed.
 */
#include "world/map_parts.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/image.h"

void InnerMap::describe(pw::Describe<InnerMap>& d) { d.field("_innerMapRect", &InnerMap::_innerMapRect); }

pw::UiRect* InnerMap::rect() {
    if (!_innerMapRect) _innerMapRect = get<pw::UiRect>();
    return _innerMapRect.get();
}

float InnerMap::getMapRadius() {
    const pw::UiRect* r = rect();
    if (!r) return 0.0f;
    const pw::Rect box = r->rect();
    // A rectangle of 100 by 80 with a centred pivot gives -50 and -40, hence a radius of 40. A
    // pivot on an edge makes one of them 0, and the radius with it.
    const float x = -r->pivot.x * box.width, y = -r->pivot.y * box.height;
    return std::min(std::abs(x), std::abs(y));
}

void MarkerGroup::describe(pw::Describe<MarkerGroup>& d) { d.field("_rectTransform", &MarkerGroup::_rectTransform); }

pw::UiRect* MarkerGroup::rect() {
    if (!_rectTransform) _rectTransform = get<pw::UiRect>();
    return _rectTransform.get();
}

void MapArrow::describe(pw::Describe<MapArrow>& d) { d.field("_arrowRect", &MapArrow::_arrowRect); }

pw::UiRect* MapArrow::rect() {
    // The image is checked only until a rectangle has been found.
    if (_arrowRect) return _arrowRect.get();
    if (!get<pw::Image>()) {
        if (!m_reported) pw::log::error("world", "RectTransform not found. MapArrow script must by attached to an Image.");
        m_reported = true;
        return nullptr;
    }
    _arrowRect = get<pw::UiRect>();
    return _arrowRect.get();
}

PW_COMPONENT(InnerMap)
PW_COMPONENT(MarkerGroup)
PW_COMPONENT(MapArrow)
