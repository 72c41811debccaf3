/*
 * Checks the bounds, degenerate ranges and repeatability of pw::Random, seeding it with fixed
 * numbers before the draws.
 */
#include <gtest/gtest.h>

#include "platform/core/random.h"

#include <glm/geometric.hpp>

namespace {

TEST(Random, IntegerRangeExcludesUpperBoundAndEmptyRangeGivesLowerBound) {
    pw::Random::seed(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int v = pw::Random::range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);
        // Only 3, 4 and 5 may come up, so seeing both 3 and 5 shows the whole range is reachable.
        sawLow |= v == 3;
        sawHigh |= v == 5;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(pw::Random::range(4, 4), 4);
    EXPECT_EQ(pw::Random::range(9, 2), 9);
    EXPECT_EQ(pw::Random::range(-3, -2), -3);
}

TEST(Random, FloatRangeIsClosedAndSeedRepeats) {
    pw::Random::seed(11);
    float a[8];
    for (float& x : a) {
        x = pw::Random::range(-1.0f, 2.0f);
        EXPECT_GE(x, -1.0f);
        EXPECT_LE(x, 2.0f);
    }
    EXPECT_EQ(pw::Random::range(5.0f, 5.0f), 5.0f);
    pw::Random::seed(11);
    // Reseeding just above discards whatever the earlier draws consumed, so the eight values must
    // return in order.
    for (float x : a) EXPECT_EQ(pw::Random::range(-1.0f, 2.0f), x);
    for (int i = 0; i < 500; ++i) EXPECT_LE(glm::length(pw::Random::insideUnitSphere()), 1.0f);
}

}  // namespace
