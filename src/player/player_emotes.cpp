/*
 * Runs one emote at a time from start to end, with the dog locked out of play in between.
 * PlayEmote() locks the controls, plays the state and shows the effect; EndEmote() undoes this,
 * called either by the clip's own event or by a timer set for clips without one. EmoteNo and
 * playing tie the two halves together, and ControlEffect() relies on them as well.
 */
#include "player/player_emotes.h"

#include "game/game_events.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/button.h"
#include "platform/ui/widgets.h"
#include "player/character_motor_c.h"

void PlayerEmotes::describe(pw::Describe<PlayerEmotes>& d) {
    d.field("emotes", &PlayerEmotes::emotes);
    d.field("Anim", &PlayerEmotes::Anim);
    d.field("EmoteNo", &PlayerEmotes::EmoteNo);
    d.field("playing", &PlayerEmotes::playing);
    d.op("PlayEmote", &PlayerEmotes::PlayEmote);
    d.op("EndEmote", &PlayerEmotes::EndEmote);
    d.op("ControlEffect", &PlayerEmotes::ControlEffect);
}

void PlayerEmotes::start() {
    if (!Anim) Anim = get<pw::Animator>();
}

// A motor above this object comes first, then one under the quest dog. Null when neither exists,
// in which case the emote runs without touching the controls.
CharacterMotorC* PlayerEmotes::motor() const {
    if (auto* m = object().getInParent<CharacterMotorC>()) return m;
    if (pw::SceneObject* dog = questDog()) return dog->getInChildren<CharacterMotorC>(true);
    return nullptr;
}

// Without an animator, a controller or a state of that name the answer is false, which sends
// PlayEmote() to the timer.
bool PlayerEmotes::endsByEvent(const std::string& state) const {
    const pw::Animator* a = Anim.get();
    const pw::AnimatorController* c = a ? a->controller.get() : nullptr;
    if (!c) return false;
    const int s = c->findState(state);
    if (s < 0) return false;
    const auto& st = c->states[std::size_t(s)];
    // The controller keeps the events of its states in one list; a state owns eventCount entries
    // from firstEvent on.
    for (std::uint32_t i = 0; i < st.eventCount; ++i)
        if (c->events[st.firstEvent + i].op == "EndEmote") return true;
    return false;
}

namespace {
void setClickable(const pw::Ref<pw::SceneObject>& button, bool on) {
    if (button)
        if (auto* b = button->get<pw::Button>()) b->interactable = on;
}
}  // namespace

// The checks come before any change, so a refused number leaves the dog in play. With three
// emotes, 0 to 2 are accepted.
void PlayerEmotes::PlayEmote(int val) {
    if (emotes.empty()) return;
    if (val < 0 || val >= int(emotes.size())) {
        pw::log::debug("player", "PlayerEmotes: emote {} is not in the list of {}", val, emotes.size());
        return;
    }
    const Emotes& e = emotes[std::size_t(val)];
    if (e.Anim.empty()) return;
    // Repeats the lookup of start() for a call that comes before it.
    if (!Anim) Anim = get<pw::Animator>();

    // Out of play while the emote lasts; an emote with its own camera shows the overview camera.
    if (GameEvents* events = GameEvents::receiver()) events->dogBusy(true, e.useCam);
    if (CharacterMotorC* m = motor()) m->canControl = false;
    if (Anim) Anim->play(e.Anim);
    setClickable(e.EmoteBtn, false);
    pw::widget::show(e.AnimEffect, true);
    EmoteNo = val;
    playing = true;

    // A clip without its own end event ends after its length.
    stopRoutine(m_timer);
    // A timer left from an earlier emote would otherwise end this one too soon.
    m_timer = {};
    if (!endsByEvent(e.Anim)) {
        float length = 0;
        // Playing time is the state's length over both speeds: 3 seconds at state speed 1.5 and
        // animator speed 1 last 2 seconds. An animator speed of zero or less counts as 1. With no
        // controller or matching state the length stays 0, so the timer hands control back after a
        // zero wait instead of leaving the dog locked.
        if (const pw::AnimatorController* c = Anim ? Anim->controller.get() : nullptr) {
            const int s = c->findState(e.Anim);
            if (s >= 0) {
                const auto& st = c->states[std::size_t(s)];
                const float speed = st.speed * (Anim->speed > 0 ? Anim->speed : 1.0f);
                length = speed > 0 ? st.length / speed : st.length;
            }
        }
        m_timer = startRoutine(EndAfter(length));
    }
}

pw::Routine PlayerEmotes::EndAfter(float seconds) {
    co_await pw::wait(seconds);
    EndEmote();
}

void PlayerEmotes::EndEmote() {
    // Only an emote under way ends: a stray event leaves the dog as it is.
    if (!playing) return;
    // Cleared ahead of the calls below, so an EndEmote() reached through them returns at the check
    // above.
    playing = false;
    stopRoutine(m_timer);
    m_timer = {};
    // Even if the number no longer fits the list, the dog gets its controls back; only the button
    // and effect are then left out.
    const bool known = EmoteNo >= 0 && EmoteNo < int(emotes.size());
    if (GameEvents* events = GameEvents::receiver()) events->dogBusy(false, known && emotes[std::size_t(EmoteNo)].useCam);
    if (CharacterMotorC* m = motor()) m->canControl = true;
    if (known) {
        const Emotes& e = emotes[std::size_t(EmoteNo)];
        setClickable(e.EmoteBtn, true);
        pw::widget::show(e.AnimEffect, false);
    }
}

// Ignored once the emote is over, so a late clip event cannot bring back the effect that
// EndEmote() hid. Values other than 0 and 1 do nothing.
void PlayerEmotes::ControlEffect(int active) {
    if (!playing || EmoteNo < 0 || EmoteNo >= int(emotes.size())) return;
    const Emotes& e = emotes[std::size_t(EmoteNo)];
    if (!e.AnimEffect) return;
    if (active == 1) e.AnimEffect->setActive(false);
    else if (active == 0) e.AnimEffect->setActive(true);
}

void Emotes::describe(pw::Describe<Emotes>& d) {
    d.field("Anim", &Emotes::Anim);
    d.field("AnimEffect", &Emotes::AnimEffect);
    d.field("EmoteBtn", &Emotes::EmoteBtn);
    d.field("useCam", &Emotes::useCam);
}

PW_COMPONENT(PlayerEmotes)
