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
        std::coroutine_handle<> coro;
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
    // Resumes `coro` of routine `id` and files the wait it stops at. A routine that waits again
    // on `reuse` (the list it came from) takes the entry at `reuseIndex`, so a routine looping on
    // the same wait costs no copying; returns whether it did.
    bool resumeAndFile(RoutineId id, std::coroutine_handle<> coro, std::vector<Wait>* reuse, std::size_t reuseIndex);
    bool file(RoutineId id, routine_detail::WaitKind kind, std::coroutine_handle<> coro, double seconds,
              std::vector<Wait>* reuse, std::size_t reuseIndex);
    template <class Due>
    void walk(std::vector<Wait>& list, Due isDue);
    void release(std::uint32_t index);
    bool alive(RoutineId id) const {
        return id.index < m_slots.size() && m_slots[id.index].active && m_slots[id.index].generation == id.generation &&
               !m_slots[id.index].stopRequested;
    }

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    routine_detail::Suspension m_suspension;  // written by the routine this scheduler resumes
    std::vector<Wait> m_gameWaits, m_realWaits, m_frameWaits;

    std::vector<UntilWait> m_untilWaits, m_untilProcessing;
    std::vector<Invoke> m_invokes;
    std::size_t m_running = 0;
    double m_time = 0, m_realTime = 0;
    long m_frame = 0;
};

}  // namespace pw
