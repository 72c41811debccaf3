// CaptionOverlay: a line on screen for each sound that carries meaning while it is heard (a howl,
// a warning, a growl or roar out of sight), for players who cannot hear it. The texts are the
// captions of the clips (or sources) playing now; the overlay shows them only when the player's
// setting "interface.captions" is 1. Its own object stays active; the label is shown and hidden.
//
//   {"name": "Captions", "components": [{"type": "UiRect", ...}, {"type": "CaptionOverlay", "Label": "@captionlabel"}],
//    "children": [{"id": "captionlabel", "name": "Label", "components": [{"type": "UiRect", ...}, {"type": "Text"}]}]}
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace pw {
class SceneObject;
}

class CaptionOverlay : public pw::Component {
public:
    pw::Ref<pw::SceneObject> Label;  // a Text; shown while there is a caption to read
    std::int32_t maxLines = 3;       // the newest sounds win when more are heard at once

    static void describe(pw::Describe<CaptionOverlay>& d);
    void lateUpdate() override;
    void onDisable() override;

    // The text shown now (empty while hidden).
    const std::string& shownText() const { return m_text; }

private:
    std::string m_text;
};
