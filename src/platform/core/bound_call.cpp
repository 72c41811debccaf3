/*
 * Reads, writes and runs calls that data files name by target and operation. read resolves the
 * target to an object or component, finds the operation on its class to learn which argument kind
 * it takes, and parses the argument to that kind. invoke later looks the operation up by name
 * again and passes the stored argument, so nothing from the load-time lookup is kept. invokeAll
 * runs a list of such calls in order.
 */
#include "platform/core/bound_call.h"

#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/core/value_codec.h"

namespace pw {

bool FieldCodec<BoundCall>::read(BoundCall& out, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_object()) {
        ctx.error(path, "expected a binding {\"target\": \"@id\", \"op\": \"Name\", \"arg\": value}, got " + jsonTypeName(j));
        return false;
    }
    bool ok = true;
    // An unknown key marks the binding as bad without returning, so the checks below can still
    // report their own errors; the test of ok further down then refuses it.
    for (auto& [k, v] : j.items())
        if (k != "target" && k != "op" && k != "arg") {
            ctx.error(path + "/" + k, "unknown key of a binding (target, op, arg)");
            ok = false;
        }
    auto t = j.find("target");
    auto o = j.find("op");
    // rfind with position 0 looks at the first character only: "@hud" gives 0 and passes, "hud@"
    // gives npos and is refused.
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
    // Asks for the base type because either an object or a component will do; the casts below tell
    // them apart.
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
    if (info->params.size() > 1) {
        ctx.error(path + "/op", info->signature() + " takes " + std::to_string(info->params.size()) +
                                    " arguments; a binding passes at most one");
        return false;
    }
    Value arg;
    auto a = j.find("arg");
    if (a != j.end()) {
        std::string argWhy;
        if (!readValue(*a, info->arg, arg, ctx, path + "/arg", argWhy)) {
            if (!argWhy.empty()) ctx.error(path + "/arg", op + ": " + argWhy);
            return false;
        }
    }
    if (!ok) return false;
    // out is written only after every check has passed, so a failed read leaves it as it was.
    out.target = Ref<Handled>(h);
    out.op = op;
    out.arg = std::move(arg);
    return true;
}

Json FieldCodec<BoundCall>::write(const BoundCall& v) {
    Json j = Json::object();
    Handled* h = v.target.get();
    j["target"] = h ? Json(refDisplayName(h)) : Json(nullptr);
    j["op"] = v.op;
    // An empty argument is left out rather than written as null.
    if (!std::holds_alternative<std::monostate>(v.arg)) j["arg"] = writeValue(v.arg);
    return j;
}

bool BoundCall::invoke() const {
    Handled* h = target.get();
    if (!h) return false;
    if (auto* c = dynamic_cast<Component*>(h)) {
        // A removed component stays allocated until the engine's compaction, so the handle may
        // still resolve and the flag has to be tested too.
        if (c->destroyed()) return false;
        return c->call(op, arg);
    }
    if (auto* o = dynamic_cast<SceneObject*>(h)) {
        if (o->destroyed()) return false;
        return o->sendMessage(op, arg) > 0;
    }
    return false;
}

void invokeAll(const std::vector<BoundCall>& calls) {
    // A handler may change the list (a button rebinding itself): walk a copy.
    std::vector<BoundCall> copy = calls;
    for (const BoundCall& c : copy) {
        if (!c.target) continue;
        if (!c.invoke()) log::debug("ui", "bound call {} found no receiver", c.op);
    }
}

}  // namespace pw
