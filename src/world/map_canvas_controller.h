// MapCanvasController: the circular minimap radar on the screen canvas. It places each tracked
// object's icon (MapMarker) inside the inner map by the object's ground-plane offset from the
// player: from the centre at distance 0 to the rim at radarDistance, then on the rim fading out
// to maxRadarDistance (or hidden at once with hideOutOfRadius); beyond that, switched off or gone,
// icons hide. Either the map turns with the player's heading or the arrow at its centre does.
// There is one controller per scene, reached through Instance().
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui_rect.h"

class InnerMap;
class MapArrow;
class MarkerGroup;
class MapMarker;

class MapCanvasController : public pw::Component {
public:
    static inline MapCanvasController* _instance = nullptr;

    pw::Ref<pw::SceneObject> playerTransform;  // the radar's centre; without it nothing is placed
    float radarDistance = 10.0f;     // world units shown inside the map
    bool hideOutOfRadius = true;     // hide, rather than fade, icons beyond radarDistance
    bool useOpacity = true;          // fade icons between the two distances
    float maxRadarDistance = 10.0f;  // beyond this an icon is hidden
    bool rotateMap = false;          // the map turns with the player (else the arrow turns)
    float scale = 1.0f;              // multiplies both distances
    float minimalOpacity = 0.3f;
    pw::Ref<pw::UiRect> mapRect;     // own rectangle: what turns with rotateMap
    pw::Ref<InnerMap> innerMap;
    pw::Ref<MapArrow> mapArrow;
    pw::Ref<MarkerGroup> markerGroup;
    float innerMapRadius = 0.0f;     // canvas units, from innerMap

    static void describe(pw::Describe<MapCanvasController>& d);
    static void resetClass();
    // The scene's single controller: found on first use; none, or more than one, is reported
    // (once per scene) and gives null.
    static MapCanvasController* Instance();

    void start() override;
    void update() override;
    void onDestroy() override;

    void checkIn(MapMarker& marker);
    float distanceToPlayer(pw::Vec3 other) const;
    // The marker group, looked for again while it is missing.
    MarkerGroup* group();

private:
    void findParts(bool report);
    static inline bool s_reported = false;
    static inline long s_failedFrame = -1;
    bool m_reportedRange = false;
    bool m_reportedOpacity = false;
};
