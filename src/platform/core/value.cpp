/*
 * Names argument kinds, prints values for people, and converts or checks a Value against the type
 * an operation takes. The conversions for strings and objects are here, while the scalar and
 * vector ones are inline in the header. valueFits answers the same question as valueAs from the
 * kind alone, so a change to the accepted types in one has to be made in the other.
 */
#include "platform/core/value.h"

#include <spdlog/fmt/fmt.h>

#include "platform/core/scene_object.h"

namespace pw {

const char* argKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "none";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::Bool: return "bool";
        case ArgKind::String: return "string";
        case ArgKind::Vec3: return "vector";
        case ArgKind::Object: return "object";
    }
    // Reached only by a number outside the enum.
    return "none";
}

// The visitor has one overload per alternative of Value, so a type added to the variant needs one
// here. Strings are quoted, which tells the text "5" from the integer 5.
std::string describeValue(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "(none)"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return fmt::format("{}", f); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const Vec3& p) const { return fmt::format("({}, {}, {})", p.x, p.y, p.z); }
        std::string operator()(const Ref<SceneObject>& o) const { return o ? "@" + o->name() : "null"; }
    };
    return std::visit(V{}, v);
}

template <>
std::optional<std::string> valueAs<std::string>(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return std::string();
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
}
template <>
std::optional<Ref<SceneObject>> valueAs<Ref<SceneObject>>(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return Ref<SceneObject>();
    if (auto* o = std::get_if<Ref<SceneObject>>(&v)) return *o;
    return std::nullopt;
}
// Two kinds of nothing: an empty optional means the value is of another kind, while an optional
// holding a null pointer means it fits but refers to no object.
template <>
std::optional<SceneObject*> valueAs<SceneObject*>(const Value& v) {
    if (auto r = valueAs<Ref<SceneObject>>(v)) return r->get();
    return std::nullopt;
}

// The same kinds valueAs accepts, checked without copying the value.
bool valueFits(ArgKind k, const Value& v) {
    // An empty value fits every kind, because valueAs turns it into that type's zero.
    if (std::holds_alternative<std::monostate>(v)) return true;
    switch (k) {
        case ArgKind::None: return true;
        case ArgKind::Int: return std::holds_alternative<int>(v) || std::holds_alternative<bool>(v);
        // Int widens to float, but bool does not: 3 fits and becomes 3.0f, true is refused. Int
        // and bool, in contrast, accept each other.
        case ArgKind::Float: return std::holds_alternative<float>(v) || std::holds_alternative<int>(v);
        case ArgKind::Bool: return std::holds_alternative<bool>(v) || std::holds_alternative<int>(v);
        case ArgKind::String: return std::holds_alternative<std::string>(v);
        case ArgKind::Vec3: return std::holds_alternative<Vec3>(v);
        case ArgKind::Object: return std::holds_alternative<Ref<SceneObject>>(v);
    }
    return false;
}

}  // namespace pw
