// The routine scheduler: owns every running routine, resumes waits that fall due, and the
// delayed calls of operations by name. Part of the engine; components use it through
// Component::startRoutine / invoke.
#pragma once
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace pw {

class Scheduler {
public:
    Scheduler() { m_slots.push_back({}); }
    ~Scheduler();

    RoutineId start(Component& owner, Routine r);
    void stop(RoutineId id);
    bool running(RoutineId id) const;
    // Resumes the waits due at game time `time` / real time `realTime`.
    void resumeDue();

    void schedule(Routine::Handle h, routine_detail::WaitKind kind, double seconds) {
        RoutineId id = h.promise().id;
        switch (kind) {
            case routine_detail::WaitKind::GameTime: add(m_gameWaits, h, id, m_time + seconds); break;
            case routine_detail::WaitKind::RealTime: add(m_realWaits, h, id, m_realTime + seconds); break;
            case routine_detail::WaitKind::NextFrame: add(m_frameWaits, h, id, 0); break;
        }
    }
    void scheduleUntil(Routine::Handle h, std::function<bool()> pred) {
        m_untilWaits.push_back({{h, h.promise().id, 0, m_frame}, std::move(pred)});
    }
    // The scheduler of the current engine (set by Engine).
    static inline Scheduler* s_current = nullptr;

    // Delayed calls of an operation by name on a component.
    void invoke(Component& c, std::string op, double due, double interval);
    void cancelInvoke(const Component& c, std::string_view op);
    bool isInvoking(const Component& c, std::string_view op) const;
    void runInvokes(double time);

    std::size_t runningCount() const { return m_running; }
    // Called at the start of every frame: the clock that new waits are measured from.
    void clock(double time, double realTime, long frame) {
        m_time = time;
        m_realTime = realTime;
        m_frame = frame;
    }

private:
    struct Slot {
        Routine::Handle root;
        Component* owner = nullptr;
        std::uint32_t generation = 1;
        bool active = false;
        bool resuming = false;     // the routine is executing right now
        bool stopRequested = false;
    };
    // Kept small and trivially movable: the frame loop walks these every frame.
    struct Wait {
        Routine::Handle coro;
        RoutineId id;
        double due;
        long scheduledIn;  // the frame it was scheduled in; resumes on a later frame at the earliest
    };
    struct UntilWait {
        Wait wait;
        std::function<bool()> pred;
    };
    struct Invoke {
        Ref<Component> target;
        std::string op;
        double due;
        double interval;  // < 0: once
        bool cancelled = false;
    };
    void resume(const Wait& w);
    // A routine that waits again on the list it was resumed from takes its old entry's place, so
    // a routine looping on the same wait costs no copying of the list.
    // Fields are written one by one (no Wait temporary): reading back a just-built temporary
    // with wider loads stalls store forwarding, which doubled the cost of a resume.
    void add(std::vector<Wait>& list, Routine::Handle h, RoutineId id, double due) {
        Wait* e;
        if (&list == m_reuseList && !m_reused) {
            e = &list[m_reuseIndex];
            m_reused = true;
        } else {
            e = &list.emplace_back();
        }
        e->coro = h;
        e->id = id;
        e->due = due;
        e->scheduledIn = m_frame;
    }
    template <class Due>
    void walk(std::vector<Wait>& list, Due isDue);
    void finishIfDone(RoutineId id);
    void release(std::uint32_t index);
    bool alive(RoutineId id) const {
        return id.index < m_slots.size() && m_slots[id.index].active && m_slots[id.index].generation == id.generation &&
               !m_slots[id.index].stopRequested;
    }

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::vector<Wait> m_gameWaits, m_realWaits, m_frameWaits;
    std::vector<Wait>* m_reuseList = nullptr;
    std::size_t m_reuseIndex = 0;
    bool m_reused = false;
    std::vector<UntilWait> m_untilWaits, m_untilProcessing;
    std::vector<Invoke> m_invokes;
    std::size_t m_running = 0;
    double m_time = 0, m_realTime = 0;
    long m_frame = 0;
};

}  // namespace pw
