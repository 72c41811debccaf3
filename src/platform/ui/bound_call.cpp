/*
 * Turns a JSON binding (target, operation name, optional argument) into a call that can be run
 * later, and writes it back. Reading resolves the target first, because the operation is looked up
 * on the target's components and the argument is then checked against the kind that operation
 * declares. Running looks at the target again, since it may have gone since loading, and hands the
 * stored operation and argument to one component or to a whole object.
 */
#include "platform/ui/bound_call.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace pw {

namespace {

// The argument as the operation wants it; the reason in `why` when it does not fit.
bool readArg(ArgKind kind, const Json& j, Value& out, LoadContext& ctx, const std::string& path,
             std::string& why) {
    // A false return with `why` left empty means a codec refused the value. The codecs get `ctx`
    // and `path` themselves, so the caller adds a message only when `why` has text.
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
            // This lets 2.5 through as well as 2; whether a number fits an int is left to the
            // codec below.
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
            // An integer literal is accepted here and stored as a float: 3 becomes 3.0f.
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

Json writeArg(const Value& v) {
    // One overload per alternative of Value. The exact match for bool keeps true from being
    // written as the number 1.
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

}  // namespace

// `out` is assigned only after every check has passed, so a failed read leaves the caller's
// binding as it was.
bool FieldCodec<BoundCall>::read(BoundCall& out, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_object()) {
        ctx.error(path, "expected a binding {\"target\": \"@id\", \"op\": \"Name\", \"arg\": value}, got " + jsonTypeName(j));
        return false;
    }
    // An unknown key fails the read but does not end it, so errors in the target, operation or
    // argument are reported in the same pass.
    bool ok = true;
    for (auto& [k, v] : j.items())
        if (k != "target" && k != "op" && k != "arg") {
            ctx.error(path + "/" + k, "unknown key of a binding (target, op, arg)");
            ok = false;
        }
    auto t = j.find("target");
    auto o = j.find("op");
    // rfind with position 0 looks only at the start: "@hud" gives 0 and passes, while "hud@x" and
    // an empty string give npos and are refused.
    if (t == j.end() || !t->is_string() || t->get_ref<const std::string&>().rfind('@', 0) != 0) {
        ctx.error(path + "/target", "a binding needs a target \"@id\" or \"@id:Class\"");
        return false;
    }
    if (o == j.end() || !o->is_string() || o->get_ref<const std::string&>().empty()) {
        ctx.error(path + "/op", "a binding needs the name of an operation");
        return false;
    }
    if (!ctx.resolveRef) {
        ctx.error(path + "/target", "references cannot be resolved here");
        return false;
    }
    std::string why;
    // Asking for the base type Handled lets the reference name either an object or a component;
    // the casts below tell them apart.
    Handled* h = ctx.resolveRef(t->get<std::string>(), typeid(Handled), why);
    if (!h) {
        ctx.error(path + "/target", why.empty() ? "the target does not exist" : why);
        return false;
    }
    const std::string op = o->get<std::string>();
    // The operation's argument kind, from the component or, for an object, its first component
    // that has the operation.
    const OpInfo* info = nullptr;
    if (auto* c = dynamic_cast<Component*>(h)) {
        info = c->componentClass().findOp(op);
        if (!info) {
            ctx.error(path + "/op", std::string(c->className()) + " has no operation \"" + op + "\"");
            return false;
        }
    } else if (auto* obj = dynamic_cast<SceneObject*>(h)) {
        // The order of components matters when several share an operation name. If the first takes
        // no argument and the second an integer, the argument 5 is refused.
        for (const auto& comp : obj->components())
            if ((info = comp->componentClass().findOp(op))) break;
        if (!info) {
            ctx.error(path + "/op", "no component of object \"" + obj->name() + "\" has an operation \"" + op + "\"");
            return false;
        }
    } else {
        ctx.error(path + "/target", "the target is neither an object nor a component");
        return false;
    }
    Value arg;
    auto a = j.find("arg");
    // Without an "arg" key the kind is not checked and the argument stays empty. An explicit null
    // is different: it fits only an operation that takes no argument.
    if (a != j.end()) {
        std::string argWhy;
        if (!readArg(info->arg, *a, arg, ctx, path + "/arg", argWhy)) {
            if (!argWhy.empty()) ctx.error(path + "/arg", op + ": " + argWhy);
            return false;
        }
    }
    if (!ok) return false;
    out.target = Ref<Handled>(h);
    out.op = op;
    out.arg = std::move(arg);
    return true;
}

// A target that is gone is written as null, which read() does not accept. An empty argument is
// left out, matching how read() treats a missing key.
Json FieldCodec<BoundCall>::write(const BoundCall& v) {
    Json j = Json::object();
    Handled* h = v.target.get();
    j["target"] = h ? Json(refDisplayName(h)) : Json(nullptr);
    j["op"] = v.op;
    if (!std::holds_alternative<std::monostate>(v.arg)) j["arg"] = writeArg(v.arg);
    return j;
}

bool BoundCall::invoke() const {
    Handled* h = target.get();
    if (!h) return false;
    if (auto* c = dynamic_cast<Component*>(h)) {
        // The reference can still yield a component already marked destroyed, so the flag is
        // tested separately from the null check.
        if (c->destroyed()) return false;
        return c->call(op, arg);
    }
    if (auto* o = dynamic_cast<SceneObject*>(h)) {
        if (o->destroyed()) return false;
        // Zero from sendMessage counts as not delivered, which invokeAll() then logs.
        return o->sendMessage(op, arg) > 0;
    }
    return false;
}

void invokeAll(const std::vector<BoundCall>& calls) {
    // A handler may change the list (a button rebinding itself): walk a copy.
    std::vector<BoundCall> copy = calls;
    for (const BoundCall& c : copy) {
        // Tested at each turn, so a binding whose target an earlier call removed is skipped
        // without a log line. Because the walk uses the copy, bindings added meanwhile wait for
        // the next run and removed ones still run in this one.
        if (!c.target) continue;
        if (!c.invoke()) log::debug("ui", "bound call {} found no receiver", c.op);
    }
}

}  // namespace pw
