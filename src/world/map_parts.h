// The parts of the minimap under its controller: the circular inner map (its radius bounds the
// icons), the marker group (parent of every icon) and the player's arrow at the centre. Each
// holds only its own screen rectangle, fetched on first use.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui_rect.h"

class InnerMap : public pw::Component {
public:
    pw::Ref<pw::UiRect> _innerMapRect;

    static void describe(pw::Describe<InnerMap>& d);
    pw::UiRect* rect();
    // The smaller of |x| and |y| of the rectangle's first (lower-left) corner, relative to its
    // pivot: the radius of a circle drawn inside it.
    float getMapRadius();
};

class MarkerGroup : public pw::Component {
public:
    pw::Ref<pw::UiRect> _rectTransform;

    static void describe(pw::Describe<MarkerGroup>& d);
    pw::UiRect* rect();
};

class MapArrow : public pw::Component {
public:
    pw::Ref<pw::UiRect> _arrowRect;

    static void describe(pw::Describe<MapArrow>& d);
    // The arrow's rectangle; null (reported once) when its object carries no image.
    pw::UiRect* rect();

private:
    bool m_reported = false;
};
