/*
 * Leads the player through herding in three states: approach the goat, herd it, done. Start-up
 * hides the listed controls and shows the first hint unless the stored flag is set; the per-frame
 * check moves to the second hint when the dog is near; Herded() stores the flag and brings the
 * controls back.
 */
#include "story/guide_for_player.h"

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/widgets.h"

void GuideForPlayer::describe(pw::Describe<GuideForPlayer>& d) {
    d.field("InfoPnl", &GuideForPlayer::InfoPnl);
    d.field("Goat", &GuideForPlayer::Goat);
    d.field("Info", &GuideForPlayer::Info);
    d.field("BtnsToDeactivate", &GuideForPlayer::BtnsToDeactivate);
    d.field("c_state", &GuideForPlayer::c_state).range(0, 3);
    d.op("SetTutorial", &GuideForPlayer::SetTutorial);
    d.op("Herded", &GuideForPlayer::Herded);
}

void GuideForPlayer::start() {
    QM = GameEvents::receiver();
    if (keys::Guide.get() == 1) {
        // State 3 makes both update() and Herded() return at once, and the controls are never
        // hidden.
        c_state = 3;
        return;
    }
    for (auto& b : BtnsToDeactivate) pw::widget::show(b, false);
    for (auto& h : Info) story::showHint(h, false);
    SetTutorial(0);
}

const BtnsInfo* GuideForPlayer::hint(int index) {
    if (index < 0 || index >= int(Info.size())) {
        pw::log::warn("story", "GuideForPlayer: no hint {} (of {}); skipped", index, Info.size());
        return nullptr;
    }
    return &Info[std::size_t(index)];
}

// Shows hint `val` and hides the one before it: SetTutorial(1) hides hint 0 and shows hint 1. With
// a single hint in the list, the same call still hides hint 0, then only logs a warning.
void GuideForPlayer::SetTutorial(int val) {
    if (val == 0) {
        pw::widget::show(InfoPnl, true);
        c_state = 1;
    } else if (val > 0 && val - 1 < int(Info.size())) {
        story::showHint(Info[std::size_t(val - 1)], false);
    }
    if (const BtnsInfo* h = hint(val)) story::showHint(*h, true);
}

void GuideForPlayer::update() {
    if (c_state != 1) return;
    if (!Goat) {
        // The flag keeps this per-frame check from logging more than once.
        if (!m_warnedGoat) pw::log::warn("story", "GuideForPlayer on \"{}\": no Goat; the first hint stays", object().name());
        m_warnedGoat = true;
        return;
    }
    pw::SceneObject* dog = QM ? QM->dog() : nullptr;
    if (dog && glm::length(dog->transform().position() - Goat->transform().position()) <= kGoatNear) {
        // Leaving state 1 before the switch means the distance is not tested again, so walking
        // away does not bring the first hint back.
        c_state = 2;
        SetTutorial(1);
    }
}

void GuideForPlayer::Herded() {
    if (c_state == 3) return;
    c_state = 3;
    keys::Guide.set(1);
    pw::widget::show(InfoPnl, false);
    if (const BtnsInfo* h = hint(1)) {
        pw::widget::show(h->animatedHand, false);
        pw::widget::show(h->infoText, false);
    }
    // The controls hidden for the guide come back with its end.
    for (auto& b : BtnsToDeactivate) pw::widget::show(b, true);
    pw::log::game("Tutorial Completed");
}

PW_COMPONENT(GuideForPlayer)
