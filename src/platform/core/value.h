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

}  // namespace pw
