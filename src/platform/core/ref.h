// Ref<T>: a handle to a scene object or component that reads as empty once the target is
// removed. "If it exists" in the game rules is `if (ref)`.
#pragma once
#include <functional>
#include <type_traits>

#include "platform/core/handle.h"

namespace pw {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_handle(target ? static_cast<const Handled*>(target)->handle() : Handle{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : m_handle(other.handle()) {}

    T* get() const {
        Handled* h = HandleTable::lookupCurrent(m_handle);
        if constexpr (std::is_same_v<T, Handled>) return h;
        else return static_cast<T*>(h);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { m_handle = {}; }
    Handle handle() const { return m_handle; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_handle == b.m_handle; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    // A Ref of a derived type, empty when the target is not one.
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

private:
    Handle m_handle;
};

}  // namespace pw

template <class T>
struct std::hash<pw::Ref<T>> {
    std::size_t operator()(const pw::Ref<T>& r) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(r.handle().index) << 32) | r.handle().generation);
    }
};
