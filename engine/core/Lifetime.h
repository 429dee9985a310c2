#pragma once
// Base of everything a Ref<T> can point at: objects and components. The scene flips the
// shared alive flag when it really destroys the target (at the end of the frame), so every
// Ref taken earlier reads as empty from then on.
#include <memory>

namespace quibo {

class Lifetime {
public:
    Lifetime() : _alive(std::make_shared<bool>(true)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    virtual ~Lifetime() { *_alive = false; }

    const std::shared_ptr<bool>& AliveToken() const { return _alive; }
    bool IsAlive() const { return *_alive; }

protected:
    void EndLife() { *_alive = false; }

private:
    std::shared_ptr<bool> _alive;
};

}  // namespace quibo
