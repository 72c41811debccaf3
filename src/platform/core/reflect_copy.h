// Typed copies of declared fields and the remap of their references (included by reflect.h).
//
// instantiate and copyObject build a copy of an object tree by copying each declared field of
// each component from the original (FieldInfo::copy, a plain assignment of the member), then
// pointing every reference that names an object or component of the original tree at the copy's
// own (FieldInfo::remap). References to anything outside the tree keep their target.
//
// A field type that holds references (Ref<T>, arrays of them, described records, bound calls)
// says so by a FieldRemap specialisation; every other type is copied as it is.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>

namespace pw {

// ---- the handles of a copied tree -----------------------------------------------------------

// The objects and components of an original tree by handle, with their position in the order
// the copy is made.
class RefIndex {
public:
    void build(const std::vector<Handle>& originals) {
        m_sorted.clear();
        m_sorted.reserve(originals.size());
        for (std::size_t i = 0; i < originals.size(); ++i) m_sorted.push_back({key(originals[i]), std::uint32_t(i)});
        std::sort(m_sorted.begin(), m_sorted.end());
    }
    // The position of `h` among the originals; -1 when it is not one of them.
    int find(Handle h) const {
        const std::uint64_t k = key(h);
        auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::pair<std::uint64_t, std::uint32_t>{k, 0});
        return it != m_sorted.end() && it->first == k ? int(it->second) : -1;
    }
    std::size_t size() const { return m_sorted.size(); }

private:
    static std::uint64_t key(Handle h) { return (std::uint64_t(h.index) << 32) | h.generation; }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_sorted;
};

// Original -> copy, for one copy of a tree: `copies[i]` is the copy of the index's i-th original.
class RefRemap {
public:
    RefRemap(const RefIndex& index, const std::vector<Handled*>& copies) : m_index(index), m_copies(copies) {}
    // The copy of the object or component with handle `original`; null when it lies outside
    // the copied tree.
    Handled* find(Handle original) const {
        if (original.index == 0) return nullptr;
        int i = m_index.find(original);
        return i < 0 ? nullptr : m_copies[std::size_t(i)];
    }

private:
    const RefIndex& m_index;
    const std::vector<Handled*>& m_copies;
};

// ---- reference remaps per field type --------------------------------------------------------

template <class T, class = void>
struct FieldRemap {
    static constexpr bool holdsRefs = false;
    static void remap(T&, const RefRemap&) {}
};

template <class T>
struct FieldRemap<Ref<T>> {
    static constexpr bool holdsRefs = true;
    static void remap(Ref<T>& r, const RefRemap& m) {
        // The copy has the original's class, so the cast is exact.
        if (Handled* h = m.find(r.handle())) r = Ref<T>(static_cast<T*>(h));
    }
};

template <class T>
struct FieldRemap<std::vector<T>> {
    static constexpr bool holdsRefs = FieldRemap<T>::holdsRefs;
    static void remap(std::vector<T>& v, const RefRemap& m) {
        if constexpr (holdsRefs)
            for (T& x : v) FieldRemap<T>::remap(x, m);
    }
};

template <class T, std::size_t N>
struct FieldRemap<std::array<T, N>> {
    static constexpr bool holdsRefs = FieldRemap<T>::holdsRefs;
    static void remap(std::array<T, N>& v, const RefRemap& m) {
        if constexpr (holdsRefs)
            for (T& x : v) FieldRemap<T>::remap(x, m);
    }
};

// An operation argument may name an object.
template <>
struct FieldRemap<Value> {
    static constexpr bool holdsRefs = true;
    static void remap(Value& v, const RefRemap& m);  // object_copy.cpp (needs SceneObject)
};

// Described records: through their own fields (only those that hold references).
template <class T>
struct FieldRemap<T, std::enable_if_t<Described<T> && !std::is_base_of_v<Component, T>>> {
    static constexpr bool holdsRefs = true;
    static bool any() {
        static const bool has = [] {
            for (const auto& f : describedFields<T>())
                if (f.remap) return true;
            return false;
        }();
        return has;
    }
    static void remap(T& v, const RefRemap& m) {
        for (const auto& f : describedFields<T>())
            if (f.remap) f.remap(&v, m);
    }
};

// ---- filling the field table ----------------------------------------------------------------

template <class T, class C, class M>
void setFieldCopy(FieldInfo& info, M C::*member) {
    static_assert(std::is_copy_assignable_v<M>, "a declared field must be copy-assignable (instantiate copies it)");
    info.copy = [member](void* self, const void* from) {
        static_cast<T*>(self)->*member = static_cast<const T*>(from)->*member;
    };
    if constexpr (FieldRemap<M>::holdsRefs) {
        bool needed = true;
        if constexpr (requires { FieldRemap<M>::any(); }) needed = FieldRemap<M>::any();
        if constexpr (requires { FieldRemap<typename M::value_type>::any(); })
            needed = FieldRemap<typename M::value_type>::any();
        if (needed)
            info.remap = [member](void* self, const RefRemap& m) { FieldRemap<M>::remap(static_cast<T*>(self)->*member, m); };
    }
}

template <class T, class B>
void setBaseFieldCopy(FieldInfo& derived, const FieldInfo& base) {
    if (base.copy) {
        auto c = base.copy;
        derived.copy = [c](void* self, const void* from) {
            c(static_cast<B*>(static_cast<T*>(self)), static_cast<const B*>(static_cast<const T*>(from)));
        };
    }
    if (base.remap) {
        auto r = base.remap;
        derived.remap = [r](void* self, const RefRemap& m) { r(static_cast<B*>(static_cast<T*>(self)), m); };
    }
}

}  // namespace pw
