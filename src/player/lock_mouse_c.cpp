/*
 * Applies both cursor settings once, in start; nothing here reverts them.
 */
#include "player/lock_mouse_c.h"

#include "platform/input/input.h"

void LockMouseC::start() {
    pw::Input::setCursorLock(true);
    pw::Input::setCursorVisible(false);
}

PW_COMPONENT(LockMouseC)
