// Reads and clears fields of another subsystem's component by the name its class declares, for
// the few fields the character status touches on components built elsewhere (a creature AI's
// state-machine switch and followed target, the needs component's popup template). A class that
// does not declare the field yet gives nothing, and the caller skips its step.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/reflect.h"

namespace field_access {

// The value of the field `name` of `c`, when its class declares one of that type.
template <class T>
std::optional<T> read(const pw::Component& c, std::string_view name) {
    const pw::FieldInfo* f = c.componentClass().findField(name);
    if (!f) return std::nullopt;
    pw::LoadContext ctx;
    T out{};
    if (!pw::FieldCodec<T>::read(out, f->write(&c), ctx, std::string(name))) return std::nullopt;
    return out;
}

// Empties a reference field (a followed target); false when the class has no such field.
inline bool clear(pw::Component& c, std::string_view name) {
    const pw::FieldInfo* f = c.componentClass().findField(name);
    if (!f) return false;
    pw::LoadContext ctx;
    return f->read(&c, pw::Json(nullptr), ctx, std::string(name));
}

}  // namespace field_access
