/*
 * Holds the behaviour behind a scene object: its tag, place in the hierarchy, active state,
 * components and messages. Tag, activation and component changes update the object's own fields
 * first and reach the engine only if the object is registered. Both ways of adding a component end
 * in attach, and every message form resolves its name once, then runs through sendMessage by id on
 * each object it visits. The free functions at the end forward to the current engine.
 */
#include "platform/core/scene_object.h"

#include "platform/core/engine.h"

namespace pw {

SceneObject::SceneObject(std::string name) : m_name(std::move(name)) {}

SceneObject::~SceneObject() {
    // Components go first (their handles read empty before the object's).
    m_components.clear();
}

void SceneObject::setTag(std::string tag) {
    if (tag == m_tag) return;
    // The old tag is moved out first because the engine is told afterwards, when the member
    // already holds the new one.
    std::string old = std::move(m_tag);
    m_tag = std::move(tag);
    if (m_registered) Engine::current().tagChanged(*this, old);
}

SceneObject* SceneObject::parent() const {
    return m_transform.parent() ? &m_transform.parent()->object() : nullptr;
}

void SceneObject::setParent(SceneObject* parent, bool worldPositionStays) {
    m_transform.setParent(parent ? &parent->transform() : nullptr, worldPositionStays);
}

void SceneObject::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    // A root has no parent to hold it back, so it counts as having an active one.
    refreshActive(parent() ? parent()->activeInHierarchy() : true);
}

void SceneObject::refreshActive(bool parentActive) {
    bool now = m_active && parentActive;
    // Descendants depend on this object only through this flag, so an unchanged result ends the
    // walk. If a parent is switched off above a child that is itself off, the child stays inactive
    // and its subtree is not visited.
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    if (m_registered && !m_destroyed) {
        for (auto& c : m_components)
            if (!c->m_destroyed) Engine::current().activationChanged(*c);
    }
    for (Transform* ch : m_transform.children()) ch->object().refreshActive(now);
}

void SceneObject::attach(std::unique_ptr<Component> c) {
    c->m_object = this;
    Component& ref = *c;
    m_components.push_back(std::move(c));
    if (m_registered) Engine::current().componentAttached(ref);
}

Component* SceneObject::addByName(std::string_view className) {
    const ComponentClass* cls = ClassRegistry::instance().find(className);
    if (!cls || !cls->create) return nullptr;
    auto c = cls->create();
    Component* raw = c.get();
    // Set before attach, which may announce the component to the engine; sendMessage also skips
    // components without a class record.
    raw->m_class = cls;
    attach(std::move(c));
    return raw;
}

Component* SceneObject::getByName(std::string_view className) const {
    for (const auto& c : m_components)
        if (!c->m_destroyed && c->className() == className) return c.get();
    return nullptr;
}

int SceneObject::sendMessage(std::string_view op, const Value& arg) {
    // A name no class declares has no receiver anywhere.
    OpId id = findOpName(op);
    return id == kNoOp ? 0 : sendMessage(id, arg);
}

int SceneObject::sendMessage(OpId op, const Value& arg) {
    if (op == kNoOp) return 0;
    int n = 0;
    // Receivers may add components; walk the ones present now by index.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        // Active state is not tested here, so components of inactive objects are called too.
        if (c->m_destroyed || !c->m_class) continue;
        if (const OpInfo* info = c->m_class->findOpById(op))
            if (c->call(*info, arg)) ++n;
    }
    return n;
}

int SceneObject::broadcastMessage(std::string_view op, const Value& arg) {
    OpId id = findOpName(op);
    return id == kNoOp ? 0 : broadcastMessage(id, arg);
}

int SceneObject::broadcastMessage(OpId op, const Value& arg) {
    int n = sendMessage(op, arg);
    auto children = m_transform.children();
    for (Transform* ch : children) n += ch->object().broadcastMessage(op, arg);
    return n;
}

int SceneObject::sendMessageUpwards(std::string_view op, const Value& arg) {
    OpId id = findOpName(op);
    if (id == kNoOp) return 0;
    int n = 0;
    // Starts with this object and ends after the root; the result sums the receivers at every
    // level.
    for (SceneObject* o = this; o; o = o->parent()) n += o->sendMessage(id, arg);
    return n;
}

SceneObject* createObject(std::string name, SceneObject* parent) { return Engine::current().create(std::move(name), parent); }
void destroy(SceneObject* object, float delay) { Engine::current().destroy(object, delay); }
void destroy(Component* component, float delay) { Engine::current().destroy(component, delay); }
void dontDestroyOnLoad(SceneObject* object) { Engine::current().dontDestroyOnLoad(object); }

}  // namespace pw
