/*
 * Binds an animator to its controller and keeps the parameter values and per-layer playback
 * positions that the frame step works on. Calls that need the controller go through ensureBound,
 * which builds that data on first use or after the controller field changes. Setters and state
 * calls turn a name or id into an index, write into the shared Run block and return; time moves on
 * elsewhere, in AnimationService. ParamRef handles point straight into that block and use its gen
 * counter to notice that their pointer is stale. Lookups that fail warn through warnOnce and
 * return -1, an empty result or a default value.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animation_service.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

namespace pw {

PW_COMPONENT(Animator)

void Animator::describe(Describe<Animator>& d) {
    d.field("controller", &Animator::controller);
    d.field("speed", &Animator::speed);
    d.field("applyRootMotion", &Animator::applyRootMotion);
    d.field("keepStateOnDisable", &Animator::keepStateOnDisable);
    d.op("Play", &Animator::PlayOp);
    d.op("SetTrigger", &Animator::SetTriggerOp);
    d.op("ResetTrigger", &Animator::ResetTriggerOp);
}

// ---- binding --------------------------------------------------------------------------------

Animator::Animator() : m_run(std::make_shared<Run>()) { m_run->owner = this; }

Animator::~Animator() {
    // ParamRefs may outlive the animator: they find it gone.
    m_run->owner = nullptr;
    // Makes the tag of every resolved handle stale. ParamRef::fast compares the tag before it
    // reads the owner, so it stops there and does not follow the null pointer.
    m_run->gen += 4;
}

// Const because lazy binding also happens inside const getters; it writes only through m_run and
// to mutable members.
void Animator::unbind() const {
    Run& r = *m_run;
    // Handles hold raw pointers into r.params, which is refilled by the next binding. The step
    // marks those pointers stale, and it is 4 so that the two low bits stay free for the kind.
    r.gen += 4;
    r.bound = nullptr;
    r.keep.reset();
    r.params.clear();
    r.layers.clear();
    m_bound = nullptr;
    m_slots = nullptr;
    m_mask = 0;
    m_params = nullptr;
}

// Binding is lazy: callers may assign `controller` at any time, and the next call that gets here
// sees the different pointer and starts afresh from the defaults. While the pointer is unchanged,
// this costs one comparison.
bool Animator::ensureBound() const {
    const AnimatorController* c = controller.get();
    Run& r = *m_run;
    // Also covers null against null: nothing is bound and nothing is wanted, so the answer is
    // false.
    if (c == r.bound) return c != nullptr;
    unbind();
    if (!c) return false;
    r.bound = c;
    // Shared ownership keeps the controller alive after the field is reassigned, so `bound` stays
    // readable until unbind and a new controller cannot turn up at the same address and pass for
    // the old one.
    r.keep = controller.shared();
    r.params.reserve(c->parameters.size() + 1);
    for (const auto& p : c->parameters) r.params.push_back(p.defaultValue);
    // The extra slot sits right after the real parameters: with 3 parameters, indices 0 to 2 are
    // theirs and index 3 holds 1.0.
    AnimatorParamValue one;
    one.f = 1.0f;
    r.params.push_back(one);
    r.layers.resize(c->layers.size());
    for (std::size_t l = 0; l < c->layers.size(); ++l) {
        LayerRun& L = r.layers[l];
        L = LayerRun{};
        L.state = c->layers[l].defaultState;
        L.weight = c->layers[l].weight;
    }
    m_bound = c;
    m_slots = c->slots();
    m_mask = c->slotMask();
    // Taken only after the last push_back, since growth could move the storage. The vector must
    // not be resized while bound: m_params and the handles point into it.
    m_params = r.params.data();
    return true;
}

// The unbind is needed because ensureBound returns early when the controller is the same. Existing
// ParamRefs stay usable and resolve again on their next call.
void Animator::rebind() {
    unbind();
    ensureBound();
}

void Animator::awake() { ensureBound(); }

void Animator::onEnable() {
    // On the first enable m_wasDisabled is still false, so parameters set and states played before
    // then are kept. Only a later enable resets them.
    if (m_wasDisabled && !keepStateOnDisable) rebind();
    m_wasDisabled = false;
    engine().service<AnimationService>().add(this);
}

void Animator::onDisable() {
    m_wasDisabled = true;
    // Looks the service up without requiring it, so disabling also works when the engine has none.
    if (auto* s = engine().findService<AnimationService>()) s->remove(this);
}

// With a controller bound, the keys are remembered by that controller, so animators sharing it
// also share one warning per key. Without one, the object's name becomes part of the key and the
// set lasts for the whole process.
void Animator::warnOnce(const std::string& key, const std::string& text) const {
    const AnimatorController* c = m_run->bound;
    static std::unordered_set<std::string> withoutController;
    bool first = c ? c->warnOnce(key) : withoutController.insert(object().name() + "|" + key).second;
    if (first) log::warn("anim", "{}", text);
}

// ---- parameters -----------------------------------------------------------------------------

int Animator::paramIndex(int id, std::string_view name, AnimatorParameterType want, const char* what) const {
    std::string shown = name.empty() ? "id " + std::to_string(id) : "\"" + std::string(name) + "\"";
    if (!ensureBound()) {
        warnOnce("noController", "Animator on \"" + object().name() + "\" has no controller (" + what + " " + shown + ")");
        return -1;
    }
    const AnimatorController& c = *m_run->bound;
    int idx = c.parameterIndex(id);
    // Ids are hashes, so two names can share one. When the caller gave a name it must match too,
    // otherwise the call would touch another parameter.
    if (idx >= 0 && !name.empty() && c.parameters[std::size_t(idx)].name != name) idx = -1;
    if (idx < 0) {
        warnOnce("param:" + shown, "Animator on \"" + object().name() + "\": controller \"" + c.name +
                                       "\" has no parameter " + shown + " (" + what + ")");
        return -1;
    }
    AnimatorParameterType have = c.parameters[std::size_t(idx)].type;
    bool boolish = [](AnimatorParameterType t) {
        return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    }(want);
    // Bool and Trigger stand in for each other: a setTrigger on a Bool passes, as does getBool on
    // a Trigger. Float and Int need an exact match, with no conversion.
    bool fits = have == want || (boolish && (have == AnimatorParameterType::Bool || have == AnimatorParameterType::Trigger));
    if (!fits) {
        // The key contains the calling method, so a wrong setFloat and a wrong getFloat on one
        // parameter each get their own warning.
        warnOnce("type:" + shown + what,
                 "Animator on \"" + object().name() + "\": parameter " + shown + " of \"" + c.name + "\" is a " +
                     std::string(EnumNames<AnimatorParameterType>::names[int(have)]) + ", not a " +
                     std::string(EnumNames<AnimatorParameterType>::names[int(want)]) + " (" + what + ")");
        return -1;
    }
    return idx;
}

// A quiet query: neither a missing controller nor an unknown name is logged. The name is compared
// again because a hash match alone is not proof.
bool Animator::hasParameter(std::string_view name) const {
    if (!ensureBound()) return false;
    int idx = m_run->bound->parameterIndex(name);
    return idx >= 0 && m_run->bound->parameters[std::size_t(idx)].name == name;
}

Animator::ParamRef Animator::param(std::string_view name) { return makeParamRef(stringToHash(name), name); }

Animator::ParamRef Animator::param(int id) { return makeParamRef(id, {}); }

namespace {
// The run of no animator: what an empty or collided handle holds.
const std::shared_ptr<Animator::Run>& noRun() {
    // One block serves all empty handles. Its gen of 0 combined with a kind gives 1, 2 or 3, which
    // never equals the tag 0 of an unresolved handle, so the fast path is always refused and the
    // null owner is not read.
    static const std::shared_ptr<Animator::Run> run = [] {
        auto r = std::make_shared<Animator::Run>();
        r->gen = 0;
        return r;
    }();
    return run;
}
}  // namespace

Animator::ParamRef::ParamRef() : m_run(noRun()) {}

Animator::ParamRef Animator::makeParamRef(int id, std::string_view name) {
    // Starts on the run of no animator. The early return below leaves it there, so a collided
    // handle stays dead even if the controller changes later.
    ParamRef p;
    p.m_id = id;
    if (!name.empty() && ensureBound()) {
        // Another parameter of the same id is not this one: the handle never resolves.
        int idx = m_run->bound->parameterIndex(id);
        if (idx >= 0 && m_run->bound->parameters[std::size_t(idx)].name != name) {
            paramIndex(id, name, m_run->bound->parameters[std::size_t(idx)].type, "param");  // warns
            return p;
        }
    }
    // Set before resolving and kept when that fails: a handle made too early, with no controller
    // yet, begins to work once a controller with this id is assigned.
    p.m_run = m_run;
    if (!p.resolve()) {
        std::string shown = name.empty() ? "id " + std::to_string(id) : "\"" + std::string(name) + "\"";
        if (!ensureBound())
            warnOnce("noController", "Animator on \"" + object().name() + "\" has no controller (param " + shown + ")");
        else
            warnOnce("param:" + shown, "Animator on \"" + object().name() + "\": controller \"" + m_run->bound->name +
                                           "\" has no parameter " + shown + " (param)");
    }
    return p;
}

bool Animator::ParamRef::resolve() const {
    // Cleared first so that each early return leaves the handle unresolved.
    m_tag = 0;
    Run& r = *m_run;
    // Must run before gen and params are read below, because ensureBound may rebind and change
    // both.
    if (!r.owner || !r.owner->ensureBound()) return false;
    const int idx = r.bound->parameterIndex(m_id);
    if (idx < 0) return false;
    m_slot = &r.params[std::size_t(idx)];
    // With gen 8 and an Int parameter the tag is 8 | 2 = 10. An Int call computes 10 and matches,
    // a Float call computes 9 and does not; after a rebind gen is 12, an Int call computes 14, and
    // the old tag fails.
    m_tag = r.gen | kindOf(r.bound->parameters[std::size_t(idx)].type);
    return true;
}

std::uint32_t Animator::ParamRef::kindOf(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float: return kFloat;
        case AnimatorParameterType::Int: return kInt;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger: return kBoolish;
    }
    return 0;
}

void Animator::ParamRef::slowSet(AnimatorParameterType want, AnimatorParamValue v, const char* what) {
    // The fast path fails for a stale binding or a wrong kind. Resolving repairs the first, so a
    // second failure means the parameter is gone or of another kind.
    if (resolve() && fast(kindOf(want))) {
        *m_slot = v;
        return;
    }
    warn(want, what);
}

AnimatorParamValue Animator::ParamRef::slowGet(AnimatorParameterType want, const char* what) const {
    if (resolve() && fast(kindOf(want))) return *m_slot;
    warn(want, what);
    return AnimatorParamValue{};
}

void Animator::ParamRef::warn(AnimatorParameterType want, const char* what) const {
    // The checked lookup says what is wrong, once per name, as the calls by id do.
    const Run& r = *m_run;
    if (!r.owner) return;  // no animator (any more): nothing to say it to
    std::string_view name;
    // A non-zero tag means resolve just succeeded, so m_slot lies inside r.params and its offset
    // is the parameter's index. Otherwise the name stays empty and the warning shows the id.
    if (m_tag) name = r.bound->parameters[std::size_t(m_slot - r.params.data())].name;  // there, of another kind
    r.owner->paramIndex(m_id, name, want, what);
}

// Checks with the kind stored in the tag itself, so any kind of parameter counts as valid. An
// unresolved or stale handle tries to resolve, which may bind the animator.
bool Animator::ParamRef::valid() const { return ((m_tag & kKindBits) && fast(m_tag & kKindBits)) || resolve(); }

void Animator::setBool(int id, bool v, std::string_view name) {
    int i = paramIndex(id, name, AnimatorParameterType::Bool, "setBool");
    if (i < 0) return;
    // Bools and triggers live in the integer member as 0 or 1, which lets calls of either kind
    // work on the same slot.
    change(m_run->params[std::size_t(i)].i, std::int32_t(v));
}

bool Animator::getBool(int id, std::string_view name) const {
    int i = paramIndex(id, name, AnimatorParameterType::Bool, "getBool");
    return i >= 0 && m_run->params[std::size_t(i)].i != 0;
}

void Animator::setFloat(int id, float v, std::string_view name) {
    int i = paramIndex(id, name, AnimatorParameterType::Float, "setFloat");
    if (i < 0) return;
    change(m_run->params[std::size_t(i)].f, v);
}

float Animator::getFloat(int id, std::string_view name) const {
    int i = paramIndex(id, name, AnimatorParameterType::Float, "getFloat");
    return i < 0 ? 0.0f : m_run->params[std::size_t(i)].f;
}

void Animator::setInteger(int id, int v, std::string_view name) {
    int i = paramIndex(id, name, AnimatorParameterType::Int, "setInteger");
    if (i < 0) return;
    change(m_run->params[std::size_t(i)].i, std::int32_t(v));
}

int Animator::getInteger(int id, std::string_view name) const {
    int i = paramIndex(id, name, AnimatorParameterType::Int, "getInteger");
    return i < 0 ? 0 : m_run->params[std::size_t(i)].i;
}

void Animator::setTriggerValue(int id, bool on, std::string_view name) {
    // One function serves both trigger calls, so the text is chosen here to let a warning name the
    // method that was called.
    int i = paramIndex(id, name, AnimatorParameterType::Trigger, on ? "setTrigger" : "resetTrigger");
    if (i < 0) return;
    change(m_run->params[std::size_t(i)].i, std::int32_t(on));
}

// ---- states ---------------------------------------------------------------------------------

int Animator::resolveState(std::string_view state, int layer, const char* what) const {
    if (!ensureBound()) {
        warnOnce("noController", "Animator on \"" + object().name() + "\" has no controller (" + what + " \"" +
                                     std::string(state) + "\")");
        return -1;
    }
    const AnimatorController& c = *m_run->bound;
    if (layer >= int(c.layers.size()) || layer < -1) {
        warnOnce("layer:" + std::to_string(layer), "Animator on \"" + object().name() + "\": controller \"" + c.name +
                                                       "\" has no layer " + std::to_string(layer));
        return -1;
    }
    int s = c.findState(state, layer);
    if (s < 0)
        warnOnce("state:" + std::string(state) + "@" + std::to_string(layer),
                 "Animator on \"" + object().name() + "\": controller \"" + c.name + "\" has no state \"" +
                     std::string(state) + "\"" + (layer >= 0 ? " on layer " + std::to_string(layer) : "") + " (" +
                     what + ")");
    return s;
}

namespace {
void placeAt(const AnimatorController::State& s, float normalizedTime, float& time, int& loops) {
    if (s.loop) {
        float whole = std::floor(normalizedTime);
        loops = int(whole);
        time = (normalizedTime - whole) * s.length;
    } else {
        loops = 0;
        time = std::max(0.0f, normalizedTime) * s.length;
    }
}
}  // namespace

void Animator::play(std::string_view state, int layer, float normalizedTime) {
    int s = resolveState(state, layer, "play");
    if (s < 0) return;
    const auto& st = m_run->bound->states[std::size_t(s)];
    // Uses the layer the found state belongs to, because the argument may be -1.
    LayerRun& L = m_run->layers[std::size_t(st.layer)];
    L.state = s;
    placeAt(st, normalizedTime, L.time, L.loops);
    L.fresh = true;
    // Drops a running blend; otherwise its target would still take over from the state just set.
    L.next = -1;
}

void Animator::crossFade(std::string_view state, float duration, int layer, float normalizedTime) {
    // With nothing to blend over, the switch is immediate, so a blend started below has a positive
    // duration.
    if (duration <= 0) {
        play(state, layer, normalizedTime);
        return;
    }
    int s = resolveState(state, layer, "crossFade");
    if (s < 0) return;
    const auto& st = m_run->bound->states[std::size_t(s)];
    LayerRun& L = m_run->layers[std::size_t(st.layer)];
    // With A fading into B, a crossFade to C continues from B at B's own time and A is dropped at
    // once, however little of B was showing. These copies must precede the writes to the next
    // fields below.
    if (L.next >= 0) {
        // A running blend is cut short: what was fading in becomes the state that fades out.
        L.state = L.next;
        L.time = L.nextTime;
        L.loops = L.nextLoops;
        L.fresh = L.nextFresh;
    }
    L.next = s;
    placeAt(st, normalizedTime, L.nextTime, L.nextLoops);
    L.nextFresh = true;
    L.elapsed = 0;
    L.duration = duration;
}

namespace {
// The reverse of placeAt: 2 loops and 0.5 s with an invLength of 0.5 give 2.25. A state of -1
// yields the default info with its empty name, which is how getNextState reports that no blend is
// running.
AnimatorStateInfo infoOf(const AnimatorController& c, int state, float time, int loops) {
    AnimatorStateInfo i;
    if (state < 0) return i;
    const auto& s = c.states[std::size_t(state)];
    i.name = s.name;
    i.nameHash = s.hash;
    i.normalizedTime = float(loops) + time * s.invLength;
    i.length = s.length;
    i.speed = s.speed;
    i.loop = s.loop;
    return i;
}
}  // namespace

AnimatorStateInfo Animator::getCurrentState(int layer) const {
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) return {};
    const LayerRun& L = m_run->layers[std::size_t(layer)];
    return infoOf(*m_run->bound, L.state, L.time, L.loops);
}

AnimatorStateInfo Animator::getNextState(int layer) const {
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) return {};
    const LayerRun& L = m_run->layers[std::size_t(layer)];
    return infoOf(*m_run->bound, L.next, L.nextTime, L.nextLoops);
}

bool Animator::isInTransition(int layer) const {
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) return false;
    return m_run->layers[std::size_t(layer)].next >= 0;
}

AnimatorLayerInfo Animator::layerInfo(int layer) const {
    AnimatorLayerInfo out;
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) return out;
    const LayerRun& L = m_run->layers[std::size_t(layer)];
    auto cur = infoOf(*m_run->bound, L.state, L.time, L.loops);
    out.state = cur.name;
    out.normalizedTime = cur.normalizedTime;
    out.weight = L.weight;
    if (L.next >= 0) {
        auto nx = infoOf(*m_run->bound, L.next, L.nextTime, L.nextLoops);
        out.nextState = nx.name;
        out.nextNormalizedTime = nx.normalizedTime;
        // At 0.1 s of a 0.4 s blend this is 0.25. The clamp covers an elapsed time beyond the
        // duration, and a duration of 0 counts as complete without dividing by it.
        out.blend = L.duration > 0 ? std::clamp(L.elapsed / L.duration, 0.0f, 1.0f) : 1.0f;
    }
    return out;
}

int Animator::shownState(int layer, const AnimatorController** bound) const {
    // Cleared before the checks so that a caller never keeps an old controller next to a result of
    // -1.
    if (bound) *bound = nullptr;
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) return -1;
    if (bound) *bound = m_run->bound;
    const LayerRun& L = m_run->layers[std::size_t(layer)];
    // A caller gets one state even during a blend, so the answer flips at the midpoint: for 0.4 s,
    // from 0.2 s on it is the incoming state.
    if (L.next >= 0 && (L.duration <= 0 || L.elapsed >= 0.5f * L.duration)) return L.next;
    return L.state;
}

int Animator::layerCount() const { return ensureBound() ? int(m_run->layers.size()) : 0; }

std::string Animator::layerName(int layer) const {
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) return {};
    return m_run->bound->layers[std::size_t(layer)].name;
}

// Exact comparison in layer order, so the first of several equal names wins; an unknown name gives
// -1 without a warning.
int Animator::getLayerIndex(std::string_view name) const {
    if (!ensureBound()) return -1;
    for (std::size_t l = 0; l < m_run->bound->layers.size(); ++l)
        if (m_run->bound->layers[l].name == name) return int(l);
    return -1;
}

// Holds until the next binding, which takes the weights from the controller again. Values outside
// 0 to 1 are clamped, so 1.5 is stored as 1.
void Animator::setLayerWeight(int layer, float weight) {
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) {
        warnOnce("weight:" + std::to_string(layer),
                 "Animator on \"" + object().name() + "\": no layer " + std::to_string(layer) + " (setLayerWeight)");
        return;
    }
    // The base layer always shows fully.
    if (layer > 0) m_run->layers[std::size_t(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::getLayerWeight(int layer) const {
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) return 0.0f;
    return m_run->layers[std::size_t(layer)].weight;
}

// Asks without warning, unlike play and crossFade, so code can probe for optional states first.
bool Animator::hasState(std::string_view state, int layer) const {
    if (!ensureBound() || layer >= int(m_run->layers.size())) return false;
    return m_run->bound->findState(state, layer) >= 0;
}

// The order is fixed: the current state's clip comes first and, during a blend, the incoming one
// second. Both may be the same clip, as duplicates are not removed.
std::vector<std::string> Animator::currentClips(int layer) const {
    std::vector<std::string> out;
    if (!ensureBound() || layer < 0 || layer >= int(m_run->layers.size())) return out;
    const LayerRun& L = m_run->layers[std::size_t(layer)];
    out.push_back(m_run->bound->states[std::size_t(L.state)].clip);
    if (L.next >= 0) out.push_back(m_run->bound->states[std::size_t(L.next)].clip);
    return out;
}

}  // namespace pw
