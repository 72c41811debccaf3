/*
 * Plays a list of dialogue lines on a panel, typing each one out and changing the camera where a
 * line asks for it. Enabling the object resets the state, places the player and calls
 * NextDialogue, which moves C_Dialogue on and starts typeLine. That routine calls NextDialogue
 * again once its line has been held, so the scene runs by itself and a press only moves it on
 * sooner. Past the last line NextDialogue puts everything away and tells the quest.
 */
#include "story/cut_scene.h"

#include <algorithm>

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/image.h"
#include "platform/ui/widgets.h"
#include "world/active_enemy_after_time.h"

void CS_Dialogues::describe(pw::Describe<CS_Dialogues>& d) {
    d.field("icon", &CS_Dialogues::icon);
    d.field("Diaglogue", &CS_Dialogues::Diaglogue);
    d.field("switchCam", &CS_Dialogues::switchCam);
    d.field("newCam", &CS_Dialogues::newCam);
}

void TextDialogue::describe(pw::Describe<TextDialogue>& d) {
    d.field("textLine1", &TextDialogue::textLine1);
    d.field("textLine2", &TextDialogue::textLine2);
    d.field("textLine3", &TextDialogue::textLine3);
    d.field("textLine4", &TextDialogue::textLine4);
}

void CutScene::describe(pw::Describe<CutScene>& d) {
    d.field("CutScene_ID", &CutScene::CutScene_ID);
    d.field("IconImage", &CutScene::IconImage);
    d.field("DialoguesPnl", &CutScene::DialoguesPnl);
    d.field("PlayerPosition", &CutScene::PlayerPosition);
    d.field("DiaglogueFieldl", &CutScene::DiaglogueFieldl);
    d.field("C_Dialogue", &CutScene::C_Dialogue);
    d.field("tempCam", &CutScene::tempCam);
    d.field("Player", &CutScene::Player);
    d.field("Dialogues", &CutScene::Dialogues);
    d.op("NextDialogue", &CutScene::NextDialogue);
}

void CutScene::onEnable() {
    // Every switch-on plays from the first line, so a replay of the quest replays it whole.
    C_Dialogue = -1;
    tempCam = {};
    m_finished = false;
    QM = GameEvents::receiver();
    if (QM) Player = QM->dog();
    if (!Player || !PlayerPosition) {
        pw::log::warn("story", "CutScene on \"{}\": no {}; the player is not placed", object().name(),
                      Player ? "PlayerPosition" : "player");
    } else {
        Player->transform().setPosition(PlayerPosition->transform().position());
        Player->transform().setRotation(PlayerPosition->transform().rotation());
        Player->setActive(true);
    }
    pw::log::game("Transformed...!");
    NextDialogue();
}

void CutScene::onDisable() {
    stopRoutine(m_typing);
}

void CutScene::NextDialogue() {
    if (m_finished) return;  // a late "next" must not end it twice
    pw::widget::show(DialoguesPnl, true);
    // A press can come in mid-line; without this stop two routines would write to the same text
    // field. When typeLine itself is the caller, m_typing still names that running routine.
    stopRoutine(m_typing);
    ++C_Dialogue;
    if (C_Dialogue < std::int32_t(Dialogues.size())) {
        const CS_Dialogues& line = Dialogues[std::size_t(C_Dialogue)];
        if (IconImage)
            if (auto* img = IconImage->get<pw::Image>()) img->sprite = line.icon;
        // A line without switchCam keeps the current camera. tempCam remembers which one that is,
        // so the next switch or the end can turn it off.
        if (line.switchCam) {
            pw::widget::show(tempCam, false);
            tempCam = line.newCam;
            pw::widget::show(tempCam, true);
        }
        m_typing = startRoutine(typeLine(line.Diaglogue));
        return;
    }
    m_finished = true;
    C_Dialogue = std::int32_t(Dialogues.size());
    pw::widget::show(DialoguesPnl, false);
    pw::widget::show(tempCam, false);
    if (Player) Player->setActive(false);
    if (auto* waker = object().get<ActiveEnemyAfterTime>()) waker->DeactivateAll();
    object().setActive(false);
    // The quest taken in onEnable is told only if it is still the current receiver; the pointer is
    // compared before it is used.
    if (QM && QM == GameEvents::receiver()) QM->cutSceneFinished();
}

// Ends the playback without the rest of the normal ending: the object and the player stay active
// and the quest is not told. With m_finished set, a later NextDialogue does nothing until the
// object is enabled again.
void CutScene::Skip() {
    stopRoutine(m_typing);
    m_finished = true;
    pw::widget::show(tempCam, false);
    pw::widget::show(DialoguesPnl, false);
}

// Counts UTF-8 continuation bytes with their lead byte, so a letter is never cut in half.
static std::size_t letterLength(const std::string& s, std::size_t at) {
    // A two-byte letter such as C3 A9 gives 2: A9 masked with C0 is 80, so it belongs to the lead
    // byte before it.
    std::size_t n = 1;
    while (at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// The line is taken by value, so the routine has its own copy for as long as it sleeps between
// letters.
pw::Routine CutScene::typeLine(std::string line) {
    pw::widget::setText(DiaglogueFieldl, "");
    // Each letter is due a whole number of letter times after the start, so a line takes
    // exactly 0.05 s per letter whatever the frame step.
    const double begun = pw::engine().time().time;
    int typed = 0;
    for (std::size_t k = 0; k < line.size();) {
        k += letterLength(line, k);
        pw::widget::setText(DiaglogueFieldl, std::string_view(line).substr(0, k));
        ++typed;
        // After the third letter the wait runs until 0.15 s from the start; with 0.11 s gone that
        // is 0.04 s. If a long frame has already passed that time, the wait is 0, never negative.
        co_await pw::wait(std::max(0.0, begun + kLetterSeconds * typed - pw::engine().time().time));
    }
    co_await pw::wait(kLineHoldSeconds);
    NextDialogue();
}

PW_COMPONENT(CutScene)
