// Integer arithmetic that stops at the ends of the range instead of overflowing, for values
// that come from files or the stored settings (experience, levels, scores, counters).
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

namespace pw {

// a + b, a - b, a * b held within int32.
constexpr std::int32_t satAdd(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(a) + b, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}
constexpr std::int32_t satSub(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(a) - b, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}
constexpr std::int32_t satMul(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(a) * b, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

}  // namespace pw
