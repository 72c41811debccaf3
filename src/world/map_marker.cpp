#include "world/map_marker.h"

PW_COMPONENT(MapMarker)
