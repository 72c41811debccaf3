#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/core/reflect_json.h"
#include "platform/ui/ui.h"

namespace pw {

float Canvas::scaleFactorFor(CanvasScaleMode mode, Vec2 reference, float match, Vec2 screen) {
    // The player's interface scale multiplies every canvas.
    float user = 1.0f;
    if (Engine::exists())
        if (const UiService* ui = engine().findService<UiService>()) user = ui->uiScale();
    if (mode == CanvasScaleMode::ConstantPixelSize) return user;
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return user;
    // Blend in log space, so a screen twice as wide and half as high keeps scale 1 at 0.5.
    float lw = std::log2(screen.x / reference.x), lh = std::log2(screen.y / reference.y);
    return std::exp2(lw + (lh - lw) * clamp01(match)) * user;
}

float Canvas::scaleFactor() const {
    return scaleFactorFor(scaleMode, referenceResolution, matchWidthOrHeight, Screen::size());
}

Vec2 Canvas::size() const { return Screen::size() / scaleFactor(); }

void Canvas::describe(Describe<Canvas>& d) {
    d.field("scaleMode", &Canvas::scaleMode);
    d.field("referenceResolution", &Canvas::referenceResolution);
    d.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).range(0, 1);
    d.field("sortOrder", &Canvas::sortOrder);
}

PW_COMPONENT(Canvas)

}  // namespace pw
