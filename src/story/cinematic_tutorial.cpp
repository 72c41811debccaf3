/*
 * Plays a list of scenes driven by two counters, c_val for the scene and c_pos for the point on
 * its path, then hands over to a lesson of hints. In a walking scene CinematicEffect sends the
 * agent, update notices the arrival, and DestinationReached cuts the camera and sends it on until
 * the path is used up. NextScene then moves to the following scene or calls StartTutorial. In the
 * lesson update takes c_state from 1 to 2 near the sheep, and Herded sets 3 and stores the keys
 * that let a later start skip the cinematic.
 */
#include "story/cinematic_tutorial.h"

#include <string>

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/nav/nav_agent.h"
#include "platform/ui/widgets.h"
#include "player/character_motor_c.h"

using pw::Ref;
using pw::SceneObject;
using Hud = GameEvents::StoryHud;

void MoverData::describe(pw::Describe<MoverData>& d) {
    d.field("Character", &MoverData::Character);
    d.field("useMove", &MoverData::useMove);
    d.field("Guide", &MoverData::Guide);
    d.field("TargetPosition", &MoverData::TargetPosition);
    d.field("Cams", &MoverData::Cams);
    d.field("EndCam", &MoverData::EndCam);
    d.field("Dialogue", &MoverData::Dialogue);
}

void TutorialData::describe(pw::Describe<TutorialData>& d) {
    d.field("Obj", &TutorialData::Obj);
    d.field("animatedHand", &TutorialData::animatedHand);
    d.field("Dialogue", &TutorialData::Dialogue);
}

void CinematicTutorial::describe(pw::Describe<CinematicTutorial>& d) {
    using C = CinematicTutorial;
    d.field("Player", &C::Player);
    d.field("ForQuest", &C::ForQuest);
    d.field("PlayerPos", &C::PlayerPos);
    d.field("InfoPnl", &C::InfoPnl);
    d.field("Sheep1", &C::Sheep1);
    d.field("Sheep2", &C::Sheep2);
    d.field("MoveInfo", &C::MoveInfo);
    d.field("Info", &C::Info);
    d.field("BtnsToDeactivate", &C::BtnsToDeactivate);
    d.field("c_state", &C::c_state).range(0, 3);
    d.field("MainCam", &C::MainCam);
    d.field("CinematicCam", &C::CinematicCam);
    d.field("Agent", &C::Agent);
    d.field("Anim", &C::Anim);
    d.field("c_pos", &C::c_pos).range(0, 1e6);
    d.field("c_val", &C::c_val).range(0, 1e6);
    d.field("c_Tut", &C::c_Tut).range(0, 1e6);
    d.field("isMoving", &C::isMoving);
    d.field("inAction", &C::inAction);
    d.field("inTutorial", &C::inTutorial);
    d.op("CinematicEffect", &C::CinematicEffect);
    d.op("NextScene", &C::NextScene);
    d.op("StartTutorial", &C::StartTutorial);
    d.op("SetTutorial", &C::SetTutorial);
    d.op("Herded", &C::Herded);
}

static void showHud(GameEvents* qm, Hud part, bool on) {
    // Without a quest, or when the quest has no object for this part, the call does nothing.
    if (SceneObject* o = qm ? qm->storyHud(part) : nullptr) o->setActive(on);
}

static void setControl(SceneObject* player, bool on) {
    if (!player) return;
    if (auto* motor = player->getInChildren<CharacterMotorC>(true)) motor->canControl = on;
}

void CinematicTutorial::start() {
    QM = GameEvents::receiver();
    if (!Player && QM) Player = QM->dog();
    if (keys::Guide.get() == 1) {
        // The lesson was done on an earlier visit: its end state stands, without the cinematic.
        c_state = 3;
        // State 3 also keeps both lesson checks in update from firing. What remains is the look
        // the lesson leaves behind, with Sheep2 in place of Sheep1.
        pw::widget::show(ForQuest, true);
        pw::widget::show(Sheep1, false);
        pw::widget::show(Sheep2, true);
        return;
    }
    for (auto& b : BtnsToDeactivate) pw::widget::show(b, false);
    // Hints may have been left switched on in the scene; from here on SetTutorial decides which
    // one shows.
    for (auto& h : Info) {
        pw::widget::show(h.Obj, false);
        pw::widget::show(h.animatedHand, false);
        pw::widget::show(h.Dialogue, false);
    }
    showHud(QM, Hud::MainCanvas, false);
    showHud(QM, Hud::mapPnl, false);
    pw::widget::show(MainCam, false);
    if (Player) {
        if (PlayerPos) {
            Player->transform().setPosition(PlayerPos->transform().position());
            Player->transform().setRotation(PlayerPos->transform().rotation());
        } else {
            pw::log::warn("story", "CinematicTutorial on \"{}\": no PlayerPos; the player stays where it is",
                          object().name());
        }
        Player->setActive(true);
        // The dog is visible during the cinematic but is neither tagged as the player nor
        // controllable. StartTutorial reverses both.
        if (QM) QM->tagPlayer(false);
        setControl(Player.get(), false);
    }
    pw::widget::show(CinematicCam, true);
    CinematicEffect(0);
}

// Gives null when c_val lies outside MoveInfo, as it does after the last scene, so callers must
// test the result.
MoverData* CinematicTutorial::scene() {
    return c_val >= 0 && c_val < std::int32_t(MoveInfo.size()) ? &MoveInfo[std::size_t(c_val)] : nullptr;
}

// A negative index or a missing scene gives null silently; an index past the list or an empty slot
// also logs a warning. Callers then skip the switch and the cinematic goes on.
pw::SceneObject* CinematicTutorial::camera(int index, const char* why) {
    MoverData* s = scene();
    if (!s || index < 0) return nullptr;
    if (index >= int(s->Cams.size()) || !s->Cams[std::size_t(index)]) {
        pw::log::warn("story", "CinematicTutorial: scene {} has no camera {} to {}; skipped", c_val, index, why);
        return nullptr;
    }
    return s->Cams[std::size_t(index)].get();
}

TutorialData* CinematicTutorial::hint(int index) {
    if (index < 0 || index >= int(Info.size())) {
        pw::log::warn("story", "CinematicTutorial: no hint {} (of {}); skipped", index, Info.size());
        return nullptr;
    }
    return &Info[std::size_t(index)];
}

// Sends the agent to target c_pos and raises c_pos at once. While the agent walks, c_pos - 1 is
// therefore the target it is heading for and c_pos the one after it. The counter also rises when
// the agent or target is missing, so a gap in the path cannot hold the scene at the same point.
void CinematicTutorial::sendAgent() {
    MoverData* s = scene();
    m_walking = 0;
    isMoving = true;
    SceneObject* target = s && c_pos < std::int32_t(s->TargetPosition.size())
                              ? s->TargetPosition[std::size_t(c_pos)].get() : nullptr;
    if (!Agent || !target) {
        // Nothing to walk with or to: the point counts as reached at the next frame.
        pw::log::warn("story", "CinematicTutorial: scene {} has no {} for target {}; counted as reached", c_val,
                      Agent ? "target point" : "agent", c_pos);
        ++c_pos;
        return;
    }
    Agent->setStopped(false);
    Agent->setDestination(target->transform().position());
    ++c_pos;
}

void CinematicTutorial::stopAgent() {
    if (Agent) Agent->setStopped(true);
}

void CinematicTutorial::CinematicEffect(int val) {
    if (c_val >= std::int32_t(MoveInfo.size())) return;
    c_val = val;
    MoverData* s = scene();
    if (!s || !s->Character) return;  // waits for "next"
    s->Character->setActive(true);
    if (SceneObject* cam = camera(c_pos, "show")) cam->setActive(true);
    if (!s->useMove) {
        // A standing scene counts as one reached point: c_pos goes from 0 to 1, so the closing
        // branch of DestinationReached hides camera 0. Its dialogue appears 2.5 + 2.0 = 4.5
        // seconds after the start.
        ++c_pos;
        m_reached = startRoutine(DestinationReached(2.0f));
        return;
    }
    // Agent and Anim change only if this character has its own; otherwise those set in the scene
    // or by an earlier character stay in use.
    if (auto* a = s->Character->getInChildren<pw::NavAgent>(true)) Agent = a;
    if (auto* an = s->Character->getInChildren<pw::Animator>(true)) Anim = an;
    if (Anim) Anim->setBool("walk", true);
    sendAgent();
}

void CinematicTutorial::update() {
    // Exactly 5.0 units still counts as near. Clearing inAction and leaving state 1 makes this
    // happen once, and SetTutorial(1) swaps the first hint for the second.
    if (inAction && c_state == 1 && Player && Sheep2 &&
        glm::length(Player->transform().position() - Sheep2->transform().position()) <= kSheepNear) {
        inAction = false;
        c_state = 2;
        SetTutorial(1);
    }
    if (isMoving) {
        m_walking += pw::Time::deltaTime();
        bool arrived = !Agent;
        if (Agent) {
            const bool still = !Agent->hasPath() || glm::length(Agent->velocity()) == 0.0f;
            // Distance alone is not enough: the path must be computed, and the agent must have
            // come to rest or have no path left, or the camera would cut while the character is
            // still moving.
            arrived = !Agent->pathPending() && Agent->remainingDistance() <= Agent->stoppingDistance && still;
            // A target the mesh cannot reach whole would hold the cinematic for good.
            if (!arrived && Agent->pathStatus() != pw::NavPathStatus::Complete && m_walking >= kUnreachableSeconds) {
                pw::log::warn("story", "CinematicTutorial: target {} of scene {} is not reachable; counted as reached",
                              c_pos - 1, c_val);
                arrived = true;
            }
        }
        if (arrived) {
            // Cleared before the routine starts, so one arrival starts one routine; sendAgent sets
            // it again for the next target.
            isMoving = false;
            m_reached = startRoutine(DestinationReached(1.0f));
        }
    }
    // The lesson's quest succeeding ends the lesson too, so the tutorial is never left undone.
    if (inTutorial && c_state != 3 && QM && QM->objectiveMet()) Herded();
}

// Handles one arrival, with c_pos already one past the point reached. With three targets, the
// first arrival has c_pos 1: camera 1 replaces camera 0 and, after the wait, the agent leaves for
// target 1. The second does the same one step further. At the third, c_pos is 3 and the closing
// branch runs: camera 2 goes off, EndCam comes on, and the dialogue follows.
pw::Routine CinematicTutorial::DestinationReached(float time) {
    pw::log::game("Pos = " + std::to_string(c_pos));
    MoverData* s = scene();
    if (!s) co_return;
    if (c_pos >= std::int32_t(s->TargetPosition.size()) || !s->useMove) {
        if (Anim) Anim->setBool("walk", false);
        stopAgent();
        isMoving = false;
        co_await pw::wait(2.5);
        if (SceneObject* cam = camera(c_pos - 1, "hide")) cam->setActive(false);
        // The scene is looked up again after each wait, because c_val may have changed while the
        // routine slept; the old pointer could belong to another scene.
        if ((s = scene())) pw::widget::show(s->EndCam, true);
        co_await pw::wait(time);
        if ((s = scene()) && s->Dialogue) {
            pw::widget::show(InfoPnl, true);
            s->Dialogue->setActive(true);
        }
        pw::log::game("Final State");
        co_return;
    }
    stopAgent();
    if (Anim) Anim->setBool("walk", false);
    // The new camera comes on before the old one goes off, so when both exist there is no moment
    // with neither active.
    if (SceneObject* cam = camera(c_pos, "show")) cam->setActive(true);
    if (SceneObject* cam = camera(c_pos - 1, "hide")) cam->setActive(false);
    co_await pw::wait(time);
    if (Anim) Anim->setBool("walk", true);
    sendAgent();
}

void CinematicTutorial::NextScene() {
    // A "next" pressed once the lesson is running must not move the scene counters or start
    // another scene.
    if (inTutorial) return;
    // A scene left early stops where it is: its routine would act on the next scene.
    stopRoutine(m_reached);
    // Were this left set, update would take the agent's arrival as one of the next scene and start
    // DestinationReached for it.
    isMoving = false;
    if (MoverData* s = scene()) {
        if (pw::widget::shown(InfoPnl)) {
            pw::widget::show(s->Dialogue, false);
            InfoPnl->setActive(false);
        }
        pw::widget::show(s->EndCam, false);
    }
    // Read before c_val moves on, since scene() would then answer for the following scene.
    const bool guide = scene() && scene()->Guide;
    // The next scene begins at its own first target and camera. With three scenes and no guide
    // mark, leaving index 2 makes c_val 3, which is past the end and so starts the lesson.
    c_pos = 0;
    ++c_val;
    // After the last scene the lesson starts even when no scene is marked as the guide's.
    if (guide || c_val >= std::int32_t(MoveInfo.size())) StartTutorial();
    else CinematicEffect(c_val);
}

void CinematicTutorial::StartTutorial() {
    if (inTutorial) return;
    // Set first, as it blocks a second start and further "next" presses, and lets update watch for
    // the quest's success.
    inTutorial = true;
    pw::widget::show(MainCam, true);
    pw::widget::show(CinematicCam, false);
    if (QM) QM->tagPlayer(true);
    setControl(Player.get(), true);
    showHud(QM, Hud::MainCanvas, true);
    showHud(QM, Hud::GameBtns, true);
    showHud(QM, Hud::mapPnl, true);
    for (auto& b : BtnsToDeactivate) pw::widget::show(b, true);
    pw::widget::show(ForQuest, true);
    pw::widget::show(Sheep1, false);
    pw::widget::show(Sheep2, true);
    showHud(QM, Hud::TargetPnl, true);
    if (QM) QM->checkQuestProgress();
    // With c_Tut at its default of 0 this call sets state 1 and inAction, which the sheep distance
    // check in update waits for. Another value only shows that hint and leaves both as they are.
    SetTutorial(c_Tut);
}

// Replaces hint val - 1 with hint val. Only the hand and the text of the earlier hint are hidden;
// its Obj stays on. When val is one past the last hint, the earlier one is still hidden, the panel
// shows, and hint() logs that there is nothing more to display.
void CinematicTutorial::SetTutorial(int val) {
    if (val == 0) {
        c_state = 1;
        inAction = true;
        pw::widget::show(InfoPnl, true);
    } else if (val > 0 && val - 1 < int(Info.size())) {
        pw::widget::show(Info[std::size_t(val - 1)].animatedHand, false);
        pw::widget::show(Info[std::size_t(val - 1)].Dialogue, false);
    }
    pw::widget::show(InfoPnl, true);
    if (TutorialData* h = hint(val)) {
        pw::widget::show(h->Obj, true);
        pw::widget::show(h->animatedHand, true);
        pw::widget::show(h->Dialogue, true);
    }
}

void CinematicTutorial::Herded() {
    // Reached both as an operation and from update when the quest succeeds; state 3 lets only the
    // first call through.
    if (c_state == 3) return;
    c_state = 3;
    // Both keys mean the herding lesson is over: "Guide" keeps the cinematic from replaying.
    keys::Tutorial.set(1);
    keys::Guide.set(1);
    inAction = false;
    pw::widget::show(InfoPnl, false);
    if (TutorialData* h = hint(1)) {
        pw::widget::show(h->animatedHand, false);
        pw::widget::show(h->Dialogue, false);
    }
    pw::log::game("Tutorial Completed");
}

PW_COMPONENT(CinematicTutorial)
