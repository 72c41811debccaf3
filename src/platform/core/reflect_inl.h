// Operation binding (included by reflect.h).
#pragma once
#include <tuple>
#include <utility>

namespace pw {

// ---- operations -----------------------------------------------------------------------------

template <class A>
constexpr ArgKind argKindOf() {
    using D = std::remove_cvref_t<A>;
    // References and const are stripped first, so `const std::string&` and `std::string` are the
    // same kind. The final assertion depends on A, so it fires only when an unsupported type is
    // actually used.
    if constexpr (std::is_same_v<D, int>) return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return ArgKind::String;
    else if constexpr (std::is_same_v<D, Vec3>) return ArgKind::Vec3;
    else if constexpr (std::is_same_v<D, SceneObject*> || std::is_same_v<D, Ref<SceneObject>>) return ArgKind::Object;
    else static_assert(sizeof(A) == 0, "unsupported operation argument type");
}

namespace reflect_detail {
// The argument as the parameter type D wants it (the kind was checked before the call).
// A string_view parameter views the returned string, which lives until the call ends.
template <class D>
auto argAs(const Value& v) {
    // `Value` is read as a `std::string` here and returned by value, giving the view an owner for
    // the duration of the call.
    if constexpr (std::is_same_v<D, std::string_view>) return *valueAs<std::string>(v);
    else return *valueAs<D>(v);
}
}  // namespace reflect_detail

// Wraps a member function in type-erased callables that take `self` as a void pointer to T
// exactly; `base` adds the cast when the operation comes from a base class.
template <class T>
template <class C, class R, class... A>
void Describe<T>::op(std::string name, R (C::*fn)(A...)) {
    static_assert(std::is_base_of_v<C, T>, "the operation must belong to the described class");
    OpInfo info;
    info.name = std::move(name);
    info.params = {argKindOf<A>()...};
    if constexpr (sizeof...(A) == 1) info.arg = argKindOf<std::tuple_element_t<0, std::tuple<A...>>>();
    // The call arrives as a lambda so that void results work too. A Routine is handed to
    // `startRoutine`; any other result is dropped.
    auto finish = [](T* t, auto&& invoke) {
        if constexpr (std::is_same_v<R, Routine>) t->startRoutine(invoke());
        else invoke();
    };
    // With two or more parameters `call` stays empty, which `base` tests before wrapping it.
    if constexpr (sizeof...(A) <= 1) {
        info.call = [fn, finish](void* self, const Value& arg) {
            T* t = static_cast<T*>(self);
            finish(t, [&]() -> decltype(auto) {
                if constexpr (sizeof...(A) == 0) {
                    (void)arg;
                    return (t->*fn)();
                } else {
                    using D = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
                    return (t->*fn)(reflect_detail::argAs<D>(arg));
                }
            });
        };
    }
    info.callList = [fn, finish](void* self, const Value* args) {
        T* t = static_cast<T*>(self);
        finish(t, [&]() -> decltype(auto) {
            return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
                (void)args;
                return (t->*fn)(reflect_detail::argAs<std::remove_cvref_t<A>>(args[I])...);
            }(std::index_sequence_for<A...>{});
        });
    };
    ops.push_back(std::move(info));
}

}  // namespace pw
