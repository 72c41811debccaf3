/*
 * A marker owns one icon and asks the controller to place it on every update; the controller calls
 * back to show, hide, move and fade it. The icon is made on the first occasion when both a sprite
 * and a marker group are available. The calls that touch the icon do nothing while there is none,
 * so their order against start does not matter.
 */
#include "world/map_marker.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/ui_rect.h"
#include "world/map_canvas_controller.h"
#include "world/map_parts.h"

void MapMarker::describe(pw::Describe<MapMarker>& d) {
    d.field("markerSprite", &MapMarker::markerSprite);
    d.field("markerSize", &MapMarker::markerSize).range(0, 1e5);
    d.field("isActive", &MapMarker::isActive);
    d.field("markerImage", &MapMarker::markerImage);
    d.op("hide", &MapMarker::hide);
    d.op("show", &MapMarker::show);
}

void MapMarker::start() {
    if (markerSprite.empty()) {
        const pw::SceneObject* parent = object().parent();
        pw::log::game(object().name());
        pw::log::game(parent ? parent->name() : std::string());
        pw::log::error("world", " Please, specify the marker sprite.");
        // Remembered so that update neither repeats the search for a map nor makes an icon with no
        // picture.
        m_noSprite = true;
        return;
    }
    makeIcon();
}

bool MapMarker::makeIcon() {
    if (markerImage) return true;
    MapCanvasController* map = MapCanvasController::Instance();
    MarkerGroup* group = map ? map->group() : nullptr;
    // Without a map nothing shows; the tracked object stays as it is.
    if (!group) return false;
    // The icon is created directly under the group, so the positions given later are relative to
    // the group and not to the world.
    pw::SceneObject* icon = pw::createObject("Marker", &group->object());
    auto* rt = icon->add<pw::UiRect>();
    rt->size = pw::Vec2(markerSize, markerSize);
    rt->position = pw::Vec2(0);
    icon->transform().setLocalPosition(pw::Vec3(0));
    icon->transform().setLocalScale(pw::Vec3(1));
    auto* image = icon->add<pw::Image>();
    image->sprite = markerSprite;
    image->raycastTarget = false;
    markerImage = image;
    icon->setActive(false);
    return true;
}

void MapMarker::update() {
    if (m_noSprite) return;
    MapCanvasController* map = MapCanvasController::Instance();
    if (!map) return;
    if (!markerImage && !makeIcon()) return;
    map->checkIn(*this);
    // Icons stay upright on a turning map.
    if (markerImage) markerImage->transform().setRotation(pw::Quat(1, 0, 0, 0));
}

// Placement is reached only through update, so a marker that stops updating must hide its icon
// itself.
void MapMarker::onDisable() { hide(); }

void MapMarker::onDestroy() {
    if (markerImage) pw::destroy(&markerImage->object());
}

void MapMarker::show() {
    if (markerImage) markerImage->object().setActive(true);
}

void MapMarker::hide() {
    if (markerImage) markerImage->object().setActive(false);
}

// Reads the icon's own active flag; a marker without an icon counts as hidden.
bool MapMarker::isVisible() const { return markerImage && markerImage->object().activeSelf(); }

pw::Vec3 MapMarker::getPosition() const { return transform().position(); }

void MapMarker::setLocalPos(pw::Vec2 pos) {
    if (!markerImage) return;
    if (auto* rt = markerImage->object().get<pw::UiRect>()) rt->position = pos;
}

void MapMarker::setOpacity(float opacity) {
    if (markerImage) markerImage->color = pw::Color(1, 1, 1, opacity);
}

PW_COMPONENT(MapMarker)
