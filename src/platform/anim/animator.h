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
#pragma once
#include <string>
#include <string_view>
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

    static void describe(Describe<Animator>& d);
    static int stringToHash(std::string_view name) { return animatorHash(name); }

    // Parameters by name or id. By id, a bound parameter of the right kind is one table probe.
    void setBool(std::string_view name, bool v) { setBool(stringToHash(name), v, name); }
    void setBool(int id, bool v) {
        const auto* s = fastParam(id, AnimatorParameterType::Bool);
        if (!s) return setBool(id, v, {});
        store(*s, std::int32_t(v));
    }
    bool getBool(std::string_view name) const { return getBool(stringToHash(name), name); }
    bool getBool(int id) const {
        const auto* s = fastParam(id, AnimatorParameterType::Bool);
        return s ? m_run.params[std::size_t(s->index)].i != 0 : getBool(id, {});
    }
    void setFloat(std::string_view name, float v) { setFloat(stringToHash(name), v, name); }
    void setFloat(int id, float v) {
        const auto* s = fastParam(id, AnimatorParameterType::Float);
        if (!s) return setFloat(id, v, {});
        auto& p = m_run.params[std::size_t(s->index)];
        if (p.f != v) {
            p.f = v;
            m_run.dirty |= s->layers;
        }
    }
    float getFloat(std::string_view name) const { return getFloat(stringToHash(name), name); }
    float getFloat(int id) const {
        const auto* s = fastParam(id, AnimatorParameterType::Float);
        return s ? m_run.params[std::size_t(s->index)].f : getFloat(id, {});
    }
    void setInteger(std::string_view name, int v) { setInteger(stringToHash(name), v, name); }
    void setInteger(int id, int v) {
        const auto* s = fastParam(id, AnimatorParameterType::Int);
        if (!s) return setInteger(id, v, {});
        store(*s, v);
    }
    int getInteger(std::string_view name) const { return getInteger(stringToHash(name), name); }
    int getInteger(int id) const {
        const auto* s = fastParam(id, AnimatorParameterType::Int);
        return s ? m_run.params[std::size_t(s->index)].i : getInteger(id, {});
    }
    void setTrigger(std::string_view name) { setTriggerValue(stringToHash(name), true, name); }
    void setTrigger(int id) {
        const auto* s = fastParam(id, AnimatorParameterType::Trigger);
        if (!s) return setTriggerValue(id, true, {});
        store(*s, 1);
    }
    void resetTrigger(std::string_view name) { setTriggerValue(stringToHash(name), false, name); }
    void resetTrigger(int id) {
        const auto* s = fastParam(id, AnimatorParameterType::Trigger);
        if (!s) return setTriggerValue(id, false, {});
        store(*s, 0);
    }
    bool hasParameter(std::string_view name) const;

    // Switches to the state at once (no blend). Layer -1: the first layer that has the state.
    void play(std::string_view state, int layer = -1, float normalizedTime = 0);
    // Blends from the current state to `state` over `duration` seconds of state time.
    void crossFade(std::string_view state, float duration, int layer = -1, float normalizedTime = 0);

    AnimatorStateInfo getCurrentState(int layer) const;
    AnimatorStateInfo getNextState(int layer) const;
    bool isInTransition(int layer) const;
    AnimatorLayerInfo layerInfo(int layer) const;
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
    struct Run {
        const AnimatorController* bound = nullptr;
        const AnimatorController::Slot* slots = nullptr;  // the bound controller's lookup table
        std::uint32_t mask = 0;
        std::vector<AnimatorParamValue> params;
        std::vector<LayerRun> layers;
        std::uint32_t dirty = ~0u;  // layers (layerBit) whose transitions need testing
    };
    Run& run() { return m_run; }
    // Binds to `controller` when it changed since the last call; false without a controller.
    bool ensureBound() const;

private:
    friend class AnimationService;
    // The slot of parameter `id` when it is bound, found at its first slot and of kind `want`;
    // otherwise nullptr and the caller takes the checked path (binding, probing, warnings).
    const AnimatorController::Slot* fastParam(int id, AnimatorParameterType want) const {
        if (controller.get() != m_run.bound || !m_run.slots) return nullptr;
        const auto& s = m_run.slots[std::uint32_t(id) & m_run.mask];
        return s.hash == id && s.type == want && s.index >= 0 ? &s : nullptr;
    }
    void store(const AnimatorController::Slot& s, std::int32_t v) {
        auto& p = m_run.params[std::size_t(s.index)];
        if (p.i != v) {
            p.i = v;
            m_run.dirty |= s.layers;
        }
    }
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

    mutable Run m_run;
    int m_serviceSlot = -1;
    bool m_wasDisabled = false;
};

}  // namespace pw
