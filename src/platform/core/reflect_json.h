// Field codecs (JSON <-> member types) and the described-record readers. Only sources that
// define a `describe` or read and write described records include this; reflect.h itself needs
// only the forward declaration of the JSON type.
#pragma once
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/assets.h"
#include "platform/core/reflect.h"

namespace pw {

namespace reflect_detail {
// Always returns false, so a codec can report the mismatch and leave in one statement.
inline bool fail(LoadContext& ctx, const std::string& path, const char* want, const Json& j) {
    ctx.error(path, std::string("expected ") + want + ", got " + jsonTypeName(j));
    return false;
}
}  // namespace reflect_detail

template <>
struct FieldCodec<bool> {
    // Strict: the numbers 0 and 1 are not taken as booleans.
    static bool read(bool& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if (!j.is_boolean()) return reflect_detail::fail(ctx, path, "true or false", j);
        out = j.get<bool>();
        return true;
    }
    static Json write(bool v) { return v; }
};

// Covers every integer type but bool, which has its own codec above.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool read(T& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if (j.is_number_integer()) {
            auto v = j.get<long long>();
            // The JSON parser stores non-negative integers as unsigned and negative ones as
            // signed. The unsigned case is compared as unsigned, because a value above the `long
            // long` maximum would not survive in `v`. For an 8-bit unsigned field, 300 is above
            // 255 and is refused.
            if (j.is_number_unsigned()) {
                auto u = j.get<unsigned long long>();
                if (u > (unsigned long long)std::numeric_limits<T>::max()) {
                    ctx.error(path, "integer out of range");
                    return false;
                }
                out = T(u);
                return true;
            }
            // A negative number gets here: -1 for an unsigned field is below the minimum of 0 and
            // is refused.
            if (v < (long long)std::numeric_limits<T>::min() || v > (long long)std::numeric_limits<T>::max()) {
                ctx.error(path, "integer out of range");
                return false;
            }
            out = T(v);
            return true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // A whole number written with a fraction part is accepted, so 5.0 reads as 5 while 5.5
            // falls through to the error. Below 9e15 a double still holds every integer exactly.
            if (d == std::floor(d) && std::abs(d) < 9e15) {
                out = T((long long)d);
                return true;
            }
        }
        return reflect_detail::fail(ctx, path, "an integer", j);
    }
    static Json write(T v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    // Integers are accepted as well, so a field can be written 2 or 2.0.
    static bool read(T& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if (!j.is_number()) return reflect_detail::fail(ctx, path, "a number", j);
        out = T(j.get<double>());
        return true;
    }
    // JSON has no notation for NaN or infinity, so those are written as null.
    static Json write(T v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
};

template <>
struct FieldCodec<std::string> {
    static bool read(std::string& out, const Json& j, LoadContext& ctx, const std::string& path) {
        // Null is accepted as another way to write the empty string.
        if (j.is_null()) {
            out.clear();
            return true;
        }
        if (!j.is_string()) return reflect_detail::fail(ctx, path, "a string", j);
        out = j.get<std::string>();
        return true;
    }
    static Json write(const std::string& v) { return v; }
};

// An enum field takes only the values its EnumNames declare (value i is names[i]), by name or
// by number; a set of flags takes the integers within its EnumFlags mask. Any other number is
// an error, so no loaded value indexes past a table.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static_assert(HasEnumNames<T> || HasEnumFlags<T>, "an enum field needs EnumNames<T> (or EnumFlags<T>) declaring its values");
    static bool read(T& out, const Json& j, LoadContext& ctx, const std::string& path) {
        // Flags are tested first, so a type that declares both a mask and names is read as a set
        // of bits.
        if constexpr (HasEnumFlags<T>) {
            constexpr unsigned long long mask = EnumFlags<T>::mask;
            // The second test admits non-negative integers stored as signed, which JSON built in
            // code can hold.
            if (j.is_number_unsigned() || (j.is_number_integer() && j.get<long long>() >= 0)) {
                const unsigned long long v = j.get<unsigned long long>();
                // Any bit outside the mask refuses the whole value. With mask 7, 5 passes, while 9
                // leaves bit 8 and is an error.
                if ((v & ~mask) == 0) {
                    out = T(v);
                    return true;
                }
                ctx.error(path, j.dump() + " sets bits outside " + std::to_string(mask));
                return false;
            }
            return reflect_detail::fail(ctx, path, "a set of flags (an integer)", j);
        } else {
            const auto& names = EnumNames<T>::names;
            // Builds the list of choices for the error texts, such as "Idle (0), Run (1)"; it is
            // called only when a value is refused.
            auto list = [&] {
                std::string l;
                for (std::size_t i = 0; i < names.size(); ++i)
                    l += (l.empty() ? "" : ", ") + std::string(names[i]) + " (" + std::to_string(i) + ")";
                return l;
            };
            if (j.is_string()) {
                // The match is exact, including case, and the position of the name becomes the
                // value.
                const auto& s = j.get_ref<const std::string&>();
                for (std::size_t i = 0; i < names.size(); ++i)
                    if (s == names[i]) {
                        out = T(i);
                        return true;
                    }
                ctx.error(path, "unknown value \"" + s + "\" (one of: " + list() + ")");
                return false;
            }
            if (j.is_number_integer()) {
                // Each storage form is compared in its own signedness, so neither a negative
                // number nor a huge unsigned one can pass as a small index.
                const bool declared = j.is_number_unsigned()
                                          ? j.get<unsigned long long>() < names.size()
                                          : j.get<long long>() >= 0 && j.get<long long>() < (long long)names.size();
                if (declared) {
                    out = T(j.get<long long>());
                    return true;
                }
                ctx.error(path, j.dump() + " is not a declared value (one of: " + list() + ")");
                return false;
            }
            return reflect_detail::fail(ctx, path, "an enum name or integer", j);
        }
    }
    // A value with a declared name is written by that name. Values beyond the names, and flag
    // types without names, are written as integers, so nothing indexes past the table.
    static Json write(T v) {
        if constexpr (HasEnumNames<T>) {
            auto i = std::size_t(v);
            if (i < EnumNames<T>::names.size()) return std::string(EnumNames<T>::names[i]);
        }
        return (long long)v;
    }
};

// Shared by the 2, 3 and 4 component vectors, which may be written as an array of exactly N
// numbers or as an object with named components.
template <int N>
struct VecCodec {
    using V = glm::vec<N, float, glm::defaultp>;
    static bool read(V& out, const Json& j, LoadContext& ctx, const std::string& path) {
        // The order gives the component index. Only the first N keys are searched, so "z" is an
        // unknown component for a `Vec2`.
        static const char* keys[] = {"x", "y", "z", "w"};
        if (j.is_array()) {
            if (j.size() != std::size_t(N)) {
                ctx.error(path, "expected " + std::to_string(N) + " numbers, got " + std::to_string(j.size()));
                return false;
            }
            // Elements go straight into `out`, so those before a bad element have already been
            // stored when the read fails.
            for (int i = 0; i < N; ++i) {
                if (!j[i].is_number()) return reflect_detail::fail(ctx, path + "/" + std::to_string(i), "a number", j[i]);
                out[i] = j[i].template get<float>();
            }
            return true;
        }
        if (j.is_object()) {
            // Components that are not named become 0, not the field's earlier value: {"y": 2} for
            // a `Vec3` gives (0, 2, 0). `out` is assigned only once every key has been accepted.
            V v(0);
            for (auto& [k, val] : j.items()) {
                int idx = -1;
                for (int i = 0; i < N; ++i)
                    if (k == keys[i]) idx = i;
                if (idx < 0) {
                    ctx.error(path + "/" + k, "unknown component");
                    return false;
                }
                if (!val.is_number()) return reflect_detail::fail(ctx, path + "/" + k, "a number", val);
                v[idx] = val.template get<float>();
            }
            out = v;
            return true;
        }
        return reflect_detail::fail(ctx, path, "an array of numbers", j);
    }
    static Json write(const V& v) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};
template <> struct FieldCodec<Vec2> : VecCodec<2> {};
template <> struct FieldCodec<Vec3> : VecCodec<3> {};
// Only `read` is replaced, to add the text form; arrays and objects still go to the base codec,
// and `write` is inherited, so colours are written as four numbers.
template <>
struct FieldCodec<Vec4> : VecCodec<4> {
    // Colours may also be written "#rrggbb" or "#rrggbbaa".
    static bool read(Vec4& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
                unsigned long v = std::strtoul(s.c_str() + 1, nullptr, 16);
                // The six-digit form gets an opaque alpha byte, so both lengths unpack alike:
                // "#ff8000" becomes 0xff8000ff, which gives 1, about 0.502, 0 and 1.
                if (s.size() == 7) v = (v << 8) | 0xff;
                out = Vec4(((v >> 24) & 255) / 255.0f, ((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f,
                           (v & 255) / 255.0f);
                return true;
            }
            ctx.error(path, "expected a colour \"#rrggbb\", got \"" + s + "\"");
            return false;
        }
        return VecCodec<4>::read(out, j, ctx, path);
    }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    // The angles go through the `Vec3` codec, so {"y": 90} works as well as [0, 90, 0]. They land
    // in a local, which leaves `out` untouched on failure.
    static bool read(Quat& out, const Json& j, LoadContext& ctx, const std::string& path) {
        Vec3 e;
        if (!FieldCodec<Vec3>::read(e, j, ctx, path)) return false;
        out = quatFromEuler(e);
        return true;
    }
    // One rotation has several sets of Euler angles, so those written can differ from those
    // loaded.
    static Json write(const Quat& q) { return FieldCodec<Vec3>::write(eulerFromQuat(q)); }
};

// The object or component a loaded reference names (defined in scene_object_inl.h): for a
// component type, "@id" names the first component of that type on the object.
template <class T>
T* refTarget(Handled* h);
std::string refDisplayName(const Handled* h);  // the object's name, for writing a reference

template <class T>
struct FieldCodec<Ref<T>> {
    // `out` changes only on success or on null, which empties the reference.
    static bool read(Ref<T>& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        // `rfind` with position 0 tests only the first character, so it works as a starts-with
        // check.
        if (!j.is_string() || j.get_ref<const std::string&>().rfind('@', 0) != 0)
            return reflect_detail::fail(ctx, path, "a reference \"@id\" or null", j);
        // A context without a resolver can still read null references, since those returned above.
        if (!ctx.resolveRef) {
            ctx.error(path, "references cannot be resolved here");
            return false;
        }
        std::string why;
        // The wanted type goes along so that the resolver can tell which class the field needs;
        // `refTarget` then converts the generic result to T.
        Handled* h = ctx.resolveRef(j.get<std::string>(), typeid(T), why);
        T* t = h ? refTarget<T>(h) : nullptr;
        if (!t) {
            // An empty `why` means that the resolver gave no reason of its own, so the failure is
            // reported as a type mismatch.
            ctx.error(path, why.empty() ? "reference " + j.get<std::string>() + " has the wrong type" : why);
            return false;
        }
        out = Ref<T>(t);
        return true;
    }
    static Json write(const Ref<T>& r) {
        // A reference whose target has been removed tests false and is written as null, like one
        // that was never set.
        if (!r) return nullptr;
        return refDisplayName(r.get());
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    // Reads into a new vector and replaces `out` only when every element is good, so a failed read
    // keeps the old contents. The loop continues past bad elements to report each at its own path,
    // such as /items/2.
    static bool read(std::vector<T>& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if (!j.is_array()) return reflect_detail::fail(ctx, path, "an array", j);
        std::vector<T> v(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            // The elements of `std::vector<bool>` are packed bits that cannot bind to `bool&`, so
            // each one is read through a local.
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                ok &= FieldCodec<bool>::read(b, j[i], ctx, path + "/" + std::to_string(i));
                v[i] = b;
            } else {
                ok &= FieldCodec<T>::read(v[i], j[i], ctx, path + "/" + std::to_string(i));
            }
        }
        if (ok) out = std::move(v);
        return ok;
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& x : v) {
            if constexpr (std::is_same_v<T, bool>) a.push_back(bool(x));
            else a.push_back(FieldCodec<T>::write(x));
        }
        return a;
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
    // Fewer than N entries are allowed, and the remaining elements keep their values: two entries
    // for an array of four leave `out[2]` and `out[3]` alone. Elements are read in place, so good
    // ones are stored even when another fails.
    static bool read(std::array<T, N>& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if (!j.is_array() || j.size() > N)
            return reflect_detail::fail(ctx, path, ("an array of at most " + std::to_string(N)).c_str(), j);
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) ok &= FieldCodec<T>::read(out[i], j[i], ctx, path + "/" + std::to_string(i));
        return ok;
    }
    static Json write(const std::array<T, N>& v) {
        Json a = Json::array();
        for (const auto& x : v) a.push_back(FieldCodec<T>::write(x));
        return a;
    }
};

// A record may check itself as a whole once its fields are read: `problem()` returns what is
// wrong (empty when sound), and a record with a problem is a load error at its path.
template <class T>
concept SelfChecked = requires(const T& t) {
    { t.problem() } -> std::convertible_to<std::string>;
};

// Records with their own describe function (quest records and the like).
template <class T>
struct FieldCodec<T, std::enable_if_t<Described<T> && !std::is_base_of_v<Component, T>>> {
    static bool read(T& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if constexpr (SelfChecked<T>) {
            // A self-checked record is read into a fresh object, so `problem` judges the complete
            // result and `out` is replaced only by a sound one. Keys that are absent therefore get
            // the type's defaults, not the values `out` had.
            T m;
            if (!readDescribed(m, j, ctx, path)) return false;
            if (std::string why = m.problem(); !why.empty()) {
                ctx.error(path, why);
                return false;
            }
            out = std::move(m);
            return true;
        } else {
            // Without a self-check the record is read in place, so absent keys keep what `out`
            // already holds.
            return readDescribed(out, j, ctx, path);
        }
    }
    static Json write(const T& v) { return writeDescribed(v); }
};

bool checkRange(const FieldInfo& f, const Json& j, LoadContext& ctx, const std::string& path);

// Reads the keys of `j` into the fields `fields` of `self`; unknown keys are errors.
bool readFields(const std::vector<FieldInfo>& fields, void* self, const Json& j, LoadContext& ctx,
                const std::string& path, std::initializer_list<std::string_view> alsoAllowed,
                const char* what);

// The object test comes first because `readFields` iterates over keys. Missing keys are not
// errors; only unknown or unreadable ones are.
template <class T>
bool readDescribed(T& out, const Json& j, LoadContext& ctx, const std::string& path,
                   std::initializer_list<std::string_view> alsoAllowed) {
    if (!j.is_object()) return reflect_detail::fail(ctx, path, "an object", j);
    return readFields(describedFields<T>(), &out, j, ctx, path, alsoAllowed, "record");
}

template <class T>
Json writeDescribed(const T& v) {
    Json o = Json::object();
    // Each value passes through its field's own codec, so nested records and arrays are written
    // recursively.
    for (const auto& f : describedFields<T>()) o[f.name] = f.write(&v);
    return o;
}

// An asset field holds the name of the asset; loading it goes through the asset cache.
template <class T>
struct FieldCodec<Asset<T>> {
    // Loads the asset while the field is being read, so a name that cannot be loaded becomes an
    // error at the field's path and `out` keeps its earlier asset. Null empties the field.
    static bool read(Asset<T>& out, const Json& j, LoadContext& ctx, const std::string& path) {
        if (j.is_null()) {
            out = {};
            return true;
        }
        if (!j.is_string()) {
            ctx.error(path, "expected an asset name, got " + jsonTypeName(j));
            return false;
        }
        std::string error;
        Asset<T> a = loadAsset<T>(j.get<std::string>(), error);
        if (!a) {
            ctx.error(path, error);
            return false;
        }
        out = std::move(a);
        return true;
    }
    // Writes the name, the same form `read` takes, and null for an empty asset.
    static Json write(const Asset<T>& a) { return a ? Json(a.name()) : Json(nullptr); }
};

}  // namespace pw
