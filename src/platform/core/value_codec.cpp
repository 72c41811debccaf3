/*
 * Converts operation arguments between JSON and Value. readValue is led by the kind the operation
 * expects, whereas readScalarValue picks the kind from the JSON type and then hands over to
 * readValue. A failed read leaves out unchanged, since each branch assigns it only after its
 * checks. The caller learns of a failure either through why or through the errors in ctx.
 */
#include "platform/core/value_codec.h"

#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

namespace pw {

bool readValue(const Json& j, ArgKind kind, Value& out, LoadContext& ctx, const std::string& path,
               std::string& why) {
    switch (kind) {
        case ArgKind::None:
            if (!j.is_null()) {
                why = "the operation takes no argument";
                return false;
            }
            out = {};
            return true;
        case ArgKind::Int: {
            int v = 0;
            // Checks only that this is a number; whether it can be held as an int is left to the
            // codec, and if that refuses it, why stays empty.
            if (!j.is_number()) {
                why = "expected an integer argument, got " + jsonTypeName(j);
                return false;
            }
            if (!FieldCodec<int>::read(v, j, ctx, path)) return false;
            out = v;
            return true;
        }
        case ArgKind::Float:
            if (!j.is_number()) {
                why = "expected a number argument, got " + jsonTypeName(j);
                return false;
            }
            // A JSON integer is accepted too and stored as a float: 3 becomes 3.0f, so the Value
            // holds the kind the operation asked for.
            out = j.get<float>();
            return true;
        case ArgKind::Bool:
            if (!j.is_boolean()) {
                why = "expected true or false as the argument, got " + jsonTypeName(j);
                return false;
            }
            out = j.get<bool>();
            return true;
        case ArgKind::String:
            if (!j.is_string()) {
                why = "expected a string argument, got " + jsonTypeName(j);
                return false;
            }
            out = j.get<std::string>();
            return true;
        case ArgKind::Vec3: {
            Vec3 v(0);
            // No type check comes first, so a vector of the wrong JSON type also fails through the
            // codec and why is not set. Object references below work the same way.
            if (!FieldCodec<Vec3>::read(v, j, ctx, path)) return false;
            out = v;
            return true;
        }
        case ArgKind::Object: {
            Ref<SceneObject> r;
            if (!FieldCodec<Ref<SceneObject>>::read(r, j, ctx, path)) return false;
            out = r;
            return true;
        }
    }
    return false;
}

bool readScalarValue(const Json& j, Value& out, LoadContext& ctx, const std::string& path) {
    ArgKind kind;
    // The integer test must come before the general number test, which is true for integers as
    // well: 1 gives Int, 1.0 gives Float. A text gives String even if it looks like an "@id"
    // reference, and arrays and objects are refused.
    if (j.is_null()) kind = ArgKind::None;
    else if (j.is_boolean()) kind = ArgKind::Bool;
    else if (j.is_number_integer()) kind = ArgKind::Int;
    else if (j.is_number()) kind = ArgKind::Float;
    else if (j.is_string()) kind = ArgKind::String;
    else {
        ctx.error(path, "expected an integer, a number, true/false or a text, got " + jsonTypeName(j));
        return false;
    }
    std::string why;  // stays empty: the kind was chosen to fit
    return readValue(j, kind, out, ctx, path, why);
}

// Vectors and object references go through the same field codecs that readValue uses, so both
// directions share one form.
Json writeValue(const Value& v) {
    struct W {
        Json operator()(std::monostate) const { return nullptr; }
        Json operator()(int i) const { return i; }
        Json operator()(float f) const { return f; }
        Json operator()(bool b) const { return b; }
        Json operator()(const std::string& s) const { return s; }
        Json operator()(const Vec3& p) const { return FieldCodec<Vec3>::write(p); }
        Json operator()(const Ref<SceneObject>& o) const { return FieldCodec<Ref<SceneObject>>::write(o); }
    };
    return std::visit(W{}, v);
}

}  // namespace pw
