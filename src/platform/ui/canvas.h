// Canvas: the root of a set of screen objects. It covers the whole screen; with the default
// scale mode its children are laid out at the reference resolution and scaled to the screen,
// matching the width, the height or a blend of both (as phones of any shape show the same HUD).
#pragma once
#include <array>
#include <string_view>

#include "platform/core/scene_object.h"
#include "platform/core/math.h"

namespace pw {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

template <>
struct EnumNames<CanvasScaleMode> {
    static constexpr std::array<std::string_view, 2> names{"ConstantPixelSize", "ScaleWithScreenSize"};
};

class Canvas : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;  // 0 follows the width, 1 the height (0..1)
    int sortOrder = 0;                // canvases with a higher order are drawn above

    // Pixels per canvas unit on the current screen.
    float scaleFactor() const;
    // The canvas size in canvas units.
    Vec2 size() const;

    // The same rules for the default canvas (screen objects under no canvas).
    static float scaleFactorFor(CanvasScaleMode mode, Vec2 reference, float match, Vec2 screen);

    static void describe(Describe<Canvas>& d);
};

}  // namespace pw
