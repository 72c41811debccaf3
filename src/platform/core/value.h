// The argument of a bound operation or message: nothing, or one int, float, bool, string,
// vector or object.
#pragma once
#include <optional>
#include <string>
#include <variant>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace pw {

class SceneObject;

using Value = std::variant<std::monostate, int, float, bool, std::string, Vec3, Ref<SceneObject>>;

enum class ArgKind { None, Int, Float, Bool, String, Vec3, Object };

const char* argKindName(ArgKind k);
// Whether `v` converts to an argument of kind `k` (see valueAs).
bool valueFits(ArgKind k, const Value& v);
std::string describeValue(const Value& v);

// Converts a value to an argument of the given C++ type; ints widen to floats, and an empty value
// gives the type's zero. Nothing when the kinds do not fit.
template <class A>
std::optional<A> valueAs(const Value& v);

// The scalar kinds are inline: every bound call of such an operation converts its argument.
template <>
inline std::optional<int> valueAs<int>(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0;
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return int(*b);
    return std::nullopt;
}
template <>
inline std::optional<float> valueAs<float>(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0.0f;
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* i = std::get_if<int>(&v)) return float(*i);
    return std::nullopt;
}
template <>
inline std::optional<bool> valueAs<bool>(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return false;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i != 0;
    return std::nullopt;
}
template <>
inline std::optional<Vec3> valueAs<Vec3>(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return Vec3(0);
    if (auto* p = std::get_if<Vec3>(&v)) return *p;
    return std::nullopt;
}

}  // namespace pw
