// GlobalConditionC: the world conditions of a play scene. The class-wide flags are WorldFlags'
// (inherited, so GlobalConditionC::freezeAll is WorldFlags::freezeAll); the zones and world
// triggers build the conditions that raise them.
#pragma once
#include "game/world_flags.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class GlobalConditionC : public pw::Component, public WorldFlags {
public:
    static void describe(pw::Describe<GlobalConditionC>& d) {}
};
