#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the scene.
//
//   Routine Blink() {
//       for (int i = 0; i < 3; ++i) { Toggle(); co_await Seconds(0.07); }
//       co_await NextPhysicsStep();
//       co_await Until([this] { return _landed; });
//       co_await OtherRoutine();   // runs a nested routine to its end
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait. Frame waits (NextFrame, Seconds, RealSeconds,
// Until) resume in the routine phase after Update of a later frame; NextPhysicsStep resumes
// after the next physics step and its contact hooks. The coroutine frame is allocated when
// the routine is created, never while it waits, and comes from recycled blocks
// (RoutineFrames), so starting a routine mid-play does not touch the heap.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quibo {

struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (_h) _h.destroy();
    }

    Handle GetHandle() const { return _h; }
    bool Done() const { return !_h || _h.done(); }

    // Awaiting a routine runs it as a child of the awaiting one, sharing its scheduling.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle _h;
};

/// Identifies a started routine for StopRoutine; 0 is "none".
struct RoutineHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits `seconds` of game time (at least one frame).
struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits `seconds` of real (unscaled, wall or headless-frame) time, at least one frame.
struct RealSeconds {
    double seconds;
    explicit RealSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

namespace detail {
void ArmUntil(Routine::Handle h, bool (*predicate)(void*), void* context) noexcept;
}

/// Waits until `predicate()` is true, checked once per frame; does not wait if already true.
template <class F>
struct Until {
    F predicate;
    explicit Until(F f) : predicate(std::move(f)) {}
    bool await_ready() { return predicate(); }
    void await_suspend(Routine::Handle h) noexcept { detail::ArmUntil(h, &Call, this); }
    void await_resume() const noexcept {}
    static bool Call(void* self) { return static_cast<Until*>(self)->predicate(); }
};

}  // namespace quibo
