// GlobalConditionC: the world conditions of a play scene as class-wide flags. Declared here with
// the flags; the zones and world triggers build the conditions that raise them.
#pragma once
#include <array>
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class GlobalConditionC : public pw::Component {
public:
    static inline std::array<std::int32_t, 20> eventVar{};
    static inline bool freezeAll = false;     // creatures stand idle, the player's attacks pause
    static inline bool freezePlayer = false;  // the player's attacks, hit reactions and effects pause
    static inline bool interacting = false;
    static inline std::int32_t playerId = 0;

    static void describe(pw::Describe<GlobalConditionC>& d) {}
    void awake() override { resetOnSceneLoad(); }

    // Clears every flag.
    static void reset();
    // Makes the running engine clear the flags whenever a scene loads.
    static void resetOnSceneLoad();
};
