// Animation state machines from content/animation/<name>.json: parameters, layers of states
// (each playing one clip, described by its timing: length, speed, loop, events) and transitions
// with conditions, exit times and durations. The renderer draws each state's motion by name;
// this file only holds the timing and the rules.
//
// File form (comments allowed):
//   {"parameters": [{"name": "vertical", "type": "Float", "default": 0}, ...],   // Float Int Bool Trigger
//    "layers": [{"name": "Base", "weight": 1, "defaultState": "idle",
//                "states": [{"name": "idle", "clip": "idle", "length": 2, "speed": 1, "loop": true,
//                            "speedParameter": "", "events": [{"time": 0.5, "op": "Step", "arg": 1}]}],
//                "transitions": [{"from": "idle" | "Any", "to": "walk",
//                                 "conditions": [{"param": "vertical", "mode": "Greater", "threshold": 0.1}],
//                                 "hasExitTime": false, "exitTime": 1, "duration": 0.25, "offset": 0,
//                                 "canTransitionToSelf": true}]}]}
// Condition modes: If / IfNot (Bool, Trigger), Greater / Less (Float, Int), Equals / NotEqual
// (Int). Conditions of one transition must all hold; several transitions give "or". `exitTime` is
// normalised state time, `duration` and `offset` are seconds and normalised time of the target.
// A file with an unknown parameter or state, a mode that does not fit its parameter, or a
// transition with neither conditions nor an exit time does not load (file, JSON path, reason).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/anim/animation_event.h"
#include "platform/core/assets.h"
#include "platform/core/reflect.h"

namespace pw {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
template <>
struct EnumNames<AnimatorParameterType> {
    static constexpr std::array<std::string_view, 4> names{"Float", "Int", "Bool", "Trigger"};
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
template <>
struct EnumNames<AnimatorConditionMode> {
    static constexpr std::array<std::string_view, 6> names{"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
};

// One parameter's value: floats in `f`, ints, bools and triggers (0 or 1) in `i`.
union AnimatorParamValue {
    float f;
    std::int32_t i;
};

// The 32-bit id of a parameter or state name (FNV-1a), as Animator::stringToHash gives it.
constexpr int animatorHash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= std::uint8_t(c);
        h *= 16777619u;
    }
    return int(h);
}

class AnimatorController {
public:
    // One bit per layer in masks of layers (layers from 31 on share the last bit).
    static constexpr std::uint32_t layerBit(std::size_t layer) { return layer < 31 ? 1u << layer : 1u << 31; }

    struct Parameter {
        std::string name;
        int hash = 0;
        AnimatorParameterType type = AnimatorParameterType::Float;
        AnimatorParamValue defaultValue{};
        std::uint32_t layers = 0;  // layerBit of every layer whose transitions test it
    };
    struct Condition {
        int param = 0;  // index into parameters
        AnimatorConditionMode mode = AnimatorConditionMode::If;
        AnimatorParameterType type = AnimatorParameterType::Float;  // of the parameter
        float threshold = 0;
        std::int32_t intThreshold = 0;  // threshold rounded, for Equals and NotEqual
    };
    struct Transition {
        int to = 0;  // global state index
        std::uint32_t firstCondition = 0, conditionCount = 0;
        bool hasExitTime = false;
        bool canTransitionToSelf = true;
        float exitTime = 1;   // normalised time of the source state
        float duration = 0;   // seconds
        float offset = 0;     // normalised time the target starts at
    };
    struct State {
        // What the per-frame advance reads comes first.
        float length = 1;     // seconds, > 0
        float invLength = 1;
        float speed = 1;
        int speedParameter = -1;  // float parameter multiplying the speed, or -1
        std::uint32_t firstEvent = 0, eventCount = 0;            // sorted by time
        std::uint32_t firstTransition = 0, transitionCount = 0;  // in file order
        bool loop = false;
        bool hasExitTransitions = false;
        int layer = 0;
        int hash = 0;
        std::string name;
        std::string clip;
    };
    struct Layer {
        std::string name;
        float weight = 1;
        int defaultState = 0;  // global state index
        std::uint32_t firstState = 0, stateCount = 0;
        std::uint32_t firstAny = 0, anyCount = 0;  // transitions from any state, tried first
        bool anyHasExitTime = false;
    };

    std::string name;
    std::string file;
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;
    std::vector<State> states;  // all layers, layer by layer
    std::vector<Transition> transitions;
    std::vector<Condition> conditions;
    std::vector<AnimationEvent> events;

    // ---- compiled for the per-frame step (built with the controller) ----
    // What AnimationService reads each frame, packed small and flat: a condition is one parameter
    // slot, one comparison and one threshold; each state lists the transitions that can leave it
    // (its layer's "Any" transitions that may apply, then its own, in file order).
    enum class Test : std::uint8_t {
        Set,          // Bool or Trigger "If": value != 0
        TriggerSet,   // Trigger "If": value != 0, and taking the transition clears it
        Clear,        // "IfNot": value == 0
        FloatGreater,
        FloatLess,
        IntGreater,   // float(value) > threshold, as the Float form compares
        IntLess,
        IntEquals,    // value == threshold rounded
        IntNotEqual,
    };
    struct StepCondition {
        std::uint32_t param = 0;  // index into the run's parameter values
        Test test = Test::Set;
        AnimatorParamValue threshold{};  // `f` for the Greater/Less tests, `i` for IntEquals/IntNotEqual
    };
    struct StepTransition {
        std::uint32_t firstCondition = 0, conditionCount = 0;  // into stepConditions
        int to = 0;                 // global state index
        float exitTime = 0;         // normalised time of the source state, when hasExitTime
        float duration = 0;         // seconds; 0 switches at once
        float startTime = 0;        // seconds into the target (offset times its length)
        bool hasExitTime = false;
        bool clearsTriggers = false;  // some condition is a TriggerSet
    };
    struct StepState {
        float length = 1, invLength = 1, speed = 1;
        // A clip time outside [wrapLow, wrapHigh) needs wrapping: [0, length) when looping,
        // everything when not, so the step tests the range without testing `loop`.
        float wrapLow = 0, wrapHigh = 1;
        // Parameter value multiplying the speed: a Float parameter, or the run's constant 1 that
        // follows the parameters, so the step reads it without a test.
        std::uint32_t speedSlot = 0;
        std::uint32_t firstEvent = 0, eventCount = 0;            // into events, sorted by time
        std::uint32_t firstTransition = 0, transitionCount = 0;  // into stepTransitions
        bool loop = false;
        bool exitTimed = false;  // some transition in the list waits for an exit time
    };
    std::vector<StepState> stepStates;  // one per state, same index
    std::vector<StepTransition> stepTransitions;
    std::vector<StepCondition> stepConditions;

    // Parameter lookup by hash: an open-addressing table at most a quarter full, so a lookup
    // almost always ends at its first slot.
    struct Slot {
        int hash = 0;
        std::int16_t index = -1;
        AnimatorParameterType type = AnimatorParameterType::Float;
    };
    const Slot* slots() const { return m_table.data(); }
    std::uint32_t slotMask() const { return std::uint32_t(m_table.size()) - 1; }
    // Index of a parameter by its hash, or -1.
    int parameterIndex(int hash) const {
        if (m_table.empty()) return -1;
        const std::uint32_t mask = slotMask();
        for (std::uint32_t slot = std::uint32_t(hash) & mask;; slot = (slot + 1) & mask) {
            const auto& e = m_table[slot];
            if (e.index < 0) return -1;
            if (e.hash == hash) return e.index;
        }
    }
    int parameterIndex(std::string_view name) const { return parameterIndex(animatorHash(name)); }
    // Global index of the state called `name` on `layer` (any layer when -1), or -1.
    int findState(std::string_view name, int layer = -1) const;

    // Builds a controller from a parsed file. Nothing (with every error recorded) when it does not
    // validate.
    static std::shared_ptr<AnimatorController> fromJson(const Json& doc, const std::string& file,
                                                        std::string name, std::vector<LoadError>& errors);

    // The timing of a model's clip: its length in seconds and its events.
    struct ClipTiming {
        float length = 0;
        const std::vector<AnimationEvent>* events = nullptr;
    };
    // A copy whose states take their length and events from the clips `find` gives by clip name
    // (nullopt: the state keeps its own), compiled for the step. Name and file stay the same.
    std::shared_ptr<AnimatorController> withClipTimings(
        const std::function<std::optional<ClipTiming>(std::string_view clip)>& find) const;

    // Names already warned about at run time (unknown parameters and states, events without
    // receivers): each is reported once per controller.
    bool warnOnce(const std::string& key) const { return m_warned.insert(key).second; }

private:
    void compileSteps();

    std::vector<Slot> m_table;
    mutable std::unordered_set<std::string> m_warned;
};

template <>
struct AssetTraits<AnimatorController> {
    static constexpr const char* folder = "animation";
    static constexpr const char* extension = ".json";
    static std::shared_ptr<AnimatorController> load(const std::filesystem::path& path, std::string& error);
};

}  // namespace pw
