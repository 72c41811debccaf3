/*
 * Duplicates an object with its children and components in two passes. buildTree() first creates
 * the whole tree switched off and notes each source with its copy; copyObject() then carries every
 * field over by writing it to JSON and reading it back. References travel as names, which
 * findByName() turns into objects of the copy where it can. Placement and the active switches come
 * last, so the hooks see finished objects.
 */
#include "quest/object_copy.h"

#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace {

struct CopyPlan {
    std::unordered_map<const pw::SceneObject*, pw::SceneObject*> copies;  // source -> copy
    // Parents come before their children, so the front entry is the root of the copy.
    std::vector<std::pair<const pw::SceneObject*, pw::SceneObject*>> order;
};

// Builds the object tree, switched off, with components added but no field set yet.
bool buildTree(const pw::SceneObject& src, pw::SceneObject* parent, CopyPlan& plan) {
    pw::SceneObject* copy = pw::createObject(src.name(), parent);
    // Off while it is filled in, so no hook runs on half-copied fields.
    copy->setActive(false);
    copy->setTag(src.tag());
    copy->setLayer(src.layer());
    copy->setStatic(src.isStatic());
    copy->transform().setLocalPosition(src.transform().localPosition());
    copy->transform().setLocalRotation(src.transform().localRotation());
    copy->transform().setLocalScale(src.transform().localScale());
    // Noted before the components and children are added, so that a build failing further down
    // still leaves the root in the plan for copyObject() to destroy.
    plan.copies[&src] = copy;
    plan.order.emplace_back(&src, copy);
    for (const auto& c : src.components()) {
        if (c->destroyed()) continue;
        pw::Component* added = copy->addByName(c->className());
        if (!added) {
            pw::log::warn("quest", "copyObject: {} has a component {} that cannot be copied", src.name(),
                          c->className());
            return false;
        }
        added->setEnabled(c->enabled());
    }
    for (pw::Transform* ch : src.transform().children())
        if (!buildTree(ch->object(), copy, plan)) return false;
    return true;
}

// Copies are searched first, so a reference from a copied door to its own "Handle" leads to the
// new handle and not the source's. Names outside the tree fall through to the rest of the scene;
// among equal names the first match wins.
pw::SceneObject* findByName(std::string_view name, const CopyPlan& plan) {
    for (auto& [src, copy] : plan.order)
        if (src->name() == name) return copy;
    for (const auto& o : pw::engine().objects())
        if (!o->destroyed() && o->name() == name && !plan.copies.contains(o.get())) return o.get();
    return nullptr;
}

}  // namespace

pw::SceneObject* copyObject(pw::SceneObject& source, const pw::Vec3& position, const pw::Quat& rotation) {
    CopyPlan plan;
    if (!buildTree(source, source.parent(), plan)) {
        pw::destroy(plan.order.empty() ? nullptr : plan.order.front().second);
        return nullptr;
    }
    pw::LoadContext ctx;
    ctx.file = "copy of " + source.name();
    ctx.resolveRef = [&plan](std::string_view ref, const std::type_info&, std::string& why) -> pw::Handled* {
        // Drops the one-character prefix. What remains is a name with an optional component:
        // "Door:Animator" gives that component of "Door", and plain "Door" the object itself.
        std::string_view body = ref.substr(1);
        auto colon = body.find(':');
        std::string_view name = body.substr(0, colon);
        pw::SceneObject* o = findByName(name, plan);
        if (!o) {
            why = "no object named \"" + std::string(name) + "\"";
            return nullptr;
        }
        if (colon == std::string_view::npos) return o;
        pw::Component* c = o->getByName(body.substr(colon + 1));
        if (!c) why = "object \"" + std::string(name) + "\" has no such component";
        return c;
    };
    // Runs only once the whole tree exists, so a field may refer to an object that comes later in
    // the order.
    for (auto& [src, copy] : plan.order) {
        std::size_t n = 0;
        for (const auto& c : src->components()) {
            if (c->destroyed()) continue;
            // n counts only live source components, the same ones buildTree() added in the same
            // order, so it finds the matching copy. Skipping different components in the two
            // places would pair fields with the wrong class.
            pw::Component* dst = copy->components()[n++].get();
            for (const auto& f : c->componentClass().fields) {
                pw::Json value = f.write(c.get());
                f.read(dst, value, ctx, "/" + std::string(c->className()) + "/" + f.name);
            }
        }
    }
    // Field errors do not stop the copy; they are logged and the object is still returned.
    for (const auto& e : ctx.errors) pw::log::warn("quest", "copyObject: {}", e.text());
    pw::SceneObject* root = plan.order.front().second;
    // Replaces the root's copied placement while it is still off, so awake already sees the final
    // position.
    root->transform().setPosition(position);
    root->transform().setRotation(rotation);
    // Children take the source's own switches; the root goes on last, running awake and onEnable.
    for (auto& [src, copy] : plan.order)
        if (copy != root) copy->setActive(src->activeSelf());
    root->setActive(source.activeSelf());
    return root;
}
