// Routines: timed behaviour written as C++20 coroutines owned by a component.
//
//   Routine AttackCombo() { ...; co_await wait(atkDelay1); ... }
//   startRoutine(AttackCombo());
//
// A routine runs at once up to its first wait. Awaitables: wait(seconds) in scaled game time
// (frozen at time scale 0), waitRealtime(seconds), nextFrame(), until(predicate), and another
// Routine (runs it to its end first). Routines end when their owner is destroyed or its object is
// deactivated, and never resume into a freed component.
#pragma once
#include <coroutine>
#include <cstdint>
#include <cstddef>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace pw {

class Component;

struct RoutineId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(const RoutineId&, const RoutineId&) = default;
};

namespace routine_detail {
void* allocateFrame(std::size_t size);
void freeFrame(void* p, std::size_t size) noexcept;

enum class WaitKind : std::uint8_t { None, GameTime, RealTime, NextFrame, Until, Done };
// How the routine that just ran stopped: set by the awaitables (and by the end of a root
// routine), read by the scheduler as soon as the resume returns. Each scheduler owns one; every
// frame of a routine points at the record of the scheduler that runs it.
struct Suspension {
    std::coroutine_handle<> coro;
    double seconds = 0;
    std::function<bool()>* pred = nullptr;
    WaitKind kind = WaitKind::None;
};
}  // namespace routine_detail

class [[nodiscard]] Routine {
public:
    struct promise_type {
        Component* owner = nullptr;
        RoutineId id;                          // the root routine this frame runs under
        routine_detail::Suspension* suspension = nullptr;  // its scheduler's record
        std::coroutine_handle<> continuation;  // the routine awaiting this one, if any

        promise_type() = default;
        // Member coroutines: the first parameter is the object, which is the owner.
        template <class C, class... A>
            requires std::is_base_of_v<Component, std::remove_cvref_t<C>>
        explicit promise_type(C& self, A&&...) : owner(&self) {}

        static void* operator new(std::size_t size) { return routine_detail::allocateFrame(size); }
        static void operator delete(void* p, std::size_t size) noexcept { routine_detail::freeFrame(p, size); }

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto c = h.promise().continuation) return c;
                h.promise().suspension->kind = routine_detail::WaitKind::Done;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        [[noreturn]] void unhandled_exception() { std::terminate(); }  // game code never throws
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }
    Handle release() { return std::exchange(m_handle, {}); }
    explicit operator bool() const { return bool(m_handle); }

    // co_await on a routine runs it as a child of the awaiting routine.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) {
            child.promise().continuation = parent;
            child.promise().id = parent.promise().id;
            child.promise().suspension = parent.promise().suspension;
            if (!child.promise().owner) child.promise().owner = parent.promise().owner;
            return child;
        }
        void await_resume() {}
    };
    ChildAwaiter operator co_await() & { return {m_handle}; }
    ChildAwaiter operator co_await() && { return {m_handle}; }

private:
    Handle m_handle;
};

struct WaitAwaiter {
    routine_detail::WaitKind kind;
    double seconds = 0;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const {
        routine_detail::Suspension& s = *h.promise().suspension;
        s.coro = h;
        s.seconds = seconds;
        s.kind = kind;
    }
    void await_resume() const {}
};

struct UntilAwaiter {
    std::function<bool()> pred;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) {
        routine_detail::Suspension& s = *h.promise().suspension;
        s.coro = h;
        s.pred = &pred;
        s.kind = routine_detail::WaitKind::Until;
    }
    void await_resume() const {}
};

// Resumes after `seconds` of scaled game time (on the first frame at or past that time).
inline WaitAwaiter wait(double seconds) { return {routine_detail::WaitKind::GameTime, seconds}; }
// Resumes after `seconds` of real time, whatever the time scale.
inline WaitAwaiter waitRealtime(double seconds) { return {routine_detail::WaitKind::RealTime, seconds}; }
// Resumes in the next frame's routine phase.
inline WaitAwaiter nextFrame() { return {routine_detail::WaitKind::NextFrame, 0}; }
// Resumes in the first routine phase where `pred` returns true (checked once a frame).
inline UntilAwaiter until(std::function<bool()> pred) { return {std::move(pred)}; }

}  // namespace pw
