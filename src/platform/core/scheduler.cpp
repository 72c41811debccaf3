#include "platform/core/scheduler.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

#include <memory>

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
    h.promise().suspension = &m_suspension;
    if (!h.promise().owner) h.promise().owner = &owner;
    ++m_running;
    // Known to its owner before it runs, so a routine that stops its owner's routines stops too.
    std::erase_if(owner.m_routines, [this](RoutineId i) { return !alive(i); });
    owner.m_routines.push_back(id);
    // A routine runs at once up to its first wait.
    resumeAndFile(id, h, nullptr, 0);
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

bool Scheduler::resumeAndFile(RoutineId id, std::coroutine_handle<> coro, std::vector<Wait>* reuse,
                              std::size_t reuseIndex) {
    m_slots[id.index].resuming = true;
    m_suspension.kind = routine_detail::WaitKind::None;
    coro.resume();
    // Field by field, as the awaitable wrote them: a wider copy of the record would stall on
    // store forwarding.
    const routine_detail::WaitKind kind = m_suspension.kind;
    Slot& slot = m_slots[id.index];  // the slot vector may have grown meanwhile
    slot.resuming = false;
    if (slot.stopRequested || kind == routine_detail::WaitKind::Done || kind == routine_detail::WaitKind::None) {
        release(id.index);
        return false;
    }
    return file(id, kind, m_suspension.coro, m_suspension.seconds, reuse, reuseIndex);
}

bool Scheduler::file(RoutineId id, routine_detail::WaitKind kind, std::coroutine_handle<> coro, double seconds,
                     std::vector<Wait>* reuse, std::size_t reuseIndex) {
    using K = routine_detail::WaitKind;
    std::vector<Wait>* list = nullptr;
    double due = 0;
    switch (kind) {
        case K::GameTime: list = &m_gameWaits; due = m_time + seconds; break;
        case K::RealTime: list = &m_realWaits; due = m_realTime + seconds; break;
        case K::NextFrame: list = &m_frameWaits; break;
        case K::Until: m_untilWaits.push_back({{coro, id, 0, m_frame}, std::move(*m_suspension.pred)}); return false;
        default: return false;
    }
    // Fields written one by one: reading back a just-built temporary with wider loads stalls
    // store forwarding.
    Wait* e;
    bool reused = list == reuse;
    if (reused) e = &(*list)[reuseIndex];
    else e = &list->emplace_back();
    e->coro = coro;
    e->id = id;
    e->due = due;
    e->scheduledIn = m_frame;
    return reused;
}

template <class Due>
void Scheduler::walk(std::vector<Wait>& list, Due isDue) {
    const std::size_t n0 = list.size();
    if (n0 == 0) return;
    std::size_t keep = 0;  // entries [0, keep) stay; the walk compacts in place
    for (std::size_t i = 0; i < n0; ++i) {
        // Frames of routines live all over memory: fetch a few ahead while this one runs.
        if (i + 4 < n0) {
            __builtin_prefetch(list[i + 4].coro.address());
            __builtin_prefetch(&m_slots[list[i + 4].id.index]);
        }
        const Wait w = list[i];
        if (!alive(w.id)) continue;  // stopped or finished: drop the wait
        if (w.scheduledIn < m_frame && isDue(w)) {
            if (resumeAndFile(w.id, w.coro, &list, keep)) ++keep;
        } else {
            if (keep != i) list[keep] = w;
            ++keep;
        }
    }
    // Waits added during the walk sit after the old entries: close the gap.
    if (keep < n0) {
        std::move(list.begin() + std::ptrdiff_t(n0), list.end(), list.begin() + std::ptrdiff_t(keep));
        list.resize(keep + (list.size() - n0));
    }
}

void Scheduler::resumeDue() {
    const double time = m_time, realTime = m_realTime;
    // Each list is walked over the waits it held when the phase began. A wait scheduled during
    // this frame (a routine started in update, or one that waits again) resumes on a later frame
    // at the earliest.
    walk(m_frameWaits, [](const Wait&) { return true; });
    walk(m_gameWaits, [&](const Wait& w) { return time + kDueTolerance >= w.due; });
    walk(m_realWaits, [&](const Wait& w) { return realTime + kDueTolerance >= w.due; });
    if (!m_untilWaits.empty()) {
        m_untilProcessing.clear();
        m_untilProcessing.swap(m_untilWaits);
        for (auto& u : m_untilProcessing) {
            if (!alive(u.wait.id)) continue;
            if (u.wait.scheduledIn < m_frame && u.pred()) resumeAndFile(u.wait.id, u.wait.coro, nullptr, 0);
            else m_untilWaits.push_back(std::move(u));
        }
        m_untilProcessing.clear();
    }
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

namespace {
// Free lists of coroutine frames by 64-byte size class; larger frames use the heap.
constexpr std::size_t kClass = 64, kClasses = 32;
struct FramePool {
    std::vector<void*> free[kClasses];
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    ~FramePool() = default;
};
FramePool& framePool() {
    static FramePool pool;
    return pool;
}
}  // namespace

void* allocateFrame(std::size_t size) {
    std::size_t c = (size + kClass - 1) / kClass;
#ifdef PAWPRINT_SANITIZE
    c = kClasses;  // the sanitizer build checks every frame on its own
#endif
    if (c >= kClasses) return ::operator new(size);
    auto& list = framePool().free[c];
    if (list.empty()) {
        // Carve a block of frames of this class, contiguous in memory.
        const std::size_t n = 64, bytes = c * kClass;
        auto block = std::make_unique<std::byte[]>(n * bytes);
        for (std::size_t i = n; i-- > 0;) list.push_back(block.get() + i * bytes);
        framePool().blocks.push_back(std::move(block));
    }
    void* p = list.back();
    list.pop_back();
    return p;
}

void freeFrame(void* p, std::size_t size) noexcept {
    std::size_t c = (size + kClass - 1) / kClass;
#ifdef PAWPRINT_SANITIZE
    c = kClasses;
#endif
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    framePool().free[c].push_back(p);
}
}  // namespace routine_detail

}  // namespace pw
