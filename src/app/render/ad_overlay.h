// The local ad network's ads as a player sees them in a window: a full-screen ad with its
// countdown and a close button, and banners or medium rectangles at their screen positions.
// Clicking the ad or the close button reports to the ad network.
#pragma once
#include <imgui.h>

#include "app/render/ui_drawer.h"

namespace pw {
class AdNetwork;
}

namespace pw::gl {

void drawAds(AdNetwork& ads, ImDrawList* dl, Vec2 screen, const UiFonts& fonts);

}  // namespace pw::gl
