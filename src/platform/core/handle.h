// Generation-checked handles: every scene object and component owns a slot in its engine's
// handle table, and a handle (index + generation) reads as empty once its target is removed.
//
// Each engine owns one table; the engine that is current swaps its table in, so a lookup is one
// indexed load and a compare. Generations come from one sequence for the whole process, so a
// handle names exactly one allocation: a Ref made under one engine never resolves to an object of
// another engine, and a Ref kept past its engine reads as empty under the next one.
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
    HandleTable();
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    Handle allocate(Handled* target);
    void release(Handle h);
    // In this table.
    Handled* lookup(Handle h) const {
        if (h.index >= m_slots.size()) return nullptr;
        const Slot& s = m_slots[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }
    std::size_t liveCount() const { return m_slots.size() - 1 - m_free.size(); }

    // The current engine's table: new objects take their slot there and Refs look up there.
    // Null when no engine is current (every Ref then reads as empty).
    static HandleTable* current() { return s_current; }
    static void setCurrent(HandleTable* table);
    // In the current table: the hot path of Ref::get.
    static Handled* lookupCurrent(Handle h) {
        const View v = s_view;
        if (h.index >= v.count) return nullptr;
        const Slot& s = v.slots[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }

private:
    struct Slot {
        Handled* target = nullptr;
        std::uint32_t generation = 0;  // 0 while free: never issued, so no handle matches
    };
    // The current table's slots, copied out so that a lookup needs no pointer chase.
    struct View {
        const Slot* slots;
        std::uint32_t count;
    };
    void publish() const;

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    static inline HandleTable* s_current = nullptr;
    static inline View s_view{};
};

// Base of everything a Ref can point at. The slot is taken in the current engine's table and
// given back to that same table, whichever engine is current when the object goes. An object
// made with no engine alive has no table and an empty handle: Refs to it read as empty.
class Handled {
public:
    Handled() : m_table(HandleTable::current()), m_handle(m_table ? m_table->allocate(this) : Handle{}) {}
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled() {
        if (m_table) m_table->release(m_handle);
    }
    Handle handle() const { return m_handle; }

private:
    HandleTable* m_table;
    Handle m_handle;
};

}  // namespace pw
