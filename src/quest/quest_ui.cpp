/*
 * Reads and writes label text, button state, image fill and the sky's time through scene
 * references. Each widget accessor tests the reference, then looks the widget up on that object;
 * if either is missing, a write does nothing and a read gives a neutral value. The sky pair shares
 * one lookup.
 */
#include "quest/quest_ui.h"

#include "platform/kits/sky.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace quest_ui {

void setText(const pw::Ref<pw::SceneObject>& label, std::string_view value) {
    if (!label) return;
    if (auto* t = label->get<pw::Text>()) t->text = std::string(value);
}

std::string text(const pw::Ref<pw::SceneObject>& label) {
    if (!label) return {};
    auto* t = label->get<pw::Text>();
    return t ? t->text : std::string();
}

void setClickable(const pw::Ref<pw::SceneObject>& button, bool on) {
    if (!button) return;
    if (auto* b = button->get<pw::Button>()) b->interactable = on;
}

// A missing button reads as false, the same as a disabled one.
bool clickable(const pw::Ref<pw::SceneObject>& button) {
    if (!button) return false;
    auto* b = button->get<pw::Button>();
    return b && b->interactable;
}

void setFill(const pw::Ref<pw::SceneObject>& image, float amount) {
    if (!image) return;
    if (auto* i = image->get<pw::Image>()) i->setFillAmount(amount);
}

float fill(const pw::Ref<pw::SceneObject>& image) {
    if (!image) return 0.0f;
    auto* i = image->get<pw::Image>();
    return i ? i->fillAmount : 0.0f;
}

namespace {
// The sky set in the scene, else the scene's main sky.
pw::Sky* skyOf(const pw::Ref<pw::SceneObject>& sky) {
    // A set object that yields no sky falls through to the main one, which can be null too, so
    // both callers test the result.
    if (sky)
        if (auto* s = sky->getInChildren<pw::Sky>(true)) return s;
    return pw::Sky::main();
}
}  // namespace

void setSkyTime(const pw::Ref<pw::SceneObject>& sky, float dayFraction) {
    if (auto* s = skyOf(sky)) s->setTimeOfDay(dayFraction);
}

float skyTime(const pw::Ref<pw::SceneObject>& sky, float fallback) {
    auto* s = skyOf(sky);
    return s ? s->timeOfDay() : fallback;
}

}  // namespace quest_ui
