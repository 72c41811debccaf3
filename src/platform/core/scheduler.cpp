#include "platform/core/scheduler.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace pw {

namespace {
// Waits fall due at the first frame whose clock reaches them; a small tolerance keeps sums of
// frame times (1/60 s each) from missing an exact due time by rounding.
constexpr double kDueTolerance = 1e-7;
}  // namespace

Scheduler::~Scheduler() {
    for (std::uint32_t i = 1; i < m_slots.size(); ++i)
        if (m_slots[i].active && m_slots[i].root) m_slots[i].root.destroy();
}

RoutineId Scheduler::start(Component& owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = std::uint32_t(m_slots.size());
        m_slots.push_back({});
    }
    Slot& s = m_slots[index];
    s.root = h;
    s.owner = &owner;
    s.active = true;
    s.stopRequested = false;
    RoutineId id{index, s.generation};
    h.promise().id = id;
    if (!h.promise().owner) h.promise().owner = &owner;
    ++m_running;
    // Known to its owner before it runs, so a routine that stops its owner's routines stops too.
    std::erase_if(owner.m_routines, [this](RoutineId i) { return !alive(i); });
    owner.m_routines.push_back(id);
    // A routine runs at once up to its first wait.
    m_slots[index].resuming = true;
    h.resume();
    m_slots[index].resuming = false;
    finishIfDone(id);
    return id;
}

void Scheduler::release(std::uint32_t index) {
    Slot& s = m_slots[index];
    if (s.root) s.root.destroy();
    s.root = {};
    s.owner = nullptr;
    s.active = false;
    s.stopRequested = false;
    if (++s.generation == 0) s.generation = 1;
    m_free.push_back(index);
    --m_running;
}

void Scheduler::finishIfDone(RoutineId id) {
    if (id.index >= m_slots.size()) return;
    Slot& s = m_slots[id.index];
    if (!s.active || s.generation != id.generation || s.resuming) return;
    if (s.stopRequested || s.root.done()) release(id.index);
}

void Scheduler::stop(RoutineId id) {
    if (id.index == 0 || id.index >= m_slots.size()) return;
    Slot& s = m_slots[id.index];
    if (!s.active || s.generation != id.generation) return;
    // A routine that stops itself runs on to its next wait and ends there.
    if (s.resuming) {
        s.stopRequested = true;
        return;
    }
    release(id.index);
}

bool Scheduler::running(RoutineId id) const { return alive(id); }

void Scheduler::schedule(Routine::Handle h, routine_detail::WaitKind kind, double seconds,
                         std::function<bool()> pred) {
    RoutineId id = h.promise().id;
    using K = routine_detail::WaitKind;
    switch (kind) {
        case K::GameTime: m_gameWaits.push_back({h, id, m_time + seconds, {}, m_frame}); break;
        case K::RealTime: m_realWaits.push_back({h, id, m_realTime + seconds, {}, m_frame}); break;
        case K::NextFrame: m_frameWaits.push_back({h, id, 0, {}, m_frame}); break;
        case K::Until: m_untilWaits.push_back({h, id, 0, std::move(pred), m_frame}); break;
    }
}

void Scheduler::resume(const Wait& w) {
    Slot& s = m_slots[w.id.index];
    s.resuming = true;
    w.coro.resume();
    m_slots[w.id.index].resuming = false;  // the slot vector may have grown meanwhile
    finishIfDone(w.id);
}

void Scheduler::resumeDue() {
    const double time = m_time, realTime = m_realTime;
    // Each list is walked over the waits it held when the phase began. A wait scheduled during
    // this frame (a routine started in update, or one that waits again) resumes on a later frame
    // at the earliest.
    auto walk = [&](std::vector<Wait>& list, auto isDue) {
        if (list.empty()) return;
        m_processing.clear();
        m_processing.swap(list);
        for (std::size_t i = 0; i < m_processing.size(); ++i) {
            Wait& w = m_processing[i];
            if (!alive(w.id)) continue;  // stopped or finished: drop the wait
            if (w.scheduledIn < m_frame && isDue(w)) {
                Wait copy = std::move(w);
                resume(copy);
            } else {
                list.push_back(std::move(w));
            }
        }
        m_processing.clear();
    };
    walk(m_frameWaits, [](const Wait&) { return true; });
    walk(m_gameWaits, [&](const Wait& w) { return time + kDueTolerance >= w.due; });
    walk(m_realWaits, [&](const Wait& w) { return realTime + kDueTolerance >= w.due; });
    walk(m_untilWaits, [](const Wait& w) { return w.pred(); });
}

void Scheduler::invoke(Component& c, std::string op, double due, double interval) {
    m_invokes.push_back({Ref<Component>(&c), std::move(op), due, interval});
}

void Scheduler::cancelInvoke(const Component& c, std::string_view op) {
    for (auto& i : m_invokes)
        if (i.target.get() == &c && (op.empty() || i.op == op)) i.cancelled = true;
}

bool Scheduler::isInvoking(const Component& c, std::string_view op) const {
    for (const auto& i : m_invokes)
        if (!i.cancelled && i.target.get() == &c && (op.empty() || i.op == op)) return true;
    return false;
}

void Scheduler::runInvokes(double time) {
    if (m_invokes.empty()) return;
    std::size_t n = m_invokes.size();  // calls added by a call wait for a later frame
    for (std::size_t i = 0; i < n; ++i) {
        if (m_invokes[i].cancelled || time + kDueTolerance < m_invokes[i].due) continue;
        Component* c = m_invokes[i].target.get();
        std::string op = m_invokes[i].op;
        if (m_invokes[i].interval >= 0) m_invokes[i].due += std::max(m_invokes[i].interval, 1e-4);
        else m_invokes[i].cancelled = true;
        if (!c) continue;
        if (c->object().activeInHierarchy() || m_invokes[i].interval < 0) {
            if (!c->call(op)) log::warn("engine", "{}: invoke of unknown operation \"{}\"", c->className(), op);
        }
    }
    std::erase_if(m_invokes, [](const Invoke& i) { return i.cancelled || !i.target; });
}

namespace routine_detail {
void schedule(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> pred) {
    Engine::current().scheduler().schedule(h, kind, seconds, std::move(pred));
}
}  // namespace routine_detail

}  // namespace pw
