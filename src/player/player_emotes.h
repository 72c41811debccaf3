// PlayerEmotes: emotes chosen from the HUD's emote buttons. An emote takes the dog out of play,
// plays its state, shows its effect and, when asked, switches to the alternative camera; the
// emote's state ends it with an "EndEmote" event, or it ends after its clip's length when the
// clip has no such event.
#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

namespace pw {
class Animator;
}
class CharacterMotorC;

// One emote.
struct Emotes {
    std::string Anim;                   // clip; its name is the state played
    pw::Ref<pw::SceneObject> AnimEffect;  // shown during the emote
    pw::Ref<pw::SceneObject> EmoteBtn;    // its HUD button
    bool useCam = false;                  // switch to the alternative camera during the emote

    static void describe(pw::Describe<Emotes>& d);
};

class PlayerEmotes : public pw::Component {
public:
    std::vector<Emotes> emotes;
    pw::Ref<pw::Animator> Anim;  // the state machine on this object
    std::int32_t EmoteNo = 0;    // the emote playing
    bool playing = false;        // an emote runs

    static void describe(pw::Describe<PlayerEmotes>& d);
    void start() override;

    void PlayEmote(int val);
    void EndEmote();
    // During the emote clip: 1 hides the emote's effect, 0 shows it.
    void ControlEffect(int active);

private:
    CharacterMotorC* motor() const;
    // The emote's clip has an "EndEmote" event of its own.
    bool endsByEvent(const std::string& state) const;
    pw::Routine EndAfter(float seconds);
    pw::RoutineId m_timer;
};
