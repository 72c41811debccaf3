/*
 * Reads and writes one widget property through an object reference, checking first the reference
 * and then the widget, so an object without the matching widget is treated like a missing one.
 */
#include "platform/ui/widgets.h"

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace pw::widget {

void setText(const Ref<SceneObject>& label, std::string_view value) {
    if (!label) return;
    if (auto* t = label->get<Text>()) t->text = std::string(value);
}

std::string text(const Ref<SceneObject>& label) {
    if (!label) return {};
    auto* t = label->get<Text>();
    // An empty result can mean no label, no Text on it, or a Text that is empty.
    return t ? t->text : std::string();
}

void setClickable(const Ref<SceneObject>& button, bool on) {
    if (!button) return;
    if (auto* b = button->get<Button>()) b->interactable = on;
}

bool clickable(const Ref<SceneObject>& button) {
    if (!button) return false;
    auto* b = button->get<Button>();
    // Reads only the flag, so a hidden button can still count as clickable.
    return b && b->interactable;
}

void setFill(const Ref<SceneObject>& image, float amount) {
    if (!image) return;
    if (auto* i = image->get<Image>()) i->setFillAmount(amount);
}

float fill(const Ref<SceneObject>& image) {
    if (!image) return 0.0f;
    auto* i = image->get<Image>();
    return i ? i->fillAmount : 0.0f;
}

}  // namespace pw::widget
