/*
 * Steps through a list of hints in the tutorial's own scene. Start-up hides the pause button and
 * the hints, switches the main camera on, puts the dog at quest 0 and opens hint 0. Each "next"
 * opens the following hint, which closes the one before it. Running past the last hint and
 * skipping both end in finish(), which stores the flag and loads the menu.
 */
#include "story/tutorial.h"

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/widgets.h"

void Tutorial::describe(pw::Describe<Tutorial>& d) {
    d.field("DialoguesPnl", &Tutorial::DialoguesPnl);
    d.field("DialogueBox", &Tutorial::DialogueBox);
    d.field("dialogue", &Tutorial::dialogue);
    d.field("InfoPnl", &Tutorial::InfoPnl);
    d.field("Nextbtn", &Tutorial::Nextbtn);
    d.field("x", &Tutorial::x).range(0, 1e6);
    d.field("ins", &Tutorial::ins);
    d.op("TutInfo", &Tutorial::TutInfo);
    d.op("Next", &Tutorial::Next);
    d.op("SkipTutorial", &Tutorial::SkipTutorial);
}

void Tutorial::start() {
    GameEvents* qm = GameEvents::receiver();
    if (pw::SceneObject* pause = qm ? qm->storyHud(GameEvents::StoryHud::pauseBtn) : nullptr) pause->setActive(false);
    for (auto& h : ins) {
        pw::widget::show(h.Obj, false);
        pw::widget::show(h.infoText, false);
    }
    if (pw::SceneObject* cam = qm ? qm->storyHud(GameEvents::StoryHud::MainCam) : nullptr) cam->setActive(true);
    pw::SceneObject* player = qm ? qm->dog() : nullptr;
    pw::SceneObject* first = qm ? qm->questRoot(0) : nullptr;
    if (player && first) {
        player->transform().setPosition(first->transform().position());
        player->setActive(true);
    } else {
        pw::log::warn("story", "Tutorial on \"{}\": no {}; the player is not placed", object().name(),
                      player ? "quest 0 object" : "player");
    }
    TutInfo(0);
}

// Closes only hint a - 1, so the hints must be taken in order: a jump from 0 to 3 would hide hint
// 2 and leave hint 0 on screen.
void Tutorial::TutInfo(int a) {
    if (a < 0 || a >= int(ins.size())) {
        pw::log::warn("story", "Tutorial: no hint {} (of {}); skipped", a, ins.size());
        return;
    }
    if (a > 0) {
        const BtnsInfo& prev = ins[std::size_t(a - 1)];
        pw::widget::show(prev.animatedHand, false);
        pw::widget::show(prev.infoText, false);
        pw::widget::show(InfoPnl, false);
    }
    story::showHint(ins[std::size_t(a)], true);
    pw::widget::show(InfoPnl, true);
    pw::widget::show(Nextbtn, true);
}

void Tutorial::Next() {
    // Start-up opens hint 0 without touching x, so x has to begin at 0. With five hints, four
    // presses open hints 1 to 4, and the fifth makes x 5 and ends the tutorial.
    ++x;
    // TutInfo() shows the button again, so it stays hidden only after the last hint.
    pw::widget::show(Nextbtn, false);
    if (x < std::int32_t(ins.size())) {
        TutInfo(x);
        return;
    }
    if (!ins.empty()) pw::widget::show(ins.back().animatedHand, false);
    object().setActive(false);
    finish();
}

void Tutorial::SkipTutorial() { finish(); }

void Tutorial::finish() {
    // A skip from the pause would otherwise carry a frozen clock into the next scenes.
    pw::Time::setTimeScale(1.0f);
    // Stored before the load is requested, so the flag is already set when the scene changes.
    keys::Tutorial.set(1);
    pw::engine().loadScene("MainMenu");
}

PW_COMPONENT(Tutorial)
