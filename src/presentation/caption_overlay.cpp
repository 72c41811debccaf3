/*
 * Rebuilds the caption text each frame from what the audio service reports, and touches the label
 * only when something differs.
 */
#include "presentation/caption_overlay.h"

#include <algorithm>
#include <vector>

#include "platform/audio/audio_service.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/ui/widgets.h"
#include "game/preferences.h"

void CaptionOverlay::describe(pw::Describe<CaptionOverlay>& d) {
    d.field("Label", &CaptionOverlay::Label);
    d.field("maxLines", &CaptionOverlay::maxLines).range(1, 10);
}

void CaptionOverlay::lateUpdate() {
    std::string text;
    if (prefs::on(prefs::Captions)) {
        const std::vector<std::string> heard = pw::engine().service<pw::AudioService>().captions();
        const std::size_t lines = std::size_t(std::max(1, maxLines));
        // Five captions with maxLines 3 give first = 2, so entries 2 to 4 show. The size test
        // keeps the unsigned subtraction from wrapping.
        const std::size_t first = heard.size() > lines ? heard.size() - lines : 0;
        for (std::size_t i = first; i < heard.size(); ++i) {
            if (!text.empty()) text += '\n';
            text += "[" + heard[i] + "]";
        }
    }
    // Visibility is compared too, so a label shown or hidden elsewhere is corrected even when the
    // text is unchanged.
    if (text == m_text && pw::widget::shown(Label) == !text.empty()) return;
    m_text = text;
    pw::widget::setText(Label, m_text);
    pw::widget::show(Label, !m_text.empty());
}

void CaptionOverlay::onDisable() {
    m_text.clear();
    pw::widget::show(Label, false);
}

PW_COMPONENT(CaptionOverlay)
