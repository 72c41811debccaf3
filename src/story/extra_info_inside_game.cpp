/*
 * Shows a one-time instruction some seconds into a quest. Start-up looks the quest up in the list
 * and arms a wait; the per-frame update counts play time, holds until the dog is in play, then
 * calls the display step, which takes the dog out of play. Closing gives play back and stores the
 * flag that makes a later lookup switch the object off.
 */
#include "story/extra_info_inside_game.h"

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/widgets.h"

void extraInfo::describe(pw::Describe<extraInfo>& d) {
    d.field("levelNo", &extraInfo::levelNo);
    d.field("instruction", &extraInfo::instruction);
    d.field("Hand", &extraInfo::Hand);
}

void extraInfoInsideGame::describe(pw::Describe<extraInfoInsideGame>& d) {
    using C = extraInfoInsideGame;
    d.field("Info", &C::Info);
    d.field("infoPnl", &C::infoPnl);
    d.field("InfoField", &C::InfoField);
    d.field("waitTime", &C::waitTime).range(0, 1e6);
    d.field("Level", &C::Level);
    d.op("CheckIfInfoAvailable", &C::CheckIfInfoAvailable);
    d.op("CloseInfo", &C::CloseInfo);
}

void extraInfoInsideGame::start() {
    GameEvents* qm = GameEvents::receiver();
    if (!qm) return;
    // Daily missions and free mode have no numbered quest for the list to match.
    if (qm->inDailyMission() || qm->freeModePlaying()) return;
    CheckIfInfoAvailable(qm->currentQuestIndex());
}

// The first entry with this quest number wins; with no match nothing is armed. The stored flag
// goes by the entry's position, not its quest: levelNo 7 at index 2 uses keys::info(2), so
// reordering the list moves the flags to other instructions.
void extraInfoInsideGame::CheckIfInfoAvailable(int no) {
    for (std::size_t k = 0; k < Info.size(); ++k) {
        if (Info[k].levelNo != no) continue;
        Level = std::int32_t(k);
        if (keys::info(int(k)).get() == 1) {
            object().setActive(false);
            return;
        }
        m_waiting = true;
        m_played = 0;
        return;
    }
}

void extraInfoInsideGame::update() {
    if (!m_waiting) return;
    GameEvents* qm = GameEvents::receiver();
    if (!qm || !qm->playStarted()) return;
    // The wait counts scaled time from the briefing's OK (a pause stops it).
    m_played += pw::Time::deltaTime();
    if (m_played < waitTime) return;
    // Over the briefing, a pop-up or an end panel the instruction waits for play to come back.
    pw::SceneObject* dog = qm->dog();
    // m_played stays past waitTime while this holds, so the instruction shows on the first frame
    // the dog is back, without a second wait.
    if (qm->questOver() || !dog || !dog->activeInHierarchy() || dog->tag() != "Player") return;
    m_waiting = false;
    GiveInfo();
}

void extraInfoInsideGame::GiveInfo() {
    if (Level < 0 || Level >= std::int32_t(Info.size())) return;
    const extraInfo& e = Info[std::size_t(Level)];
    if (GameEvents* qm = GameEvents::receiver()) {
        qm->tagPlayer(false);
        m_tookPlay = true;
    }
    pw::widget::show(infoPnl, true);
    pw::widget::show(e.Hand, true);
    pw::widget::setText(InfoField, e.instruction);
}

void extraInfoInsideGame::CloseInfo() {
    // Play is given back only if this panel took it, and not once the quest is over.
    if (m_tookPlay) {
        m_tookPlay = false;
        if (GameEvents* qm = GameEvents::receiver(); qm && !qm->questOver()) qm->tagPlayer(true);
    }
    m_waiting = false;
    object().setActive(false);
    pw::widget::show(infoPnl, false);
    if (Level >= 0 && Level < std::int32_t(Info.size())) pw::widget::show(Info[std::size_t(Level)].Hand, false);
    pw::widget::setText(InfoField, "");
    // Stored on closing, not on showing, so an instruction that was never closed can come up
    // again.
    if (Level >= 0) keys::info(Level).set(1);
}

PW_COMPONENT(extraInfoInsideGame)
