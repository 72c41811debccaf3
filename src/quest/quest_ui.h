// The screen and sky operations the quest manager needs, over the engine's UI model and sky kit:
// panels and cameras are objects switched on and off; labels and buttons are the objects that
// carry the UI widgets.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/scene_object.h"

namespace quest_ui {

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

// The time of day (fraction of a day) of the sky on `sky`, or of the scene's main sky when
// `sky` is not set; without a sky, setting does nothing and reading gives `fallback`.
void setSkyTime(const pw::Ref<pw::SceneObject>& sky, float dayFraction);
float skyTime(const pw::Ref<pw::SceneObject>& sky, float fallback);

}  // namespace quest_ui
