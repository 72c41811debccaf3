// Short forms for game code that drives screens through scene objects: panels and cameras are
// objects switched on and off; labels, buttons and images are the objects that carry the widgets.
// Every helper does nothing (or reads as empty) when the object does not exist.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/scene_object.h"

namespace pw::widget {

// Switches the object on or off; nothing when it does not exist.
inline void show(const pw::Ref<pw::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}
// Switched on itself (its parents aside); false when it does not exist.
inline bool shown(const pw::Ref<pw::SceneObject>& o) { return o && o->activeSelf(); }

// The text of the label on `label`.
void setText(const pw::Ref<pw::SceneObject>& label, std::string_view text);
std::string text(const pw::Ref<pw::SceneObject>& label);
// Whether the button on `button` reacts to presses.
void setClickable(const pw::Ref<pw::SceneObject>& button, bool on);
bool clickable(const pw::Ref<pw::SceneObject>& button);

// The fill amount (0..1) of the image on `image`.
void setFill(const pw::Ref<pw::SceneObject>& image, float amount);
float fill(const pw::Ref<pw::SceneObject>& image);

}  // namespace pw::widget
