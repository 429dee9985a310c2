#pragma once
// Runs the routines of one scene. Owned by the Scene; components reach it through
// Component::StartRoutine / StopRoutine / StopAllRoutines.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace quibo {

class Component;
struct GameTime;

enum class RoutineWait { None, Frame, Seconds, RealSeconds, PhysicsStep, Until };

struct RoutineState {
    Component* owner = nullptr;
    const GameTime* time = nullptr;
    uint32_t id = 0;
    Routine routine;                 // owns the outermost coroutine frame
    std::coroutine_handle<> current; // innermost coroutine to resume
    RoutineWait wait = RoutineWait::None;
    double wakeTime = 0;
    bool (*predicate)(void*) = nullptr;
    void* predicateContext = nullptr;
    uint64_t armedFrame = 0;
    uint64_t armedStep = 0;
    bool running = false;
    bool finished = false;
    bool failed = false;
    bool stopRequested = false;
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(const GameTime& time);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    uint32_t Start(Component& owner, Routine routine);
    void Stop(const Component& owner, uint32_t id);
    void StopAll(const Component& owner);
    bool IsRunning(uint32_t id) const;
    /// Live routines (for tests and the state dump).
    int Count() const;
    int CountFor(const Component& owner) const;

    /// The routine phase of a frame: frame, game-time, real-time and condition waits.
    void ResumeFrameWaits();
    /// After a physics step and its contact hooks.
    void ResumePhysicsWaits();

private:
    void Run(RoutineState& state);
    void Finish(RoutineState& state);
    void Compact();

    static constexpr int kReserved = 64;

    const GameTime* _time;
    std::vector<std::unique_ptr<RoutineState>> _routines;
    std::vector<std::unique_ptr<RoutineState>> _spare;  // cleared states, reused by Start
    uint32_t _nextId = 1;
    int _iterating = 0;
};

}  // namespace quibo
