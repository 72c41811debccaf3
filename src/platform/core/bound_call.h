// A bound call: an operation by name on a target, with one fixed argument, as scene files write
// button presses, end-of-path events and the like:
//
//   {"target": "@hud:QuestManager", "op": "MagicAttack", "arg": 0}
//   {"target": "@hud", "op": "Pause"}        (an object: every component of it that has "Pause")
//
// The loader checks the binding when the file loads: the target must exist and have the
// operation, and the argument must fit it; otherwise the file does not load and the error names
// the file, the JSON path and the reason.
#pragma once
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/value.h"

namespace pw {

struct BoundCall {
    Ref<Handled> target;  // a component, or an object (then: every component with `op`)
    std::string op;
    Value arg;

    // Calls the operation; false when the target is gone or nothing received the call.
    bool invoke() const;
};

// Calls each binding in order; a removed target skips its step.
void invokeAll(const std::vector<BoundCall>& calls);

template <>
struct FieldCodec<BoundCall> {
    static bool read(BoundCall& out, const Json& j, LoadContext& ctx, const std::string& path);
    static Json write(const BoundCall& v);
};

// A copied tree's own bindings call the copy's own objects.
template <>
struct FieldRemap<BoundCall> {
    static constexpr bool holdsRefs = true;
    static void remap(BoundCall& c, const RefRemap& m) {
        FieldRemap<Ref<Handled>>::remap(c.target, m);
        FieldRemap<Value>::remap(c.arg, m);
    }
};

}  // namespace pw
