#include "platform/core/handle.h"

namespace pw {

HandleTable& HandleTable::instance() {
    static HandleTable table;
    return table;
}

Handle HandleTable::allocate(Handled* target) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = std::uint32_t(m_slots.size());
        m_slots.push_back({});
    }
    m_slots[index].target = target;
    return Handle{index, m_slots[index].generation};
}

void HandleTable::release(Handle h) {
    if (h.index == 0 || h.index >= m_slots.size()) return;
    Slot& s = m_slots[h.index];
    if (s.generation != h.generation) return;
    s.target = nullptr;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    m_free.push_back(h.index);
}

}  // namespace pw
