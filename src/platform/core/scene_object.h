// SceneObject: a named, tagged object with a transform and an ordered list of components.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace pw {

class SceneObject : public Handled {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void setLayer(int layer) { m_layer = layer; }
    // Static geometry feeds the navigation mesh.
    bool isStatic() const { return m_static; }
    void setStatic(bool s) { m_static = s; }

    bool activeSelf() const { return m_active; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void setActive(bool active);
    bool destroyed() const { return m_destroyed; }

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }
    SceneObject* parent() const;
    void setParent(SceneObject* parent, bool worldPositionStays = true);

    // Components.
    template <class T> T* add();
    Component* addByName(std::string_view className);  // nullptr for an unknown class
    template <class T> T* get() const;
    template <class T> std::vector<T*> getAll() const;
    template <class T> T* getInChildren(bool includeInactive = false);
    template <class T> std::vector<T*> getAllInChildren(bool includeInactive = false);
    template <class T> T* getInParent();
    Component* getByName(std::string_view className) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    // Calls the operation `op` on every component of this object that has it; no receiver is
    // required. Returns how many received it.
    int sendMessage(std::string_view op, const Value& arg = {});
    // The same for an operation name already interned (findOpName): no name lookup at all.
    int sendMessage(OpId op, const Value& arg = {});
    // The same on this object and all its descendants.
    int broadcastMessage(std::string_view op, const Value& arg = {});
    // The same on this object and its ancestors.
    int sendMessageUpwards(std::string_view op, const Value& arg = {});

    // Which scene the object belongs to; objects kept across scene loads belong to none.
    int sceneId() const { return m_sceneId; }

private:
    friend class Engine;
    friend class Loader;
    friend class Transform;
    friend class Component;
    friend class TreeCopier;
    void attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    int broadcastMessage(OpId op, const Value& arg);

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_static = false;
    bool m_active = true;
    bool m_activeInHierarchy = true;
    bool m_destroyed = false;
    bool m_registered = false;  // part of the world (not a staging copy of the loader)
    int m_sceneId = 1;
    Transform m_transform{*this};
    std::vector<std::unique_ptr<Component>> m_components;
};

// Free functions over the running engine.
SceneObject* createObject(std::string name = "Object", SceneObject* parent = nullptr);
// Removes the object (and its children) at the end of the frame in which `delay` seconds of game
// time have passed.
void destroy(SceneObject* object, float delay = 0.0f);
void destroy(Component* component, float delay = 0.0f);
// Keeps the (root) object across scene loads.
void dontDestroyOnLoad(SceneObject* object);

}  // namespace pw

#include "platform/core/scene_object_inl.h"
