// Generation-checked handles: every scene object and component owns a slot in one table, and a
// handle (index + generation) reads as empty once its target is removed.
#pragma once
#include <cstdint>
#include <vector>

namespace pw {

class Handled;

struct Handle {
    std::uint32_t index = 0;  // 0 is the empty handle
    std::uint32_t generation = 0;
    friend bool operator==(const Handle&, const Handle&) = default;
};

class HandleTable {
public:
    static HandleTable& instance();
    Handle allocate(Handled* target);
    void release(Handle h);
    Handled* lookup(Handle h) const {
        if (h.index == 0 || h.index >= m_slots.size()) return nullptr;
        const Slot& s = m_slots[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }
    std::size_t liveCount() const { return m_slots.size() - 1 - m_free.size(); }

private:
    HandleTable() { m_slots.push_back({}); }
    struct Slot {
        Handled* target = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
};

// Base of everything a Ref can point at.
class Handled {
public:
    Handled() : m_handle(HandleTable::instance().allocate(this)) {}
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled() { HandleTable::instance().release(m_handle); }
    Handle handle() const { return m_handle; }

private:
    Handle m_handle;
};

}  // namespace pw
