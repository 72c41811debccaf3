// Fields and operations declared once per class, read by the loader, the script runner and
// --dump-state; the class registry that creates components by name.
//
// Contents: 1. load context and errors  2. field codecs  3. Describe<T>  4. class registry
// The codecs' bodies and readDescribed/writeDescribed are in reflect_json.h, which the sources
// that define a `describe` include; this header needs only the JSON type's declaration.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/value.h"

namespace pw {

using Json = nlohmann::json;

// ---- 1. Load context and errors -------------------------------------------------------------

struct LoadError {
    std::string file;
    std::string path;  // JSON pointer, e.g. /objects/2/components/0/health
    std::string reason;
    std::string text() const;
};

class LoadContext {
public:
    std::string file;
    std::vector<LoadError> errors;
    // Resolves "@id" or "@id:Class" to an object or a component; sets `why` when it cannot.
    std::function<Handled*(std::string_view ref, const std::type_info& want, std::string& why)> resolveRef;

    void error(const std::string& path, std::string reason) {
        errors.push_back({file, path.empty() ? "/" : path, std::move(reason)});
    }
    bool ok() const { return errors.empty(); }
};

std::string jsonTypeName(const Json& j);

// ---- 2. Field codecs ------------------------------------------------------------------------
// FieldCodec<T>::read(T&, json, ctx, path) -> bool (records an error on failure);
// FieldCodec<T>::write(const T&) -> json.

template <class T, class = void>
struct FieldCodec;  // no codec: a compile error names the type

template <class T>
struct EnumNames {  // specialise with `static constexpr std::array names{...}` to load by name
};

// A set of bits instead of one value: specialise with `static constexpr unsigned long long mask`
// (every bit a value may hold); a field of it takes any integer within the mask.
template <class T>
struct EnumFlags {};

template <class T> class Describe;

template <class T>
concept Described = requires(Describe<T>& d) { T::describe(d); };

template <class T>
concept HasEnumNames = std::is_enum_v<T> && requires { EnumNames<T>::names; };
template <class T>
concept HasEnumFlags = std::is_enum_v<T> && requires { EnumFlags<T>::mask; };

class RefRemap;  // reflect_copy.h

struct FieldInfo {
    std::string name;
    std::function<bool(void* self, const Json& j, LoadContext& ctx, const std::string& path)> read;
    std::function<Json(const void* self)> write;
    bool hasRange = false;
    double min = 0, max = 0;
    // Typed copy of the member from another instance of the class (see reflect_copy.h).
    std::function<void(void* self, const void* from)> copy;
    // Points the member's references into a copied tree at the copy's own objects; empty for
    // types that hold no reference.
    std::function<void(void* self, const RefRemap& remap)> remap;
};

// Fill FieldInfo::copy and ::remap (defined in reflect_copy.h).
template <class T, class C, class M>
void setFieldCopy(FieldInfo& info, M C::*member);
template <class T, class B>
void setBaseFieldCopy(FieldInfo& derived, const FieldInfo& base);

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;  // the one parameter's kind (None: no parameter, or several)
    std::vector<ArgKind> params;  // every parameter's kind, in order
    // Operations of 0 or 1 parameter: called with the argument, already checked.
    std::function<void(void* self, const Value& arg)> call;
    // Every operation: called with params.size() arguments, each already checked.
    std::function<void(void* self, const Value* args)> callList;
    // "Name(int, vector)" for messages.
    std::string signature() const;
};

template <class T>
class Describe {
public:
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    bool inStateDump = false;

    // The class's fields appear under "state" in --dump-state (first live component of it).
    void showInStateDump() { inStateDump = true; }

    struct FieldHandle {
        FieldInfo& info;
        // The value must stay within [min, max]; the loader rejects others.
        FieldHandle& range(double min, double max) {
            info.hasRange = true;
            info.min = min;
            info.max = max;
            return *this;
        }
    };

    template <class C, class M>
    FieldHandle field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the described class");
        FieldInfo info;
        info.name = name;
        info.read = [member, name](void* self, const Json& j, LoadContext& ctx, const std::string& path) {
            return FieldCodec<M>::read(static_cast<T*>(self)->*member, j, ctx, path);
        };
        info.write = [member](const void* self) {
            return FieldCodec<M>::write(static_cast<const T*>(self)->*member);
        };
        setFieldCopy<T>(info, member);
        fields.push_back(std::move(info));
        return FieldHandle{fields.back()};
    }

    // Bound operations: void f(A...) with each A one of int, float, bool, std::string(_view),
    // Vec3, SceneObject*, Ref<SceneObject>. A Routine result is started on the component.
    // Messages, bindings and clip events pass 0 or 1 argument; an operation of several
    // parameters is called with a list (Component::callWith, scripts' "args").
    template <class C, class R, class... A>
    void op(std::string name, R (C::*fn)(A...));

    // Includes the fields and operations of a base class.
    template <class B>
    void base() {
        static_assert(std::is_base_of_v<B, T>);
        Describe<B> b;
        B::describe(b);
        for (auto& f : b.fields) {
            FieldInfo g = f;
            auto r = f.read;
            auto w = f.write;
            g.read = [r](void* self, const Json& j, LoadContext& ctx, const std::string& p) {
                return r(static_cast<B*>(static_cast<T*>(self)), j, ctx, p);
            };
            g.write = [w](const void* self) { return w(static_cast<const B*>(static_cast<const T*>(self))); };
            setBaseFieldCopy<T, B>(g, f);
            fields.push_back(std::move(g));
        }
        for (auto& o : b.ops) {
            OpInfo g = o;
            if (auto c = o.call)
                g.call = [c](void* self, const Value& v) { c(static_cast<B*>(static_cast<T*>(self)), v); };
            auto l = o.callList;
            g.callList = [l](void* self, const Value* v) { l(static_cast<B*>(static_cast<T*>(self)), v); };
            ops.push_back(std::move(g));
        }
    }
};

// The fields of a described record, built once.
template <class T>
const std::vector<FieldInfo>& describedFields() {
    static const std::vector<FieldInfo> fields = [] {
        Describe<T> d;
        T::describe(d);
        return std::move(d.fields);
    }();
    return fields;
}

// Reads every field of a described record from a JSON object; unknown keys are errors.
template <class T>
bool readDescribed(T& out, const Json& j, LoadContext& ctx, const std::string& path,
                   std::initializer_list<std::string_view> alsoAllowed = {});
template <class T>
Json writeDescribed(const T& v);

// ---- 4. Class registry ----------------------------------------------------------------------

enum Hook : unsigned {
    HookUpdate = 1u << 0,
    HookFixedUpdate = 1u << 1,
    HookLateUpdate = 1u << 2,
    HookOnGui = 1u << 3,
};

// Name-keyed tables looked up by string_view without building a string.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

// Operation names are interned process-wide as small ids (OpId, component.h), so a message
// resolves its name once and each receiving class finds its operation by indexing a table.
OpId internOpName(std::string_view name);  // adds the name when it is new
OpId findOpName(std::string_view name);    // kNoOp when no class declares the name

struct ComponentClass {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    unsigned hooks = 0;
    bool inStateDump = false;
    NameIndex fieldIndex, opIndex;
    std::vector<std::uint32_t> opById;  // OpId -> index in `ops` + 1 (0: the class lacks it)

    const FieldInfo* findField(std::string_view n) const {
        auto it = fieldIndex.find(n);
        return it == fieldIndex.end() ? nullptr : &fields[it->second];
    }
    const OpInfo* findOp(std::string_view n) const {
        auto it = opIndex.find(n);
        return it == opIndex.end() ? nullptr : &ops[it->second];
    }
    const OpInfo* findOpById(OpId id) const {
        return id < opById.size() && opById[id] ? &ops[opById[id] - 1] : nullptr;
    }
    // Fills the name indexes and the op id table from `fields` and `ops`.
    void index();
};

class ClassRegistry {
public:
    static ClassRegistry& instance();
    void add(ComponentClass* cls);
    const ComponentClass* find(std::string_view name) const;
    std::vector<const ComponentClass*> all() const;  // sorted by name

private:
    std::unordered_map<std::string, ComponentClass*, NameHash, std::equal_to<>> m_byName;
};

std::string demangle(const char* name);

template <class T>
ComponentClass& componentClassOf() {
    static ComponentClass* cls = [] {
        auto* c = new ComponentClass;
        c->name = demangle(typeid(T).name());
        c->type = typeid(T);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            c->create = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (Described<T>) {
            Describe<T> d;
            T::describe(d);
            c->fields = std::move(d.fields);
            c->ops = std::move(d.ops);
            c->inStateDump = d.inStateDump;
        }
        c->index();
        // A hook counts as used when the class (or a base below Component) overrides it.
        if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) c->hooks |= HookUpdate;
        if (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) c->hooks |= HookFixedUpdate;
        if (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) c->hooks |= HookLateUpdate;
        if (!std::is_same_v<decltype(&T::onGui), void (Component::*)()>) c->hooks |= HookOnGui;
        return c;
    }();
    return *cls;
}

template <class T>
bool registerComponent(const char* name) {
    ComponentClass& c = componentClassOf<T>();
    c.name = name;
    ClassRegistry::instance().add(&c);
    return true;
}

#define PW_COMPONENT(T) \
    [[maybe_unused]] static const bool pw_registered_component_##T = ::pw::registerComponent<T>(#T);

}  // namespace pw

#include "platform/core/reflect_inl.h"
#include "platform/core/reflect_copy.h"
