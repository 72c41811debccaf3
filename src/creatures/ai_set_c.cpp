#include "creatures/ai_set_c.h"

#include "creatures/patrolling_ai_c.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/canvas.h"
#include "player/character_motor_c.h"

void AIsetC::describe(pw::Describe<AIsetC>& d) {
    d.field("followTarget", &AIsetC::followTarget);
    d.field("useMecanim", &AIsetC::useMecanim);
    d.op("Flinch", &AIsetC::Flinch);
}

namespace {
// The creature's floating health canvas: the first canvas among its children, as the AI takes
// it by default.
void disableHealthCanvas(pw::SceneObject& o) {
    for (pw::Transform* ch : o.transform().children()) {
        if (auto* canvas = ch->object().getInChildren<pw::Canvas>(true)) {
            canvas->setEnabled(false);
            if (auto* voice = canvas->object().get<pw::AudioSource>()) voice->setEnabled(false);
            return;
        }
    }
}
}  // namespace

void AIsetC::statusDied(StatusC& s, const std::string& tag) {
    if (tag != "Enemy" || &s.object() != &object()) return;
    setEnabled(false);
    if (useMecanim) {
        s.fireDeathTrigger();
        followTarget.reset();
        pw::destroy(&object(), 10.0f);
    }
    disableHealthCanvas(object());
}

void AIsetC::foundAtCheckPoint() {
    if (auto* m = object().get<CharacterMotorC>()) m->setEnabled(true);
    setEnabled(true);
    if (auto* p = object().get<PatrollingAiC>()) p->setEnabled(true);
}

PW_COMPONENT(AIsetC)
