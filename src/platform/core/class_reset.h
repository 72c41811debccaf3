// Class-wide state of game classes (world flags, run switches) lasts one scene. Each class
// registers one reset function, once, at static initialisation:
//
//   PW_CLASS_RESET(WorldFlags::reset);
//
// and every engine runs all of them when it starts and whenever a scene loads (after the old
// scene's objects are gone, before the new scene's objects wake), so no class depends on one of
// its components happening to start first, and two engines in a row never see each other's flags.
#pragma once

namespace pw {

using ClassReset = void (*)();

// Adds `reset` to the list; returns true so it can initialise a static.
bool registerClassReset(ClassReset reset);
// Runs every registered reset in registration order.
void runClassResets();

}  // namespace pw

#define PW_CLASS_RESET_CAT2(a, b) a##b
#define PW_CLASS_RESET_CAT(a, b) PW_CLASS_RESET_CAT2(a, b)
#define PW_CLASS_RESET(fn) \
    [[maybe_unused]] static const bool PW_CLASS_RESET_CAT(pw_class_reset_, __LINE__) = ::pw::registerClassReset(&fn)
