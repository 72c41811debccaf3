// MapMarker: the minimap marker of a tracked object. While isActive is false the icon stays
// hidden. Waits for the minimap radar: the icon's sprite, colour and its drawing on the radar.
#pragma once
#include "game/map_icon.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class MapMarker : public pw::Component, public MapIcon {
public:
    bool isActive = true;

    static void describe(pw::Describe<MapMarker>& d) {
        d.field("isActive", &MapMarker::isActive);
        d.op("hide", &MapMarker::hide);
        d.op("show", &MapMarker::show);
    }
    void hide() override { isActive = false; }
    void show() override { isActive = true; }
};
