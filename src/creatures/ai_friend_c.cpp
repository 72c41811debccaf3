#include "creatures/ai_friend_c.h"

#include "platform/core/log.h"

void AIfriendC::statusDied(StatusC& s, const std::string& tag) {
    if (tag != "Ally" || &s.object() != &object()) return;
    setEnabled(false);
    pw::log::game("Ally dead");
    if (useMecanim) {
        s.fireDeathTrigger();
        followTarget.reset();
        pw::destroy(&object(), 5.0f);
    }
}

PW_COMPONENT(AIfriendC)
