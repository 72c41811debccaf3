// The content form of one operation argument (Value): null, an integer, a number, true/false, a
// text, a vector ([x, y, z] or {"x": ...}) or an object reference "@id". Shared by bound calls,
// clip events and animator parameter defaults, so every file writes an argument the same way.
#pragma once
#include <string>

#include "platform/core/reflect.h"
#include "platform/core/value.h"

namespace pw {

// Reads an argument for an operation that takes `kind`. A JSON value of the wrong type sets
// `why` (e.g. "expected an integer argument, got string \"five\"") and records nothing, so the
// caller can say which operation it was; a value of the right type that does not read (out of
// range, a dangling reference) records its error in `ctx` at `path` and leaves `why` empty.
bool readValue(const Json& j, ArgKind kind, Value& out, LoadContext& ctx, const std::string& path,
               std::string& why);

// Reads a scalar whose kind the JSON type gives: null, true/false, an integer (int range), a
// number or a text. Anything else is an error at `path`.
bool readScalarValue(const Json& j, Value& out, LoadContext& ctx, const std::string& path);

// The content form of `v`; nothing (monostate) writes null, an object writes "@name".
Json writeValue(const Value& v);

}  // namespace pw
