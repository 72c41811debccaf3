// MapMarker: the minimap marker of a tracked object. At start-up it makes its icon (an image
// named "Marker" under the map's marker group), which the map controller places every frame by
// the object's ground-plane offset from the player. While isActive is false the icon stays
// hidden; a switched-off object hides its icon, and removing the object removes the icon.
// Built with the controller, in map_canvas_controller.cpp.
#pragma once
#include <string>

#include "game/map_icon.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"

class MapMarker : public pw::Component, public MapIcon {
public:
    std::string markerSprite;          // picture of the icon
    float markerSize = 6.5f;           // icon width and height, canvas units
    bool isActive = true;              // the marker may show
    pw::Ref<pw::Image> markerImage;    // the icon, made at start-up

    static void describe(pw::Describe<MapMarker>& d);
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    void show() override;
    void hide() override;
    bool isVisible() const;
    pw::Vec3 getPosition() const;
    void setLocalPos(pw::Vec2 pos);
    void setOpacity(float opacity);

private:
    bool makeIcon();
    bool m_noSprite = false;  // reported at start-up: this marker shows nothing
};
