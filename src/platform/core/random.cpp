/*
 * Draws every number from one generator shared by the whole program, so each call, including use
 * of engine() from outside, shifts the results of those after it.
 */
#include "platform/core/random.h"

#include <glm/geometric.hpp>

namespace pw {
namespace {
// Must match the generator's initial seed, so currentSeed() is right before seed() is called.
std::uint64_t g_seed = 12345;
std::mt19937_64 g_engine{12345};

// Uniform in [0, 1) from 53 random bits.
double unit() { return double(g_engine() >> 11) * (1.0 / 9007199254740992.0); }
}  // namespace

void Random::seed(std::uint64_t s) {
    g_seed = s;
    g_engine.seed(s);
}
std::uint64_t Random::currentSeed() { return g_seed; }
std::mt19937_64& Random::engine() { return g_engine; }

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened first, because hi - lo can overflow int.
    std::uint64_t span = std::uint64_t(std::int64_t(hi) - std::int64_t(lo));
    return int(std::int64_t(lo) + std::int64_t(g_engine() % span));
}

float Random::range(float lo, float hi) {
    if (hi <= lo) return lo;
    // Closed range: the top value is reachable.
    double u = double(g_engine() >> 11) * (1.0 / 9007199254740991.0);
    float r = float(lo + (double(hi) - lo) * u);
    return r > hi ? hi : r;
}

float Random::value() { return range(0.0f, 1.0f); }

glm::vec3 Random::insideUnitSphere() {
    // Points of the cube outside the sphere are redrawn, which keeps the spread even but makes the
    // number of draws vary.
    for (;;) {
        glm::vec3 p(float(unit() * 2 - 1), float(unit() * 2 - 1), float(unit() * 2 - 1));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::onUnitSphere() {
    for (;;) {
        glm::vec3 p = insideUnitSphere();
        float l = glm::length(p);
        // Too short a vector has no reliable direction.
        if (l > 1e-4f) return p / l;
    }
}

}  // namespace pw
