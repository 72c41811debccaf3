/*
 * Turns the JSON description of an animation state machine into flat, index-linked arrays that a
 * per-frame step can walk without looking up names. fromJson reads the document into plain
 * definition structs, resolves names to indices while collecting errors, and then lays states,
 * events, transitions and conditions out in contiguous ranges. compileSteps derives a second,
 * denser set of arrays from those, so it has to run after anything it copies has changed; both
 * fromJson and withClipTimings end with it. The asset loader at the bottom wraps file parsing and
 * fromJson, and folds failures into one error string.
 */
#include "platform/anim/animator_controller.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/core/loader.h"
#include "platform/core/reflect_json.h"
#include "platform/core/value_codec.h"

namespace pw {

// ---- event argument -------------------------------------------------------------------------

bool FieldCodec<EventArg>::read(EventArg& out, const Json& j, LoadContext& ctx, const std::string& path) {
    // The argument is read as a bare scalar straight into the wrapped value, so an event is
    // written with "arg": 1 rather than a nested object; write() mirrors this.
    return readScalarValue(j, out.value, ctx, path);
}

Json FieldCodec<EventArg>::write(const EventArg& a) { return writeValue(a.value); }

// ---- file form ------------------------------------------------------------------------------

namespace {

// The definition structs mirror the file's shape. References between them are still plain names
// here, and fromJson turns them into indices.
struct ParameterDef {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    EventArg defaultValue;
    static void describe(Describe<ParameterDef>& d) {
        d.field("name", &ParameterDef::name);
        d.field("type", &ParameterDef::type);
        d.field("default", &ParameterDef::defaultValue);
    }
};

struct ConditionDef {
    std::string param;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
    static void describe(Describe<ConditionDef>& d) {
        d.field("param", &ConditionDef::param);
        d.field("mode", &ConditionDef::mode);
        d.field("threshold", &ConditionDef::threshold);
    }
};

struct TransitionDef {
    std::string from;
    std::string to;
    std::vector<ConditionDef> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    // fromJson copies this field unconditionally, so the starting value that counts is this 0.25,
    // not the 0 that AnimatorController::Transition declares.
    float duration = 0.25f;
    float offset = 0;
    bool canTransitionToSelf = true;
    static void describe(Describe<TransitionDef>& d) {
        d.field("from", &TransitionDef::from);
        d.field("to", &TransitionDef::to);
        d.field("conditions", &TransitionDef::conditions);
        d.field("hasExitTime", &TransitionDef::hasExitTime);
        d.field("exitTime", &TransitionDef::exitTime).range(0, 1e6);
        d.field("duration", &TransitionDef::duration).range(0, 1e6);
        d.field("offset", &TransitionDef::offset).range(0, 1);
        d.field("canTransitionToSelf", &TransitionDef::canTransitionToSelf);
    }
};

struct StateDef {
    std::string name;
    std::string clip;
    float length = 1;
    float speed = 1;
    bool loop = false;
    std::string speedParameter;
    std::vector<AnimationEvent> events;
    static void describe(Describe<StateDef>& d) {
        d.field("name", &StateDef::name);
        d.field("clip", &StateDef::clip);
        // No range is declared here; fromJson itself rejects a length that is not above 0, because
        // it divides by it.
        d.field("length", &StateDef::length);
        d.field("speed", &StateDef::speed);
        d.field("loop", &StateDef::loop);
        d.field("speedParameter", &StateDef::speedParameter);
        d.field("events", &StateDef::events);
    }
};

struct LayerDef {
    std::string name;
    float weight = 1;
    std::string defaultState;
    std::vector<StateDef> states;
    std::vector<TransitionDef> transitions;
    static void describe(Describe<LayerDef>& d) {
        d.field("name", &LayerDef::name);
        d.field("weight", &LayerDef::weight).range(0, 1);
        d.field("defaultState", &LayerDef::defaultState);
        d.field("states", &LayerDef::states);
        d.field("transitions", &LayerDef::transitions);
    }
};

struct ControllerDoc {
    std::vector<ParameterDef> parameters;
    std::vector<LayerDef> layers;
    static void describe(Describe<ControllerDoc>& d) {
        d.field("parameters", &ControllerDoc::parameters);
        d.field("layers", &ControllerDoc::layers);
    }
};

// Extends a JSON path by a zero-based array index: at("/layers", 2) gives "/layers/2". Nested
// calls build the full location shown in an error.
std::string at(const std::string& base, std::size_t i) { return base + "/" + std::to_string(i); }

// Decides which comparisons make sense for a parameter type. compileSteps relies on this having
// passed: it picks an integer test for whatever is not a Float, and it treats Equals and NotEqual
// as integer tests without looking at the type.
bool modeFits(AnimatorConditionMode m, AnimatorParameterType t) {
    using M = AnimatorConditionMode;
    using T = AnimatorParameterType;
    switch (m) {
        case M::If:
        case M::IfNot: return t == T::Bool || t == T::Trigger;
        case M::Greater:
        case M::Less: return t == T::Float || t == T::Int;
        case M::Equals:
        case M::NotEqual: return t == T::Int;
    }
    // Reached only when the mode holds a value outside the enumeration; such a mode fits nothing.
    return false;
}

}  // namespace

// ---- controller -----------------------------------------------------------------------------

int AnimatorController::findState(std::string_view stateName, int layer) const {
    // The hash comparison rejects most candidates cheaply, and the name comparison then rules out
    // two names that share a hash. With layer -1 the layers are scanned in order, so a name used
    // on several layers yields the state on the lowest one.
    int h = animatorHash(stateName);
    std::size_t l0 = layer < 0 ? 0 : std::size_t(layer);
    // Clamping to the layer count makes an index past the end give an empty scan and a result of
    // -1. With two layers and layer 5, the loop would run from 5 to 2, so its body is not entered.
    std::size_t l1 = layer < 0 ? layers.size() : std::min(layers.size(), std::size_t(layer) + 1);
    for (std::size_t l = l0; l < l1; ++l) {
        const Layer& L = layers[l];
        for (std::uint32_t s = L.firstState; s < L.firstState + L.stateCount; ++s)
            if (states[s].hash == h && states[s].name == stateName) return int(s);
    }
    return -1;
}

// Validation keeps going after a bad entry so that one load reports as many problems as possible;
// the collected errors are checked once, after all layers are built. Messages are appended to
// `errors`, so whatever the caller already had there stays.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(const Json& doc, const std::string& file,
                                                                 std::string controllerName,
                                                                 std::vector<LoadError>& errors) {
    LoadContext ctx;
    ctx.file = file;
    ControllerDoc d;
    // A document that does not read into the definition structs ends the load here, since the
    // checks below would be working on incomplete data.
    if (!readDescribed(d, doc, ctx, "")) {
        errors.insert(errors.end(), ctx.errors.begin(), ctx.errors.end());
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(controllerName);
    c->file = file;

    // Parameters.
    std::unordered_map<std::string, int> paramByName;
    for (std::size_t i = 0; i < d.parameters.size(); ++i) {
        const ParameterDef& p = d.parameters[i];
        std::string path = at("/parameters", i);
        if (p.name.empty()) {
            ctx.error(path + "/name", "a parameter needs a name");
            continue;
        }
        if (paramByName.count(p.name)) {
            ctx.error(path + "/name", "parameter \"" + p.name + "\" is declared twice");
            continue;
        }
        Parameter out;
        out.name = p.name;
        out.hash = animatorHash(p.name);
        out.type = p.type;
        // Exactly one union member is filled, chosen by the parameter type. A Float accepts an
        // integer literal, so 3 becomes 3.0, but an Int refuses 1.5 rather than dropping the
        // fraction. An unset value (monostate) counts as 0 or false.
        const Value& v = p.defaultValue.value;
        bool fits = true;
        switch (p.type) {
            case AnimatorParameterType::Float:
                if (auto* f = std::get_if<float>(&v)) out.defaultValue.f = *f;
                else if (auto* n = std::get_if<int>(&v)) out.defaultValue.f = float(*n);
                else if (std::holds_alternative<std::monostate>(v)) out.defaultValue.f = 0;
                else fits = false;
                break;
            case AnimatorParameterType::Int:
                if (auto* n = std::get_if<int>(&v)) out.defaultValue.i = *n;
                else if (std::holds_alternative<std::monostate>(v)) out.defaultValue.i = 0;
                else fits = false;
                break;
            case AnimatorParameterType::Bool:
            case AnimatorParameterType::Trigger:
                if (auto* b = std::get_if<bool>(&v)) out.defaultValue.i = *b ? 1 : 0;
                else if (std::holds_alternative<std::monostate>(v)) out.defaultValue.i = 0;
                else fits = false;
                break;
        }
        // A parameter rejected here is not entered in paramByName, so conditions that use it are
        // reported as unknown parameters as well.
        if (!fits) {
            ctx.error(path + "/default", fmt::format("default {} does not fit the {} parameter",
                                                     describeValue(v), EnumNames<AnimatorParameterType>::names[int(p.type)]));
            continue;
        }
        // parameterIndex compares hashes only, so of two names with one hash the second could not
        // be reached. The clash is therefore an error, although the names differ.
        for (const auto& other : c->parameters)
            if (other.hash == out.hash)
                ctx.error(path + "/name", "parameters \"" + p.name + "\" and \"" + other.name + "\" share an id; rename one");
        // The index is taken before the push, when the size equals the position the new element
        // will get. It can differ from the position in the file if earlier entries were rejected,
        // which is why later code goes through this map.
        paramByName[p.name] = int(c->parameters.size());
        c->parameters.push_back(std::move(out));
    }

    // Layers and their states.
    if (d.layers.empty()) ctx.error("/layers", "a controller needs at least one layer");
    for (std::size_t li = 0; li < d.layers.size(); ++li) {
        const LayerDef& ld = d.layers[li];
        std::string lpath = at("/layers", li);
        Layer layer;
        layer.name = ld.name.empty() ? (li == 0 ? "Base Layer" : "Layer " + std::to_string(li)) : ld.name;
        layer.weight = li == 0 ? 1.0f : ld.weight;  // the base layer always shows fully
        // States of one layer sit next to each other in the shared array. The range firstState,
        // stateCount depends on nothing else being added to c->states until this layer is done.
        layer.firstState = std::uint32_t(c->states.size());
        if (ld.states.empty()) ctx.error(lpath + "/states", "a layer needs at least one state");
        // The map lives for one layer only. Two layers may therefore use the same state name, and
        // a transition can only reach states of its own layer.
        std::unordered_map<std::string, int> stateByName;
        for (std::size_t si = 0; si < ld.states.size(); ++si) {
            const StateDef& sd = ld.states[si];
            std::string spath = at(lpath + "/states", si);
            // "Any" has to stay free because a transition's "from" is compared with that word
            // before state names are looked up; a state of that name could not be used as a
            // source.
            if (sd.name.empty() || sd.name == "Any") {
                ctx.error(spath + "/name", sd.name.empty() ? "a state needs a name" : "\"Any\" is reserved for transitions");
                continue;
            }
            if (stateByName.count(sd.name)) {
                ctx.error(spath + "/name", "state \"" + sd.name + "\" is declared twice in this layer");
                continue;
            }
            // Written as a negated comparison so that NaN is rejected along with zero and negative
            // lengths; the division for invLength below depends on it.
            if (!(sd.length > 0)) {
                ctx.error(spath + "/length", "a clip length must be above 0 seconds");
                continue;
            }
            State s;
            s.name = sd.name;
            s.hash = animatorHash(sd.name);
            s.layer = int(li);
            // A state without a clip plays the one named after itself. withClipTimings looks clips
            // up by this resolved name.
            s.clip = sd.clip.empty() ? sd.name : sd.clip;
            s.length = sd.length;
            s.invLength = 1.0f / sd.length;
            s.speed = sd.speed;
            s.loop = sd.loop;
            if (!sd.speedParameter.empty()) {
                auto it = paramByName.find(sd.speedParameter);
                if (it == paramByName.end())
                    ctx.error(spath + "/speedParameter", "unknown parameter \"" + sd.speedParameter + "\"");
                else if (c->parameters[it->second].type != AnimatorParameterType::Float)
                    ctx.error(spath + "/speedParameter", "\"" + sd.speedParameter + "\" is not a Float parameter");
                else s.speedParameter = it->second;
            }
            // A copy, because the definition is read through a const reference and the events are
            // sorted below.
            std::vector<AnimationEvent> evs = sd.events;
            for (std::size_t ei = 0; ei < evs.size(); ++ei) {
                std::string epath = at(spath + "/events", ei);
                if (evs[ei].op.empty()) ctx.error(epath + "/op", "an event needs an operation name");
                if (evs[ei].time < 0 || evs[ei].time > sd.length)
                    ctx.error(epath + "/time", fmt::format("{} is outside the clip (0..{} s)", evs[ei].time, sd.length));
            }
            // Sorting comes after the checks so that the index in an error path matches the file.
            // The sort is stable, so events at the same time keep their file order.
            std::stable_sort(evs.begin(), evs.end(), [](auto& a, auto& b) { return a.time < b.time; });
            s.firstEvent = std::uint32_t(c->events.size());
            s.eventCount = std::uint32_t(evs.size());
            c->events.insert(c->events.end(), evs.begin(), evs.end());
            stateByName[sd.name] = int(c->states.size());
            c->states.push_back(std::move(s));
        }
        layer.stateCount = std::uint32_t(c->states.size()) - layer.firstState;
        // Without a "defaultState" the layer starts in its first state. For a layer with no states
        // this index would point past its range, but that case has already recorded an error and
        // the load fails.
        layer.defaultState = int(layer.firstState);
        if (!ld.defaultState.empty()) {
            auto it = stateByName.find(ld.defaultState);
            if (it == stateByName.end())
                ctx.error(lpath + "/defaultState", "unknown state \"" + ld.defaultState + "\"");
            else layer.defaultState = it->second;
        }

        // Transitions: "Any" ones first, then per source state, each group in file order.
        struct Built {
            int from = -1;  // -1: any
            Transition t;
            std::vector<Condition> conds;
        };
        std::vector<Built> built;
        for (std::size_t ti = 0; ti < ld.transitions.size(); ++ti) {
            const TransitionDef& td = ld.transitions[ti];
            std::string tpath = at(lpath + "/transitions", ti);
            Built b;
            // An error clears this flag instead of leaving the loop at once, so a bad source, a
            // bad target and bad conditions of one transition are all reported together.
            bool ok = true;
            if (td.from == "Any") b.from = -1;
            else {
                auto it = stateByName.find(td.from);
                if (it == stateByName.end()) {
                    ctx.error(tpath + "/from", td.from.empty() ? "a transition needs \"from\" (a state or \"Any\")"
                                                               : "unknown state \"" + td.from + "\"");
                    ok = false;
                } else b.from = it->second;
            }
            auto to = stateByName.find(td.to);
            if (to == stateByName.end()) {
                ctx.error(tpath + "/to", td.to.empty() ? "a transition needs \"to\"" : "unknown state \"" + td.to + "\"");
                ok = false;
            } else b.t.to = to->second;
            for (std::size_t ci = 0; ci < td.conditions.size(); ++ci) {
                const ConditionDef& cd = td.conditions[ci];
                std::string cpath = at(tpath + "/conditions", ci);
                auto p = paramByName.find(cd.param);
                if (p == paramByName.end()) {
                    ctx.error(cpath + "/param", cd.param.empty() ? "a condition needs a parameter"
                                                                 : "unknown parameter \"" + cd.param + "\"");
                    ok = false;
                    continue;
                }
                AnimatorParameterType type = c->parameters[p->second].type;
                if (!modeFits(cd.mode, type)) {
                    ctx.error(cpath + "/mode", fmt::format("mode {} does not apply to the {} parameter \"{}\"",
                                                           EnumNames<AnimatorConditionMode>::names[int(cd.mode)],
                                                           EnumNames<AnimatorParameterType>::names[int(type)], cd.param));
                    ok = false;
                    continue;
                }
                // Both forms of the threshold are kept, because only Equals and NotEqual use the
                // rounded one. lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes
                // -3.
                b.conds.push_back({p->second, cd.mode, type, cd.threshold, std::int32_t(std::lround(cd.threshold))});
                // Marks this layer as one whose transitions test the parameter. Use as a state's
                // speedParameter sets no bit.
                c->parameters[std::size_t(p->second)].layers |= layerBit(li);
            }
            // Looks at the conditions as written, not at those that passed, so a transition whose
            // conditions were all rejected does not get this second, misleading message.
            if (td.conditions.empty() && !td.hasExitTime) {
                ctx.error(tpath, "a transition needs conditions or an exit time");
                ok = false;
            }
            b.t.hasExitTime = td.hasExitTime;
            b.t.exitTime = td.exitTime;
            b.t.duration = td.duration;
            b.t.offset = td.offset;
            b.t.canTransitionToSelf = td.canTransitionToSelf;
            if (ok) built.push_back(std::move(b));
        }
        // Appends the transition's conditions as one contiguous block and records where it starts
        // before inserting; taking the start afterwards would point behind the block.
        auto emit = [&](Built& b) {
            b.t.firstCondition = std::uint32_t(c->conditions.size());
            b.t.conditionCount = std::uint32_t(b.conds.size());
            c->conditions.insert(c->conditions.end(), b.conds.begin(), b.conds.end());
            c->transitions.push_back(b.t);
        };
        layer.firstAny = std::uint32_t(c->transitions.size());
        // For states idle (0) and walk (1), the file order idle to walk, Any to hit, walk to idle,
        // idle to run is stored as Any to hit, idle to walk, idle to run, walk to idle. With
        // nothing stored before, firstAny is 0 and idle owns the range starting at 1 with 2
        // entries.
        for (auto& b : built)
            if (b.from < 0) {
                emit(b);
                layer.anyHasExitTime |= b.t.hasExitTime;
            }
        layer.anyCount = std::uint32_t(c->transitions.size()) - layer.firstAny;
        for (std::uint32_t s = layer.firstState; s < layer.firstState + layer.stateCount; ++s) {
            State& st = c->states[s];
            st.firstTransition = std::uint32_t(c->transitions.size());
            // Scanning the whole list once for each state keeps file order within the group and
            // makes each state's transitions contiguous.
            for (auto& b : built)
                if (b.from == int(s)) {
                    emit(b);
                    st.hasExitTransitions |= b.t.hasExitTime;
                }
            st.transitionCount = std::uint32_t(c->transitions.size()) - st.firstTransition;
        }
        c->layers.push_back(std::move(layer));
    }

    // The one gate for everything recorded above. Past this point the stored indices refer to
    // existing entries, which compileSteps needs since it indexes without checks.
    if (!ctx.ok()) {
        errors.insert(errors.end(), ctx.errors.begin(), ctx.errors.end());
        return nullptr;
    }

    // A table slot stores the parameter index as a 16-bit signed number with -1 meaning empty, so
    // the count must stay below 32768.
    if (c->parameters.size() > 30000) {
        errors.push_back({file, "/parameters", "too many parameters"});
        return nullptr;
    }
    // The size is a power of two, so that masking can replace a modulo, and at least four times
    // the parameter count: 3 parameters need 12 and get 16, none get 8. The free slots this
    // guarantees are what ends the probing loops here and in parameterIndex.
    std::size_t size = 8;
    while (size < c->parameters.size() * 4) size *= 2;
    c->m_table.assign(size, Slot{});
    for (std::size_t i = 0; i < c->parameters.size(); ++i) {
        std::uint32_t mask = std::uint32_t(size) - 1;
        // The hash may be negative as an int; the unsigned conversion gives a valid start slot.
        // Collisions move on to the next slot and wrap at the end, and parameterIndex must probe
        // in the same way to find the entry.
        std::uint32_t slot = std::uint32_t(c->parameters[i].hash) & mask;
        while (c->m_table[slot].index >= 0) slot = (slot + 1) & mask;
        c->m_table[slot] = {c->parameters[i].hash, std::int16_t(i), c->parameters[i].type};
    }
    // Comes last because it reads the finished parameters, layers, states, transitions and
    // conditions.
    c->compileSteps();
    return c;
}

// Works on a full copy, so this controller is unchanged. The event array is rebuilt from nothing
// because clip events may be more or fewer than the old ones, which shifts the range of each later
// state.
std::shared_ptr<AnimatorController> AnimatorController::withClipTimings(
    const std::function<std::optional<ClipTiming>(std::string_view clip)>& find) const {
    auto c = std::make_shared<AnimatorController>(*this);
    c->events.clear();
    for (State& s : c->states) {
        // The old range must be saved before firstEvent is overwritten; it still refers to this
        // controller's own event array, not to the copy's.
        const std::uint32_t first = s.firstEvent, count = s.eventCount;
        s.firstEvent = std::uint32_t(c->events.size());
        const std::optional<ClipTiming> t = find(s.clip);
        // A clip that is not found, or whose length is not above 0, leaves the state's length and
        // events as they were.
        if (t && t->length > 0) {
            s.length = t->length;
            s.invLength = 1.0f / t->length;
            // A usable clip replaces the old events entirely: with a null event list the state
            // ends up with none. Events outside the clip are dropped silently, while one exactly
            // at the end is kept.
            if (t->events)
                for (const AnimationEvent& e : *t->events)
                    if (e.time >= 0 && e.time <= t->length) c->events.push_back(e);
        } else {
            // Reads from this object's events, since those of the copy were cleared above.
            c->events.insert(c->events.end(), events.begin() + first, events.begin() + first + count);
        }
        s.eventCount = std::uint32_t(c->events.size()) - s.firstEvent;
    }
    // The compiled arrays hold values computed from lengths and event ranges, so they are stale
    // until rebuilt. A transition with offset 0.5 into a clip that grows from 2 to 3 seconds must
    // start at 1.5 instead of 1.
    c->compileSteps();
    return c;
}

void AnimatorController::compileSteps() {
    using M = AnimatorConditionMode;
    using T = AnimatorParameterType;
    // The copy made by withClipTimings arrives with these arrays filled. Clearing drops the old
    // entries and also resets exitTimed, which is only ever OR-ed into below.
    stepStates.clear();
    stepTransitions.clear();
    stepConditions.clear();
    const std::uint32_t one = std::uint32_t(parameters.size());  // the constant 1 after the parameters
    // Appends one step transition with its own copy of the conditions and returns whether it has
    // an exit time, so that callers can fold that into the state's flag.
    auto compile = [&](const Transition& t) {
        StepTransition out;
        out.firstCondition = std::uint32_t(stepConditions.size());
        out.conditionCount = t.conditionCount;
        out.to = t.to;
        out.exitTime = t.exitTime;
        out.duration = t.duration;
        // Converts the normalised offset into seconds of the target state: offset 0.25 into a 2
        // second state starts at 0.5.
        out.startTime = t.offset * states[std::size_t(t.to)].length;
        out.hasExitTime = t.hasExitTime;
        for (std::uint32_t k = t.firstCondition; k < t.firstCondition + t.conditionCount; ++k) {
            const Condition& c = conditions[k];
            StepCondition sc;
            sc.param = std::uint32_t(c.param);
            const bool isFloat = c.type == T::Float;
            switch (c.mode) {
                // Bool and Trigger pass on the same value; the separate test exists so that a
                // transition taken on a trigger can be told to clear it.
                case M::If: sc.test = c.type == T::Trigger ? Test::TriggerSet : Test::Set; break;
                case M::IfNot: sc.test = Test::Clear; break;
                case M::Greater: sc.test = isFloat ? Test::FloatGreater : Test::IntGreater; break;
                case M::Less: sc.test = isFloat ? Test::FloatLess : Test::IntLess; break;
                case M::Equals: sc.test = Test::IntEquals; break;
                case M::NotEqual: sc.test = Test::IntNotEqual; break;
            }
            // The union member must match the test. Greater and Less keep the float even for an
            // Int parameter, so with threshold 2.5 the value 3 is greater and 2 is not; a rounded
            // threshold of 3 would refuse 3.
            if (sc.test == Test::IntEquals || sc.test == Test::IntNotEqual) sc.threshold.i = c.intThreshold;
            else sc.threshold.f = c.threshold;
            out.clearsTriggers |= sc.test == Test::TriggerSet;
            stepConditions.push_back(sc);
        }
        stepTransitions.push_back(out);
        return out.hasExitTime;
    };
    // Sized once before the loop, so the reference taken to an element below stays valid.
    stepStates.resize(states.size());
    for (const Layer& layer : layers) {
        for (std::uint32_t s = layer.firstState; s < layer.firstState + layer.stateCount; ++s) {
            const State& st = states[s];
            StepState& out = stepStates[s];
            out.length = st.length;
            out.invLength = st.invLength;
            out.speed = st.speed;
            // With 3 parameters the constant sits in slot 3, so a state without a speed parameter
            // multiplies its speed by 1.
            out.speedSlot = st.speedParameter >= 0 ? std::uint32_t(st.speedParameter) : one;
            out.firstEvent = st.firstEvent;
            out.eventCount = st.eventCount;
            out.loop = st.loop;
            // A looping 2 second state wraps at 2.0 but not at 1.99. With infinite bounds, no
            // finite time of a non-looping state falls outside the range.
            out.wrapLow = st.loop ? 0.0f : -std::numeric_limits<float>::infinity();
            out.wrapHigh = st.loop ? st.length : std::numeric_limits<float>::infinity();
            out.firstTransition = std::uint32_t(stepTransitions.size());
            // Transitions from any state first, then the state's own, each group in file order.
            for (std::uint32_t k = layer.firstAny; k < layer.firstAny + layer.anyCount; ++k) {
                const Transition& t = transitions[k];
                // Settled here so that the step needs no check for it: the state that is the
                // target simply lacks this entry. A self-transition that names its source state is
                // compiled below without consulting the flag.
                if (t.to == int(s) && !t.canTransitionToSelf) continue;
                out.exitTimed |= compile(t);
            }
            for (std::uint32_t k = st.firstTransition; k < st.firstTransition + st.transitionCount; ++k)
                out.exitTimed |= compile(transitions[k]);
            out.transitionCount = std::uint32_t(stepTransitions.size()) - out.firstTransition;
        }
    }
}

// The controller is named after the file without its extension. A parse failure reports the
// loader's first message, or the path if it has none, while validation failures are all joined
// with "; ". Those are appended to `error`, so it should be empty on entry.
std::shared_ptr<AnimatorController> AssetTraits<AnimatorController>::load(const std::filesystem::path& path,
                                                                         std::string& error) {
    Loader loader;
    auto doc = loader.parseFile(path);
    if (!doc) {
        error = loader.errorTexts().empty() ? path.string() + ": unreadable" : loader.errorTexts().front();
        return nullptr;
    }
    std::vector<LoadError> errors;
    auto c = AnimatorController::fromJson(*doc, path.string(), path.stem().string(), errors);
    if (!c) {
        for (auto& e : errors) error += (error.empty() ? "" : "; ") + e.text();
        return nullptr;
    }
    return c;
}

}  // namespace pw
