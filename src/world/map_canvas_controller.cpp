// The minimap: the radar controller and the markers it places (MapMarker is built here with
// the controller it depends on, so the two never include each other).
#include "world/map_canvas_controller.h"

#include <cmath>

#include "platform/core/class_reset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/ui_rect.h"
#include "world/map_marker.h"
#include "world/map_parts.h"

void MapCanvasController::describe(pw::Describe<MapCanvasController>& d) {
    d.field("playerTransform", &MapCanvasController::playerTransform);
    d.field("radarDistance", &MapCanvasController::radarDistance).range(-1e6, 1e6);
    d.field("hideOutOfRadius", &MapCanvasController::hideOutOfRadius);
    d.field("useOpacity", &MapCanvasController::useOpacity);
    d.field("maxRadarDistance", &MapCanvasController::maxRadarDistance).range(-1e6, 1e6);
    d.field("rotateMap", &MapCanvasController::rotateMap);
    d.field("scale", &MapCanvasController::scale).range(-1e6, 1e6);
    d.field("minimalOpacity", &MapCanvasController::minimalOpacity).range(0, 1);
    d.field("mapRect", &MapCanvasController::mapRect);
    d.field("innerMap", &MapCanvasController::innerMap);
    d.field("mapArrow", &MapCanvasController::mapArrow);
    d.field("markerGroup", &MapCanvasController::markerGroup);
    d.field("innerMapRadius", &MapCanvasController::innerMapRadius);
}

// Lets a missing or duplicate controller be reported again and the search run again. Frame -1
// stands for no failed search yet.
void MapCanvasController::resetClass() {
    s_reported = false;
    s_failedFrame = -1;
}

// The found controller is cached until it is destroyed, so a second one added later goes unnoticed
// while the first lives. Callers must handle null.
MapCanvasController* MapCanvasController::Instance() {
    if (_instance && !_instance->destroyed()) return _instance;
    _instance = nullptr;
    // A failed search is not repeated within the frame (every marker asks).
    const long frame = pw::Time::frameCount();
    if (s_failedFrame == frame) return nullptr;
    std::vector<MapCanvasController*> all = pw::engine().findObjectsOfType<MapCanvasController>(true);
    // Controllers already destroyed but still listed are dropped first, so that one on its way out
    // is not counted as a duplicate.
    std::erase_if(all, [](MapCanvasController* c) { return c->destroyed(); });
    if (all.size() == 1) {
        _instance = all.front();
        return _instance;
    }
    s_failedFrame = frame;
    if (!s_reported)
        pw::log::error("world", "{}", all.empty() ? "You should add Map prefab to your canvas"
                                                  : "You have more than one MapCanvasController in the scene.");
    s_reported = true;
    return nullptr;
}

void MapCanvasController::onDestroy() {
    // Only the cached controller clears the pointer; removing a duplicate must not drop the one in
    // use.
    if (_instance == this) _instance = nullptr;
}

void MapCanvasController::start() {
    if (!playerTransform) pw::log::error("world", "You must specify the player transform");
    if (!mapRect) mapRect = get<pw::UiRect>();
    // Missing parts are reported from here only. The later searches in update and group are
    // silent, so a missing part does not fill the log every frame.
    findParts(true);
}

// Looks only for the parts still missing, so references set beforehand are kept. The radius is
// read again on each call that has an inner map, but once all parts are present update stops
// calling this, and a later resize of the map is not picked up.
void MapCanvasController::findParts(bool report) {
    if (!innerMap) {
        innerMap = object().getInChildren<InnerMap>(true);
        if (!innerMap && report) pw::log::error("world", "InnerMap component is missing from children");
    }
    if (!mapArrow) {
        mapArrow = object().getInChildren<MapArrow>(true);
        if (!mapArrow && report) pw::log::error("world", "MapArrow component is missing from children");
    }
    if (!markerGroup) {
        markerGroup = object().getInChildren<MarkerGroup>(true);
        if (!markerGroup && report)
            pw::log::error("world", "MerkerGroup component is missing. It must be a child of InnerMap");
    }
    if (innerMap) innerMapRadius = innerMap->getMapRadius();
}

MarkerGroup* MapCanvasController::group() {
    // A marker may ask for the group before this controller's start has run, so the search cannot
    // be left to start.
    if (!markerGroup) findParts(false);
    return markerGroup.get();
}

// Turns either the map or the arrow by the player's heading. The signs are opposite because the
// relative turn is the same: at yaw 90 the map goes to +90 about z, or the arrow to -90.
void MapCanvasController::update() {
    if (!playerTransform) return;
    if (!innerMap || !mapArrow || !markerGroup) findParts(false);
    const float yaw = playerTransform->transform().eulerAngles().y;
    pw::UiRect* arrow = mapArrow ? mapArrow->rect() : nullptr;
    if (rotateMap) {
        if (mapRect) mapRect->transform().setLocalEulerAngles(pw::Vec3(0, 0, yaw));
        // The arrow is set upright after the map has turned, as turning a parent would carry its
        // child along with it.
        if (arrow) arrow->transform().setRotation(pw::Quat(1, 0, 0, 0));
    } else if (arrow) {
        arrow->transform().setLocalEulerAngles(pw::Vec3(0, 0, -yaw));
    }
}

// Height is ignored: an object 3 away in x and 4 in z is at distance 5, however high it stands.
// Without a player the result is 0.
float MapCanvasController::distanceToPlayer(pw::Vec3 other) const {
    if (!playerTransform) return 0.0f;
    const pw::Vec3 p = playerTransform->transform().position();
    return std::hypot(other.x - p.x, other.z - p.z);
}

// Called by each marker from its own update. It decides whether the icon shows, then sets its
// place and opacity. Without a player the icon is left just as it was.
void MapCanvasController::checkIn(MapMarker& marker) {
    if (!playerTransform) return;
    if (!marker.isActive) {
        if (marker.isVisible()) marker.hide();
        return;
    }
    const float R = radarDistance * scale, M = maxRadarDistance * scale;
    // Written as a negated test so that NaN is caught along with zero and negative values. The
    // division by R further down depends on this.
    if (!(R > 0.0f)) {
        if (!m_reportedRange)
            pw::log::error("world", "MapCanvasController on \"{}\": the radar distance {} shows nothing; icons stay hidden",
                           object().name(), R);
        m_reportedRange = true;
        if (marker.isVisible()) marker.hide();
        return;
    }
    const pw::Vec3 at = marker.getPosition();
    const float d = distanceToPlayer(at);
    float place = d, opacity = 1.0f;
    if (d > R) {
        // An object exactly at either distance is still inside it, since both comparisons are
        // strict.
        if (hideOutOfRadius || d > M) {
            if (marker.isVisible()) marker.hide();
            return;
        }
        if (useOpacity) {
            if (!(M - R > 0.0f)) {
                if (!m_reportedOpacity) pw::log::error("world", "Max radar distance should be bigger than radar distance");
                m_reportedOpacity = true;
                return;
            }
            // Fades linearly, but not below minimalOpacity. With R 10, M 20 and a minimum of 0.3,
            // distance 15 gives 0.5, while 19 would give 0.1 and is raised to 0.3.
            opacity = std::max(1.0f - (d - R) / (M - R), minimalOpacity);
        }
        // Beyond R the icon is held on the rim, and only its direction still follows the object.
        place = R;
    }
    if (!marker.isVisible()) marker.show();
    const pw::Vec3 p = playerTransform->transform().position();
    // World x becomes map x and world z becomes map y.
    pw::Vec2 dir(at.x - p.x, at.z - p.z);
    const float len = std::hypot(dir.x, dir.y);
    // No offset at all: the icon sits at the centre.
    dir = len > 0.0f ? dir / len : pw::Vec2(0);
    // Half the icon's size is taken off the radius so that the icon's edge, not its centre, meets
    // the rim. With an inner radius of 50 and a marker size of 6.5 the rim lies at 46.75, and an
    // object at half of R sits 23.375 from the centre.
    marker.setLocalPos(dir * (place / R) * (innerMapRadius - marker.markerSize * 0.5f));
    marker.setOpacity(opacity);
}

// ---- MapMarker ----

void MapMarker::describe(pw::Describe<MapMarker>& d) {
    d.field("markerSprite", &MapMarker::markerSprite);
    d.field("markerSize", &MapMarker::markerSize).range(0, 1e5);
    d.field("isActive", &MapMarker::isActive);
    d.field("markerImage", &MapMarker::markerImage);
    d.op("hide", &MapMarker::hide);
    d.op("show", &MapMarker::show);
}

// Without a sprite the marker is switched off for good: update returns early from then on, even if
// a sprite is assigned later.
void MapMarker::start() {
    if (markerSprite.empty()) {
        const pw::SceneObject* parent = object().parent();
        pw::log::game(object().name());
        pw::log::game(parent ? parent->name() : std::string());
        pw::log::error("world", " Please, specify the marker sprite.");
        m_noSprite = true;
        return;
    }
    makeIcon();
}

// Returns whether an icon exists afterwards, and does nothing if there already is one, so it can
// be called repeatedly.
bool MapMarker::makeIcon() {
    if (markerImage) return true;
    MapCanvasController* map = MapCanvasController::Instance();
    MarkerGroup* group = map ? map->group() : nullptr;
    // Without a map nothing shows; the tracked object stays as it is.
    if (!group) return false;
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
    // Hidden until checkIn has placed it; otherwise it could show at the map's centre first.
    icon->setActive(false);
    return true;
}

void MapMarker::update() {
    if (m_noSprite) return;
    MapCanvasController* map = MapCanvasController::Instance();
    if (!map) return;
    // The map or its group may not have been found at start-up, so the icon is tried again here
    // until it can be made.
    if (!markerImage && !makeIcon()) return;
    map->checkIn(*this);
    // Icons stay upright on a turning map.
    if (markerImage) markerImage->transform().setRotation(pw::Quat(1, 0, 0, 0));
}

void MapMarker::onDisable() { hide(); }

void MapMarker::onDestroy() {
    // The icon's parent is the marker group, not the tracked object, so it would outlive the
    // marker if it were not destroyed here.
    if (markerImage) pw::destroy(&markerImage->object());
}

void MapMarker::show() {
    if (markerImage) markerImage->object().setActive(true);
}

void MapMarker::hide() {
    if (markerImage) markerImage->object().setActive(false);
}

bool MapMarker::isVisible() const { return markerImage && markerImage->object().activeSelf(); }

pw::Vec3 MapMarker::getPosition() const { return transform().position(); }

void MapMarker::setLocalPos(pw::Vec2 pos) {
    if (!markerImage) return;
    if (auto* rt = markerImage->object().get<pw::UiRect>()) rt->position = pos;
}

void MapMarker::setOpacity(float opacity) {
    // The whole colour is replaced, so any tint set on the image is lost and only the opacity
    // varies.
    if (markerImage) markerImage->color = pw::Color(1, 1, 1, opacity);
}


PW_CLASS_RESET(MapCanvasController::resetClass);
PW_COMPONENT(MapCanvasController)
PW_COMPONENT(MapMarker)
