#pragma once
// Non-owning handle to an object or component. The scene is the only owner; a Ref reads as
// empty once its target is destroyed, so "a destroyed object counts as missing" everywhere.
// Copying a Ref never allocates.
#include <memory>
#include <type_traits>

#include "engine/core/Lifetime.h"

namespace quibo {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            _ptr = target;
            _alive = static_cast<const Lifetime*>(target)->AliveToken();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    /// The target, or nullptr once it has been destroyed (or if none was set).
    T* Get() const { return (_alive && *_alive) ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        _ptr = nullptr;
        _alive.reset();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    T* _ptr = nullptr;
    std::shared_ptr<bool> _alive;
};

}  // namespace quibo
