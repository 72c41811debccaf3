#include "world/map_canvas_controller.h"

PW_COMPONENT(MapCanvasController)
