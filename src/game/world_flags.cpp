#include "game/world_flags.h"

#include "platform/core/class_reset.h"

void WorldFlags::reset() {
    eventVar.fill(0);
    freezeAll = false;
    freezePlayer = false;
    interacting = false;
    playerId = 0;
}

PW_CLASS_RESET(WorldFlags::reset);
