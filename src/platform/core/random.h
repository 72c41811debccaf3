// The run's random numbers: one seeded engine, so a headless run with the same seed repeats
// exactly. Conventions of the game: integers from the lower bound inclusive to the upper bound
// exclusive (an empty range gives the lower bound), floats from a closed range.
#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <random>

namespace pw {

class Random {
public:
    static void seed(std::uint64_t s);
    static std::uint64_t currentSeed();
    static int range(int minInclusive, int maxExclusive);
    static float range(float minInclusive, float maxInclusive);
    static float value();  // [0, 1]
    static glm::vec3 insideUnitSphere();
    static glm::vec3 onUnitSphere();
    static std::mt19937_64& engine();
};

}  // namespace pw
