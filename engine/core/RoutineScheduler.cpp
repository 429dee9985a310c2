/*
 * Runs a scene's coroutines piece by piece, resuming a suspended one when its wait comes due. A
 * routine that waits records this in its RoutineState through Arm; the two Resume walks compare
 * that record with GameTime and hand due states to Run. Routines awaited inside another share the
 * outermost one's state, whose current handle names the innermost frame to resume. Finish destroys
 * the frames but leaves the state listed, and Compact clears it for reuse once _iterating is back
 * to 0.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameTime.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineFrames.h"

namespace quibo {

// Frame times arrive as floats; without a little slack 0.1 s at 0.02 s per frame would take six frames.
constexpr double kTimeTolerance = 1e-6;

// ---- coroutine plumbing ----

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // A child that ends hands control straight to the routine awaiting it. After an exception the
    // parent stays suspended instead: the no-op handle returns to Run, which sees failed and
    // destroys the whole chain.
    if (p.continuation && p.state && !p.state->failed) {
        p.state->current = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

void* Routine::promise_type::operator new(std::size_t size) { return RoutineFrames::Allocate(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept { RoutineFrames::Free(frame, size); }

void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("Routine stopped by an exception: " + what);
    if (state) state->failed = true;
}

// The child takes on the parent's state, so a wait armed at any depth lands in the one record the
// scheduler looks at. Returning the child's handle starts it at once.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    RoutineState* state = parent.promise().state;
    _h.promise().state = state;
    _h.promise().continuation = parent;
    if (state) state->current = _h;
    return _h;
}

// Needs a state on the promise, which Start or an awaiting parent puts there. The stamps keep a
// wait from ending in the walk that armed it: a frame wait armed in frame 7 is first looked at in
// frame 8, even for zero seconds.
static void Arm(Routine::Handle h, RoutineWait wait) {
    RoutineState* s = h.promise().state;
    s->wait = wait;
    s->current = h;
    s->armedFrame = s->time->frameCount;
    s->armedStep = s->time->physicsStepCount;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept { Arm(h, RoutineWait::Frame); }

void Seconds::await_suspend(Routine::Handle h) const noexcept {
    Arm(h, RoutineWait::Seconds);
    RoutineState* s = h.promise().state;
    s->wakeTime = s->time->time + seconds;
}

void RealSeconds::await_suspend(Routine::Handle h) const noexcept {
    Arm(h, RoutineWait::RealSeconds);
    RoutineState* s = h.promise().state;
    s->wakeTime = s->time->realtimeSinceStartup + seconds;
}

void NextPhysicsStep::await_suspend(Routine::Handle h) const noexcept { Arm(h, RoutineWait::PhysicsStep); }

// Only the raw context pointer is kept; what it points to must last until the predicate returns
// true or the routine is stopped.
void detail::ArmUntil(Routine::Handle h, bool (*predicate)(void*), void* context) noexcept {
    Arm(h, RoutineWait::Until);
    RoutineState* s = h.promise().state;
    s->predicate = predicate;
    s->predicateContext = context;
}

// ---- scheduler ----

RoutineScheduler::~RoutineScheduler() {
    for (auto& r : _routines) r->routine = Routine{};
}

RoutineScheduler::RoutineScheduler(const GameTime& time) : _time(&time) {
    // Room for a scene's usual routines, so that starting one mid-play allocates nothing.
    _routines.reserve(kReserved);
    _spare.reserve(kReserved);
    for (int i = 0; i < kReserved / 2; ++i) _spare.push_back(std::make_unique<RoutineState>());
}

uint32_t RoutineScheduler::Start(Component& owner, Routine routine) {
    if (routine.Done()) return 0;
    std::unique_ptr<RoutineState> state;
    if (_spare.empty()) {
        state = std::make_unique<RoutineState>();
    } else {
        state = std::move(_spare.back());
        _spare.pop_back();
    }
    state->owner = &owner;
    state->time = _time;
    state->id = _nextId++;
    // 0 is what Start returns for a routine already done, so the counter skips it when it wraps.
    if (_nextId == 0) _nextId = 1;
    state->routine = std::move(routine);
    state->routine.GetHandle().promise().state = state.get();
    state->current = state->routine.GetHandle();
    RoutineState& s = *state;
    _routines.push_back(std::move(state));
    // The first stretch runs inside Start and may be the whole routine; the id is copied first
    // because Compact may then clear the state.
    uint32_t id = s.id;
    ++_iterating;
    Run(s);
    --_iterating;
    if (_iterating == 0) Compact();
    return id;
}

void RoutineScheduler::Run(RoutineState& s) {
    s.wait = RoutineWait::None;
    s.running = true;
    s.current.resume();
    s.running = false;
    if (s.failed || s.stopRequested || s.routine.Done()) Finish(s);
}

void RoutineScheduler::Finish(RoutineState& s) {
    if (s.finished) return;
    // Set before the frames go, so that a destructor of one of their locals that leads back here
    // returns at once.
    s.finished = true;
    s.wait = RoutineWait::None;
    s.routine = Routine{};  // destroys the whole chain of frames
}

void RoutineScheduler::Stop(const Component& owner, uint32_t id) {
    for (auto& r : _routines) {
        if (r->id != id || r->owner != &owner || r->finished) continue;
        // A routine on the call stack cannot have its frame destroyed under it. Run finishes it
        // once it suspends, so its code up to the next wait still runs.
        if (r->running) r->stopRequested = true;
        else Finish(*r);
    }
    if (_iterating == 0) Compact();
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (auto& r : _routines) {
        if (r->owner != &owner || r->finished) continue;
        if (r->running) r->stopRequested = true;
        else Finish(*r);
    }
    if (_iterating == 0) Compact();
}

bool RoutineScheduler::IsRunning(uint32_t id) const {
    for (const auto& r : _routines)
        if (r->id == id) return !r->finished && !r->stopRequested;
    return false;
}

int RoutineScheduler::Count() const {
    int n = 0;
    for (const auto& r : _routines)
        if (!r->finished && !r->stopRequested) ++n;
    return n;
}

int RoutineScheduler::CountFor(const Component& owner) const {
    int n = 0;
    for (const auto& r : _routines)
        if (r->owner == &owner && !r->finished && !r->stopRequested) ++n;
    return n;
}

void RoutineScheduler::ResumeFrameWaits() {
    ++_iterating;
    const uint64_t frame = _time->frameCount;
    // Index loop: routines started from inside a routine are appended and wait for a later frame.
    for (size_t i = 0; i < _routines.size(); ++i) {
        RoutineState& s = *_routines[i];
        if (s.finished || s.running || s.armedFrame >= frame) continue;
        bool ready = false;
        switch (s.wait) {
            case RoutineWait::Frame: ready = true; break;
            case RoutineWait::Seconds: ready = _time->time + kTimeTolerance >= s.wakeTime; break;
            case RoutineWait::RealSeconds: ready = _time->realtimeSinceStartup + kTimeTolerance >= s.wakeTime; break;
            case RoutineWait::Until: ready = s.predicate(s.predicateContext); break;
            default: break;
        }
        if (ready) Run(s);
    }
    --_iterating;
    if (_iterating == 0) Compact();
}

void RoutineScheduler::ResumePhysicsWaits() {
    ++_iterating;
    const uint64_t step = _time->physicsStepCount;
    for (size_t i = 0; i < _routines.size(); ++i) {
        RoutineState& s = *_routines[i];
        // Scene::Frame raises the step count between FixedUpdate and this walk. A wait armed in
        // FixedUpdate at count 4 resumes in the same step, at 5; one armed during this walk at 5
        // waits for 6.
        if (s.finished || s.running || s.wait != RoutineWait::PhysicsStep || s.armedStep >= step) continue;
        Run(s);
    }
    --_iterating;
    if (_iterating == 0) Compact();
}

// Moves survivors down in order: with the middle one of three finished, the third goes to slot 1
// and the list shrinks to two. Must not run during a walk, whose indices would then point at other
// routines.
void RoutineScheduler::Compact() {
    // Finished states go back to the spares, cleared, for the next Start.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _routines.size(); ++i) {
        if (_routines[i]->finished) {
            *_routines[i] = RoutineState{};
            _spare.push_back(std::move(_routines[i]));
        } else {
            if (kept != i) _routines[kept] = std::move(_routines[i]);
            ++kept;
        }
    }
    _routines.resize(kept);
}

}  // namespace quibo
