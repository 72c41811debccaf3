#include "player/gain_exp_c.h"

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "player/status_c.h"

void GainEXPC::describe(pw::Describe<GainEXPC>& d) {
    d.field("expGain", &GainEXPC::expGain).range(0, 1e9);
    d.field("player", &GainEXPC::player);
}

void GainEXPC::start() {
    // The dog may be out of play (untagged) while a quest manager holds it.
    if (pw::SceneObject* dog = questDog()) player = dog;
    else player = pw::engine().findWithTag("Player");
    if (!player) return;
    if (auto* s = player->get<StatusC>()) s->gainEXP(expGain);
}

PW_COMPONENT(GainEXPC)
