// WorldFlags: the class-wide world conditions every subsystem reads (the condition triggers'
// event table and the shared freeze switches). They belong to the world conditions component
// (GlobalConditionC derives from this record, so GlobalConditionC::freezeAll names the same
// flag); they live here, below every game folder, so the player, combat and creature code read
// them without depending on the world's triggers. Cleared when an engine starts and whenever a
// scene loads.
#pragma once
#include <array>
#include <cstdint>

struct WorldFlags {
    static inline std::array<std::int32_t, 20> eventVar{};
    static inline bool freezeAll = false;     // creatures stand idle, the player's attacks pause
    static inline bool freezePlayer = false;  // the player's attacks, hit reactions and effects pause
    static inline bool interacting = false;
    static inline std::int32_t playerId = 0;

    // Clears every flag.
    static void reset();
};
