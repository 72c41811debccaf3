/*
 * Builds copies of object trees and puts them into the running scene. TreeCopier lists a tree and
 * indexes its handles, then copy() builds new objects and redirects references through that index.
 * Templates are staged once per engine as a Prototype and copied from it, while copyObject reads a
 * live tree on each call. Both routes end in place(), which commits, positions and then activates
 * the copy.
 */
#include "platform/core/object_copy.h"

#include "platform/core/log.h"

namespace pw {

void FieldRemap<Value>::remap(Value& v, const RefRemap& m) {
    // Only a value that currently holds an object reference can need redirecting; other kinds stay
    // as they are.
    if (auto* r = std::get_if<Ref<SceneObject>>(&v)) FieldRemap<Ref<SceneObject>>::remap(*r, m);
}

// ---- the copier -----------------------------------------------------------------------------

TreeCopier::TreeCopier(const SceneObject& root) {
    collect(root, -1);
    std::vector<Handle> originals;
    // Each object is followed by its live components, the order in which copy() fills its own
    // list. The two are matched by position: a root with two components takes 0 to 2, and its
    // first child takes 3.
    for (const SceneObject* o : m_tree) {
        originals.push_back(o->handle());
        for (const auto& c : o->m_components)
            if (!c->m_destroyed) originals.push_back(c->handle());
    }
    m_index.build(originals);
}

// Depth first, so a parent's index is always smaller than its children's and copy() finds the
// parent already built.
void TreeCopier::collect(const SceneObject& o, int parent) {
    const int self = int(m_tree.size());
    m_tree.push_back(&o);
    m_parent.push_back(parent);
    for (const auto& c : o.m_components) {
        // Only the first problem is recorded. Removed components are passed over before their
        // class is looked at.
        if (c->m_destroyed || !m_problem.empty()) continue;
        if (!c->m_class || !c->m_class->create)
            m_problem = o.name() + " has a component " + std::string(c->className()) + " that cannot be created by name";
    }
    for (const Transform* ch : o.m_transform.m_children)
        if (!ch->object().m_destroyed) collect(ch->object(), self);
}

// Reads the original through the pointers collected earlier, so that tree must still exist, with
// the same objects and components, when this runs. With a problem recorded, the result holds no
// objects.
Loader::Staged TreeCopier::copy() const {
    Loader::Staged out;
    if (!m_problem.empty()) return out;
    out.objects.reserve(m_tree.size());
    std::vector<Handled*> copies;  // in the index's order
    copies.reserve(m_index.size());
    for (std::size_t i = 0; i < m_tree.size(); ++i) {
        const SceneObject& src = *m_tree[i];
        auto obj = std::make_unique<SceneObject>(src.m_name);
        obj->m_tag = src.m_tag;
        obj->m_layer = src.m_layer;
        obj->m_static = src.m_static;
        obj->m_active = src.m_active;
        Transform& t = obj->m_transform;
        t.m_localPosition = src.m_transform.m_localPosition;
        t.m_localRotation = src.m_transform.m_localRotation;
        t.m_localScale = src.m_transform.m_localScale;
        t.m_children.reserve(src.m_transform.m_children.size());
        if (m_parent[i] >= 0) {
            // Parents come first and children in their order, so appending keeps the order.
            Transform& p = out.objects[std::size_t(m_parent[i])]->m_transform;
            // Pointers to the transforms and components stay valid while the vectors move, because
            // each object and component is its own heap allocation.
            t.m_parent = &p;
            p.m_children.push_back(&t);
        }
        copies.push_back(obj.get());
        obj->m_components.reserve(src.m_components.size());
        for (const auto& c : src.m_components) {
            if (c->m_destroyed) continue;
            const ComponentClass* cls = c->m_class;
            std::unique_ptr<Component> d = cls->create();
            // Set by hand, as create() is reached through the class; the remap pass below reads
            // the copy's fields from it.
            d->m_class = cls;
            d->m_enabled = c->m_enabled;
            // The same pointer conversions as the loader's field reads.
            for (const FieldInfo& f : cls->fields) f.copy(d.get(), c.get());
            copies.push_back(d.get());
            obj->attach(std::move(d));
        }
        out.objects.push_back(std::move(obj));
    }
    // A second pass, since a field may refer to an object later in the tree that had no copy yet
    // when the field was copied.
    RefRemap remap(m_index, copies);
    for (const auto& obj : out.objects)
        for (const auto& d : obj->m_components)
            for (const FieldInfo& f : d->m_class->fields)
                if (f.remap) f.remap(d.get(), remap);
    return out;
}

// ---- prototypes -----------------------------------------------------------------------------

Prototype::Prototype(Loader::Staged staged)
    : m_objects(std::move(staged.objects)), m_engine(&Engine::current()), m_copier(*m_objects.front()) {}

// The store's shared_ptr keeps the prototype alive; the template's own link is weak and lapses
// with the store. The staged tree must hold at least one object, as Prototype takes the first as
// its root.
std::shared_ptr<Prototype> PrototypeStore::keep(Loader::Staged staged) {
    m_prototypes.push_back(std::make_shared<Prototype>(std::move(staged)));
    return m_prototypes.back();
}

const Prototype* prototypeOf(const ObjectTemplate& tpl) {
    Engine& e = Engine::current();
    // A link can still be alive yet belong to another engine, so both are checked; otherwise the
    // template is staged again for the current one.
    if (auto p = tpl.prototype.lock(); p && p->engine() == &e) return p.get();
    Loader loader;
    auto staged = loader.stageObject(tpl.root, tpl.file);
    if (!staged) {
        for (auto& err : loader.errorTexts()) log::error("template", "{}", err);
        return nullptr;
    }
    auto p = e.service<PrototypeStore>().keep(std::move(*staged));
    tpl.prototype = p;
    // The raw pointer outlives the local p because the store holds a reference too.
    return p.get();
}

// ---- into the world -------------------------------------------------------------------------

namespace {

// Adds a staged copy to the running scene under `parent`; awake and onEnable run at once.
SceneObject* place(Loader::Staged staged, SceneObject* parent, const Vec3* position, const Quat* rotation) {
    Engine& e = Engine::current();
    // The copy joins its parent's scene, or the engine's current one without a parent.
    int sceneId = parent ? parent->sceneId() : e.sceneId();
    Loader loader;
    auto objects = loader.commit(staged, sceneId);
    SceneObject* root = objects.front();
    if (parent) root->setParent(parent, false);
    if (position) root->transform().setPosition(*position);
    if (rotation) root->transform().setRotation(*rotation);
    // Comes after parenting and placing, so awake and onEnable already see the root in its final
    // parent and at the given position.
    e.activateLoaded(objects);
    return root;
}

}  // namespace

SceneObject* instantiate(const ObjectTemplate& tpl, const Vec3& position, const Quat& rotation, SceneObject* parent) {
    const Prototype* proto = prototypeOf(tpl);
    if (!proto) return nullptr;
    return place(proto->copy(), parent, &position, &rotation);
}

SceneObject* instantiate(const Asset<ObjectTemplate>& tpl, const Vec3& position, const Quat& rotation, SceneObject* parent) {
    if (!tpl) return nullptr;
    return instantiate(*tpl, position, rotation, parent);
}

SceneObject* instantiate(const Asset<ObjectTemplate>& tpl, SceneObject* parent) {
    if (!tpl) return nullptr;
    const Prototype* proto = prototypeOf(*tpl);
    if (!proto) return nullptr;
    // The root takes the template's own position and rotation: in the world while it wakes,
    // then local to `parent` when there is one.
    const Vec3 p = proto->root().transform().localPosition();
    const Quat r = proto->root().transform().localRotation();
    SceneObject* o = place(proto->copy(), parent, &p, &r);
    // With a template root at (0, 1, 0) and an unrotated, unscaled parent at (5, 0, 0), the copy
    // wakes at world (0, 1, 0) and ends at (5, 1, 0). This also replaces a move of the root made
    // while waking.
    if (parent) {
        o->transform().setLocalPosition(p);
        o->transform().setLocalRotation(r);
    }
    return o;
}

SceneObject* copyObject(const SceneObject& original, const Vec3& position, const Quat& rotation, SceneObject* parent) {
    if (original.destroyed()) return nullptr;
    TreeCopier copier(original);
    // Checked before copy(), whose empty result would leave place() without a root.
    if (!copier.problem().empty()) {
        log::warn("engine", "copyObject: {}", copier.problem());
        return nullptr;
    }
    return place(copier.copy(), parent, &position, &rotation);
}

}  // namespace pw
