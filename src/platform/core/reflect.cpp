/*
 * Does the type-independent half of class description: reading JSON keys through a field table,
 * interning operation names, indexing and registering component classes, and naming references in
 * text. `readFields` hands each recognised key to the reader stored in its `FieldInfo`, and errors
 * collect in the `LoadContext`. `ComponentClass::index` must run after a class's fields and
 * operations are in place, because it stores positions in those vectors. It draws operation ids
 * from one process-wide table, so a name has the same id in each class.
 */
#include "platform/core/reflect.h"
#include "platform/core/reflect_json.h"

#include <cxxabi.h>
#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/scene_object.h"

namespace pw {

std::string LoadError::text() const { return file + ": " + path + ": " + reason; }

std::string jsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer " + j.dump();
        case Json::value_t::number_float: return "number " + j.dump();
        case Json::value_t::string: return "string " + j.dump();
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "a value";
    }
}

namespace {
// A bound as it is written in a describe function: whole numbers without an exponent.
std::string boundText(double v) {
    // The 1e15 limit keeps the cast within `long long`; infinities fail it and go to fmt.
    if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string((long long)v);
    return fmt::format("{}", v);
}
}  // namespace

// Both bounds are inclusive: with range(0, 1), 1 passes and 1.5 reports "1.5 is outside 0..1". A
// value that is not a number passes, which leaves the type error to the field's codec.
bool checkRange(const FieldInfo& f, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!f.hasRange || !j.is_number()) return true;
    double v = j.get<double>();
    if (v < f.min || v > f.max) {
        ctx.error(path, j.dump() + " is outside " + boundText(f.min) + ".." + boundText(f.max));
        return false;
    }
    return true;
}

// Goes on after a bad key, so one load reports them all. Fields without a key keep their value,
// and good fields are written even when the result is false.
bool readFields(const std::vector<FieldInfo>& fields, void* self, const Json& j, LoadContext& ctx,
                const std::string& path, std::initializer_list<std::string_view> alsoAllowed,
                const char* what) {
    bool ok = true;
    for (auto& [key, val] : j.items()) {
        bool allowed = false;
        for (auto a : alsoAllowed) allowed |= key == a;
        if (allowed) continue;
        const FieldInfo* f = nullptr;
        for (const auto& fi : fields)
            if (fi.name == key) {
                f = &fi;
                break;
            }
        std::string p = path + "/" + key;
        if (!f) {
            ctx.error(p, std::string("unknown field of this ") + what);
            ok = false;
            continue;
        }
        // Checked before the read, so an out-of-range number never reaches the member.
        if (!checkRange(*f, val, ctx, p)) {
            ok = false;
            continue;
        }
        ok &= f->read(self, val, ctx, p);
    }
    return ok;
}

std::string OpInfo::signature() const {
    std::string s = name + "(";
    for (std::size_t i = 0; i < params.size(); ++i) s += std::string(i ? ", " : "") + argKindName(params[i]);
    return s + ")";
}

namespace {
// A function-local static exists from its first use, which matters because `PW_COMPONENT`
// registers classes during static initialisation, in no fixed order between sources.
NameIndex& opNames() {
    static NameIndex names;
    return names;
}
}  // namespace

OpId internOpName(std::string_view name) {
    NameIndex& names = opNames();
    if (auto it = names.find(name); it != names.end()) return OpId(it->second);
    // Ids count up from 1, so the table's size plus one is always unused.
    OpId id = OpId(names.size() + 1);
    names.emplace(std::string(name), id);
    return id;
}

OpId findOpName(std::string_view name) {
    const NameIndex& names = opNames();
    auto it = names.find(name);
    return it == names.end() ? kNoOp : OpId(it->second);
}

void ComponentClass::index() {
    fieldIndex.clear();
    opIndex.clear();
    opById.clear();
    // Of a repeated name the index keeps the last field and the first operation.
    for (std::size_t i = 0; i < fields.size(); ++i) fieldIndex[fields[i].name] = i;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        // A repeated name stops here, before it could overwrite the first operation's entry in
        // `opById`.
        if (!opIndex.emplace(ops[i].name, i).second) continue;
        OpId id = internOpName(ops[i].name);
        // The table is indexed by global id and zero-filled: operation 0 with id 5 gives six
        // slots, with 1 in slot 5.
        if (id >= opById.size()) opById.resize(id + 1, 0);
        opById[id] = std::uint32_t(i + 1);
    }
}

ClassRegistry& ClassRegistry::instance() {
    static ClassRegistry r;
    return r;
}

// The key is the name at this moment, so the class must be named first; a second class of that
// name replaces the earlier one.
void ClassRegistry::add(ComponentClass* cls) { m_byName[cls->name] = cls; }

const ComponentClass* ClassRegistry::find(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

std::vector<const ComponentClass*> ClassRegistry::all() const {
    std::vector<const ComponentClass*> out;
    for (auto& [n, c] : m_byName) out.push_back(c);
    // The hash map's order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const ComponentClass* a, const ComponentClass* b) { return a->name < b->name; });
    return out;
}

std::string demangle(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : name;
    // `__cxa_demangle` allocates with malloc, so the copy in `out` is made first and the buffer
    // freed here; freeing null is harmless.
    std::free(d);
    if (out.rfind("pw::", 0) == 0) out = out.substr(4);
    return out;
}

namespace {
// A depth count, not a flag, so nested `RefPathNames` scopes keep full paths on until the
// outermost one ends.
thread_local int t_refPathNames = 0;

std::string objectLabel(const SceneObject& o) {
    std::string label = o.name();
    if (t_refPathNames > 0)
        for (const SceneObject* p = o.parent(); p; p = p->parent()) label = p->name() + "/" + label;
    return label;
}
}  // namespace

RefPathNames::RefPathNames() { ++t_refPathNames; }
RefPathNames::~RefPathNames() { --t_refPathNames; }

// Gives "@name" for an object and "@name:Class" for a component; null fails both casts and gives
// "@?".
std::string refDisplayName(const Handled* h) {
    if (auto* o = dynamic_cast<const SceneObject*>(h)) return "@" + objectLabel(*o);
    if (auto* c = dynamic_cast<const Component*>(h)) return "@" + objectLabel(c->object()) + ":" + std::string(c->className());
    return "@?";
}

}  // namespace pw
