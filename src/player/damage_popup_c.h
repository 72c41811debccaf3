// DamagePopupC: the floating text over a hit (the damage dealt, "Guard", a healed amount...). It
// rises by `glide` screen pixels while it lives and removes itself after `duration` seconds.
// Callers create it from its template, set `damage` and may set the text colour.
#pragma once
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/gui.h"

class DamagePopupC : public pw::Component {
public:
    pw::Vec3 targetScreenPosition{0};  // the object on screen, refreshed every frame
    std::string damage;                // the text shown
    pw::GuiStyle fontStyle;
    float duration = 0.5f;  // seconds to live
    int glide = 50;         // screen pixels of rise

    static void describe(pw::Describe<DamagePopupC>& d);
    void start() override;
    void update() override;
    void onGui() override;

    // Where the label goes this GUI pass (top-left origin), or nothing when the scene has no main
    // camera or the popup is behind it.
    std::optional<pw::Rect> labelRect() const;

private:
    pw::Routine Glide();
};
