/*
 * Keeps the slots behind object handles. Allocating takes a freed slot or adds one and stamps it
 * with a fresh generation; releasing clears the stamp, so older handles to a reused slot stop
 * matching. Making a table current publishes a view of its slots, which the static lookup reads.
 */
#include "platform/core/handle.h"

#include <cassert>

namespace pw {

namespace {
// The last generation handed out, by any table of the process. Zero is never issued.
std::uint32_t g_lastGeneration = 0;

std::uint32_t nextGeneration() {
    if (++g_lastGeneration == 0) g_lastGeneration = 1;
    return g_lastGeneration;
}
}  // namespace

// Slot 0 is taken here and never handed out, so index 0 can stand for the empty handle.
HandleTable::HandleTable() { m_slots.push_back({}); }

HandleTable::~HandleTable() {
    assert(liveCount() == 0 && "objects outlive their engine: remove them before the engine ends");
    if (s_current == this) setCurrent(nullptr);
}

void HandleTable::setCurrent(HandleTable* table) {
    s_current = table;
    if (table) table->publish();
    else s_view = {};
}

void HandleTable::publish() const { s_view = {m_slots.data(), std::uint32_t(m_slots.size())}; }

Handle HandleTable::allocate(Handled* target) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = std::uint32_t(m_slots.size());
        m_slots.push_back({});
        if (s_current == this) publish();  // the slots may have moved
    }
    Slot& s = m_slots[index];
    s.target = target;
    s.generation = nextGeneration();
    return Handle{index, s.generation};
}

void HandleTable::release(Handle h) {
    if (h.index == 0 || h.index >= m_slots.size()) return;
    Slot& s = m_slots[h.index];
    // A second release of the same handle stops here, which keeps its slot from entering the free
    // list twice.
    if (s.generation != h.generation) return;
    s.target = nullptr;
    s.generation = 0;
    m_free.push_back(h.index);
}

}  // namespace pw
