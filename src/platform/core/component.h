// Component: a behaviour attached to a scene object. Game components are plain classes with
// public fields named as the game names them, declared once in a static `describe` function:
//
//   static void describe(pw::Describe<QuestManager>& d) {
//       d.field("TargetsAchieved", &QuestManager::TargetsAchieved);
//       d.op("CheckQuestProgress", &QuestManager::CheckQuestProgress);
//   }
//   PW_COMPONENT(QuestManager)   // in the .cpp: registers the class by name
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/value.h"

namespace pw {

class SceneObject;
class Transform;
struct ComponentClass;
struct OpInfo;
class Engine;
// Event types defined by the physics and UI services.
class Collider;
struct ControllerHit;
struct Collision;
struct PointerEvent;
class Collider2D;

// An interned operation name (see internOpName in reflect.h); 0 names no operation.
using OpId = std::uint32_t;
inline constexpr OpId kNoOp = 0;

class Component : public Handled {
public:
    Component() = default;
    ~Component() override;

    // Hooks the engine calls (see the frame order in docs/architecture.md).
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onGui() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerStay(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    virtual void onControllerHit(const ControllerHit& hit) {}
    virtual void onCollisionEnter(const Collision& collision) {}
    virtual void onPointerDown(const PointerEvent& e) {}
    virtual void onPointerDrag(const PointerEvent& e) {}
    virtual void onPointerUp(const PointerEvent& e) {}
    virtual void onTriggerEnter2D(Collider2D& other) {}

    SceneObject& object() const { return *m_object; }
    Transform& transform() const;
    const ComponentClass& componentClass() const { return *m_class; }
    std::string_view className() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Enabled, on an active object, started, not being removed: the engine calls its hooks.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return m_destroyed; }

    // Sibling components of the same object.
    template <class T> T* get() const;
    template <class T> T* getInChildren(bool includeInactive = false) const;
    template <class T> T* getInParent() const;

    // Routines owned by this component.
    RoutineId startRoutine(Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();
    bool isRoutineRunning(RoutineId id) const;

    // Delayed calls of this component's own operations by name, in scaled game time.
    void invoke(std::string_view op, float delay);
    void invokeRepeating(std::string_view op, float delay, float interval);
    void cancelInvoke(std::string_view op = {});
    bool isInvoking(std::string_view op = {}) const;

    // Calls a bound operation of this component; false when the class has none of that name or
    // the argument does not fit.
    bool call(std::string_view op, const Value& arg = {});
    // The same for an operation of this component's class already looked up.
    bool call(const OpInfo& op, const Value& arg = {});
    // Calls an operation with one value per declared parameter. A wrong count or a value that
    // does not fit its parameter calls nothing and says why (e.g. "MoveTo(vector, float):
    // argument 2 is \"far\", wants float").
    bool callWith(const OpInfo& op, std::span<const Value> args, std::string* why = nullptr);

private:
    friend class SceneObject;
    friend class Engine;
    friend class Loader;
    friend class Scheduler;
    friend class TreeCopier;
    // Started, enabled and on an active object: the frame loop reads only this flag, which sits
    // next to the object's vtable pointer, so a frame touches one cache line per component.
    bool m_live = false;
    bool m_enabled = true;
    SceneObject* m_object = nullptr;
    const ComponentClass* m_class = nullptr;
    bool m_awoken = false;
    bool m_enabledCalled = false;  // onEnable ran and onDisable has not yet
    bool m_started = false;
    bool m_startQueued = false;
    bool m_destroyed = false;
    std::vector<RoutineId> m_routines;
};

}  // namespace pw
