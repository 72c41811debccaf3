// MapMarker: the minimap marker of a tracked object. While isActive is false the icon stays
// hidden. The minimap builds the drawing of the icon.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class MapMarker : public pw::Component {
public:
    bool isActive = true;

    static void describe(pw::Describe<MapMarker>& d) { d.field("isActive", &MapMarker::isActive); }
};
