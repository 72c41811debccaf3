/*
 * Draws a text at its object's projected screen position and lifts it as a routine raises the
 * pixel offset, until the timed destroy set up at start removes the object.
 */
#include "player/damage_popup_c.h"

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"

void DamagePopupC::describe(pw::Describe<DamagePopupC>& d) {
    d.field("targetScreenPosition", &DamagePopupC::targetScreenPosition);
    d.field("damage", &DamagePopupC::damage);
    d.field("fontStyle", &DamagePopupC::fontStyle);
    d.field("duration", &DamagePopupC::duration).range(0, 60);
    d.field("glide", &DamagePopupC::glide);
}

void DamagePopupC::start() {
    pw::destroy(&object(), duration);
    startRoutine(Glide());
}

pw::Routine DamagePopupC::Glide() {
    for (;;) {
        // With the defaults, 0.5 s of life allows about 16 steps, so the offset climbs from 50 to
        // about 82.
        co_await pw::wait(0.03);
        glide += 2;
    }
}

void DamagePopupC::update() {
    if (pw::Camera* cam = pw::Camera::main()) targetScreenPosition = cam->worldToScreenPoint(transform().position());
}

std::optional<pw::Rect> DamagePopupC::labelRect() const {
    pw::Camera* cam = pw::Camera::main();
    if (!cam) return std::nullopt;
    pw::Vec3 p = cam->worldToScreenPoint(transform().position());
    if (p.z <= 0) return std::nullopt;
    // Projected y grows upward but GUI y grows downward, hence the flip; subtracting the offset
    // then moves the text up.
    return pw::Rect(p.x - 6, float(pw::Screen::height()) - p.y - float(glide), 200, 50);
}

void DamagePopupC::onGui() {
    if (auto r = labelRect()) pw::Gui::label(*r, damage, fontStyle);
}

PW_COMPONENT(DamagePopupC)
