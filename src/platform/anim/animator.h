// Animator: runs an animation state machine (AnimatorController) on its object. Game code sets
// parameters by name or by id (Animator::stringToHash), plays states by name, and reads the
// current state per layer; the AnimationService advances every animator once per frame in the
// animation phase, fires clip events as messages to the object, and the renderer draws the
// current (and, during a transition, the next) state of each layer by name.
//
// Rules: a trigger stays set until a transition that tests it is taken (then it is cleared) or
// resetTrigger is called. Transitions are not interrupted; play and crossFade replace a running
// one. Unknown parameter and state names are warned about once per name and otherwise ignored.
// A clip event fires once each time the clip passes its time (again on every loop; a frame that
// jumps over it still fires it once). Re-enabling a disabled animator starts it afresh from its
// defaults unless `keepStateOnDisable` is set.
//
// Code that sets a parameter every frame resolves it once with param("Speed") and writes through
// the ParamRef: a check that the binding is still the one it was resolved against, and one store.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/core/component.h"

namespace pw {

struct AnimatorStateInfo {
    std::string name;  // empty when there is no such state (no controller, no transition)
    int nameHash = 0;
    float normalizedTime = 0;  // whole part: completed loops
    float length = 0;          // seconds
    float speed = 0;           // state speed
    bool loop = false;
    bool isName(std::string_view n) const { return name == n; }
};

// What the renderer needs per layer.
struct AnimatorLayerInfo {
    std::string state;
    float normalizedTime = 0;
    std::string nextState;     // empty when not in a transition
    float nextNormalizedTime = 0;
    float blend = 0;           // weight of the next state, 0..1
    float weight = 1;          // layer weight
};

class AnimationService;

class Animator : public Component {
public:
    Asset<AnimatorController> controller;
    float speed = 1.0f;
    bool applyRootMotion = false;  // kept for content; motion comes from game code
    bool keepStateOnDisable = false;

    Animator();
    ~Animator() override;
    static void describe(Describe<Animator>& d);
    static int stringToHash(std::string_view name) { return animatorHash(name); }

    // Parameters by name or id. By id, a bound parameter of the right kind is one table probe.
    void setBool(std::string_view name, bool v) { setBool(stringToHash(name), v, name); }
    void setBool(int id, bool v) {
        if (const int i = fastParam(id, AnimatorParameterType::Bool); i >= 0) change(m_params[i].i, std::int32_t(v));
        else setBool(id, v, {});
    }
    bool getBool(std::string_view name) const { return getBool(stringToHash(name), name); }
    bool getBool(int id) const {
        const int i = fastParam(id, AnimatorParameterType::Bool);
        return i >= 0 ? m_params[i].i != 0 : getBool(id, {});
    }
    void setFloat(std::string_view name, float v) { setFloat(stringToHash(name), v, name); }
    void setFloat(int id, float v) {
        if (const int i = fastParam(id, AnimatorParameterType::Float); i >= 0) change(m_params[i].f, v);
        else setFloat(id, v, {});
    }
    float getFloat(std::string_view name) const { return getFloat(stringToHash(name), name); }
    float getFloat(int id) const {
        const int i = fastParam(id, AnimatorParameterType::Float);
        return i >= 0 ? m_params[i].f : getFloat(id, {});
    }
    void setInteger(std::string_view name, int v) { setInteger(stringToHash(name), v, name); }
    void setInteger(int id, int v) {
        if (const int i = fastParam(id, AnimatorParameterType::Int); i >= 0) change(m_params[i].i, v);
        else setInteger(id, v, {});
    }
    int getInteger(std::string_view name) const { return getInteger(stringToHash(name), name); }
    int getInteger(int id) const {
        const int i = fastParam(id, AnimatorParameterType::Int);
        return i >= 0 ? m_params[i].i : getInteger(id, {});
    }
    void setTrigger(std::string_view name) { setTriggerValue(stringToHash(name), true, name); }
    void setTrigger(int id) {
        if (const int i = fastParam(id, AnimatorParameterType::Trigger); i >= 0) change(m_params[i].i, 1);
        else setTriggerValue(id, true, {});
    }
    void resetTrigger(std::string_view name) { setTriggerValue(stringToHash(name), false, name); }
    void resetTrigger(int id) {
        if (const int i = fastParam(id, AnimatorParameterType::Trigger); i >= 0) change(m_params[i].i, 0);
        else setTriggerValue(id, false, {});
    }
    bool hasParameter(std::string_view name) const;

    class ParamRef;
    // A handle on one parameter, resolved now (an unknown name warns once, as setFloat does).
    ParamRef param(std::string_view name);
    ParamRef param(int id);

    // Switches to the state at once (no blend). Layer -1: the first layer that has the state.
    void play(std::string_view state, int layer = -1, float normalizedTime = 0);
    // Blends from the current state to `state` over `duration` seconds of state time.
    void crossFade(std::string_view state, float duration, int layer = -1, float normalizedTime = 0);

    AnimatorStateInfo getCurrentState(int layer) const;
    AnimatorStateInfo getNextState(int layer) const;
    bool isInTransition(int layer) const;
    AnimatorLayerInfo layerInfo(int layer) const;
    // The state a layer shows now as an index into the bound controller's states (the state
    // being blended in from half way through a transition on), -1 without one; `bound`
    // receives that controller. No names, no allocation: for code that follows state changes.
    int shownState(int layer, const AnimatorController** bound = nullptr) const;
    int layerCount() const;
    std::string layerName(int layer) const;
    int getLayerIndex(std::string_view name) const;
    void setLayerWeight(int layer, float weight);  // 0..1; the base layer (0) stays at 1
    float getLayerWeight(int layer) const;
    bool hasState(std::string_view state, int layer = -1) const;
    // Clips the layer plays now: the current state's, and the next state's during a transition.
    std::vector<std::string> currentClips(int layer = 0) const;

    // Back to the controller's defaults: parameters, layer weights and default states.
    void rebind();

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // ---- run-time data, advanced by AnimationService ----
    struct LayerRun {
        int state = -1;        // global state index
        float time = 0;        // seconds into the current pass
        int loops = 0;         // completed passes
        bool fresh = true;     // the next step also fires events exactly at `time`
        int next = -1;         // target of the running transition, or -1
        float nextTime = 0;
        int nextLoops = 0;
        bool nextFresh = true;
        float elapsed = 0;     // seconds of the transition so far
        float duration = 0;
        float weight = 1;
    };
    // One block per animator, shared with its ParamRefs so that they outlive it safely.
    struct Run {
        // Changes with every binding and when the animator goes: ParamRefs resolved against an
        // older binding re-resolve before they write. Steps by 4: a handle keeps its kind in the
        // low bits of its copy, so one compare checks both. 0 only for the run of no animator.
        std::uint32_t gen = 4;
        Animator* owner = nullptr;  // nullptr once the animator is gone
        const AnimatorController* bound = nullptr;
        // One value per parameter, then a constant 1 (the speed factor of states without a speed
        // parameter, see AnimatorController::StepState::speedSlot).
        std::vector<AnimatorParamValue> params;
        std::vector<LayerRun> layers;
        std::shared_ptr<const AnimatorController> keep;  // the bound controller, kept alive
    };
    Run& run() { return *m_run; }
    // Binds to `controller` when it changed since the last call; false without a controller.
    bool ensureBound() const;

private:
    friend class AnimationService;
    // The index of parameter `id` when it is bound, found at its first slot and of kind `want`;
    // otherwise -1 and the caller takes the checked path (binding, probing, warnings).
    // Stores a parameter value unless it is already there, as every setter by name or id does
    // (cheaper, measured, for game code that sets every parameter every frame).
    template <class T>
    static void change(T& slot, std::type_identity_t<T> v) {
        if (slot != v) slot = v;
    }
    int fastParam(int id, AnimatorParameterType want) const {
        if (controller.get() != m_bound || !m_slots) return -1;
        const auto& s = m_slots[std::uint32_t(id) & m_mask];
        return s.hash == id && s.type == want ? s.index : -1;
    }
    void unbind() const;  // drops the binding and its run-time data
    ParamRef makeParamRef(int id, std::string_view name);
    int paramIndex(int id, std::string_view name, AnimatorParameterType want, const char* what) const;
    void setBool(int id, bool v, std::string_view name);
    bool getBool(int id, std::string_view name) const;
    void setFloat(int id, float v, std::string_view name);
    float getFloat(int id, std::string_view name) const;
    void setInteger(int id, int v, std::string_view name);
    int getInteger(int id, std::string_view name) const;
    void setTriggerValue(int id, bool on, std::string_view name);
    int resolveState(std::string_view state, int layer, const char* what) const;
    void warnOnce(const std::string& key, const std::string& text) const;
    // Bound operations for content (buttons, events): by name only.
    void PlayOp(std::string state) { play(state); }
    void SetTriggerOp(std::string name) { setTrigger(name); }
    void ResetTriggerOp(std::string name) { resetTrigger(name); }

    std::shared_ptr<Run> m_run;
    int m_serviceSlot = -1;
    bool m_wasDisabled = false;
    // The binding's lookup data again, next to `controller`, so that a call by id reads only
    // this object (set with the binding; m_bound is m_run->bound).
    mutable const AnimatorController* m_bound = nullptr;
    mutable const AnimatorController::Slot* m_slots = nullptr;  // the bound controller's table
    mutable std::uint32_t m_mask = 0;
    mutable AnimatorParamValue* m_params = nullptr;
};

// A parameter of one animator, resolved once. Writes and reads check that the animator is still
// there and still bound to the controller the handle was resolved against, then touch the value
// directly. When the controller changed (or the animator re-bound) the handle re-resolves its
// parameter by id first; when the animator is gone, writes do nothing and reads give 0/false.
// The kind rules are those of the calls by name: a Bool or Trigger takes setBool, setTrigger and
// resetTrigger; a call of the wrong kind warns once and changes nothing.
class Animator::ParamRef {
public:
    ParamRef();

    void setFloat(float v) {
        if (fast(kFloat)) m_slot->f = v;
        else slowSet(AnimatorParameterType::Float, value(v), "setFloat");
    }
    void setInteger(int v) {
        if (fast(kInt)) m_slot->i = v;
        else slowSet(AnimatorParameterType::Int, value(v), "setInteger");
    }
    void setBool(bool v) {
        if (fast(kBoolish)) m_slot->i = v;
        else slowSet(AnimatorParameterType::Bool, value(int(v)), "setBool");
    }
    void setTrigger() {
        if (fast(kBoolish)) m_slot->i = 1;
        else slowSet(AnimatorParameterType::Trigger, value(1), "setTrigger");
    }
    void resetTrigger() {
        if (fast(kBoolish)) m_slot->i = 0;
        else slowSet(AnimatorParameterType::Trigger, value(0), "resetTrigger");
    }
    float getFloat() const {
        return fast(kFloat) ? m_slot->f : slowGet(AnimatorParameterType::Float, "getFloat").f;
    }
    int getInteger() const {
        return fast(kInt) ? m_slot->i : slowGet(AnimatorParameterType::Int, "getInteger").i;
    }
    bool getBool() const {
        return fast(kBoolish) ? m_slot->i != 0 : slowGet(AnimatorParameterType::Bool, "getBool").i != 0;
    }

    int id() const { return m_id; }
    // The animator is there and its controller has the parameter.
    bool valid() const;
    explicit operator bool() const { return valid(); }

private:
    friend class Animator;
    // Kinds of call, kept in the low bits of m_tag: a Bool or Trigger takes the Bool calls.
    static constexpr std::uint32_t kFloat = 1, kInt = 2, kBoolish = 3, kKindBits = 3;
    static std::uint32_t kindOf(AnimatorParameterType type);
    static AnimatorParamValue value(float f) {
        AnimatorParamValue v;
        v.f = f;
        return v;
    }
    static AnimatorParamValue value(int i) {
        AnimatorParamValue v;
        v.i = i;
        return v;
    }
    // The handle's binding is the animator's and the call fits the parameter: m_slot is it.
    bool fast(std::uint32_t kind) const {
        const Run& r = *m_run;
        return (r.gen | kind) == m_tag && r.owner->controller.get() == r.bound;
    }
    // Re-resolves against the animator's binding; false when the animator or the parameter is gone.
    bool resolve() const;
    void slowSet(AnimatorParameterType want, AnimatorParamValue v, const char* what);
    AnimatorParamValue slowGet(AnimatorParameterType want, const char* what) const;
    void warn(AnimatorParameterType want, const char* what) const;

    std::shared_ptr<Run> m_run;  // never empty: an unbound handle holds the run of no animator
    mutable AnimatorParamValue* m_slot = nullptr;
    mutable std::uint32_t m_tag = 0;  // the run's gen when resolved, with the kind; 0 unresolved
    int m_id = 0;
};

}  // namespace pw
