// Template members of SceneObject and Component (included by scene_object.h).
#pragma once
#include <cassert>
#include <cstdint>
#include <typeinfo>

#include "platform/core/reflect.h"

namespace pw {

namespace detail {
// `c` as a T, or null. Whether a class's components are T is learnt once per class and kept in
// a small table keyed by the class record (one per concrete class): a lookup asks most
// components of an object in vain, and a failing dynamic_cast compares type names all the way up
// the hierarchy. A component without a class record is cast as it is.
template <class T>
T* componentAs(Component* c, const ComponentClass* cls) {
    if (!cls) return dynamic_cast<T*>(c);
    struct Entry {
        const ComponentClass* cls = nullptr;
        bool is = false;
    };
    static Entry table[128];
    Entry& e = table[std::size_t((reinterpret_cast<std::uintptr_t>(cls) >> 4) * 0x9E3779B97F4A7C15ull >> 57)];
    if (e.cls != cls) {
        // The record belongs to the component's own class, so the answer holds for its class.
        assert(cls->type == typeid(*c));
        T* t = dynamic_cast<T*>(c);
        e = {cls, t != nullptr};
        return t;
    }
    return e.is ? dynamic_cast<T*>(c) : nullptr;
}
}  // namespace detail

template <class T>
T* SceneObject::add() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    T* raw = c.get();
    raw->m_class = &componentClassOf<T>();
    attach(std::move(c));
    return raw;
}

template <class T>
T* SceneObject::get() const {
    for (const auto& c : m_components)
        if (!c->m_destroyed)
            if (auto* t = detail::componentAs<T>(c.get(), c->m_class)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getAll() const {
    std::vector<T*> out;
    for (const auto& c : m_components)
        if (!c->m_destroyed)
            if (auto* t = detail::componentAs<T>(c.get(), c->m_class)) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getInChildren(bool includeInactive) {
    if (includeInactive || m_activeInHierarchy)
        if (T* t = get<T>()) return t;
    for (Transform* ch : m_transform.children())
        if (T* t = ch->object().getInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getAllInChildren(bool includeInactive) {
    std::vector<T*> out;
    if (includeInactive || m_activeInHierarchy)
        for (T* t : getAll<T>()) out.push_back(t);
    for (Transform* ch : m_transform.children())
        for (T* t : ch->object().getAllInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getInParent() {
    for (SceneObject* o = this; o; o = o->parent())
        if (T* t = o->get<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::get() const {
    return m_object->get<T>();
}
template <class T>
T* Component::getInChildren(bool includeInactive) const {
    return m_object->getInChildren<T>(includeInactive);
}
template <class T>
T* Component::getInParent() const {
    return m_object->getInParent<T>();
}

std::string refDisplayName(const Handled* h);

// While one lives (on this thread), field writers name a referenced object by its path from the
// root ("@HUD/Panel/OkButton", "@Dog:StatusC") instead of its name alone: the state dump's form.
class RefPathNames {
public:
    RefPathNames();
    ~RefPathNames();
    RefPathNames(const RefPathNames&) = delete;
    RefPathNames& operator=(const RefPathNames&) = delete;
};

template <class T>
T* refTarget(Handled* h) {
    if (auto* t = dynamic_cast<T*>(h)) return t;
    if constexpr (std::is_base_of_v<Component, T>)
        if (auto* o = dynamic_cast<SceneObject*>(h)) return o->get<T>();
    return nullptr;
}

}  // namespace pw
