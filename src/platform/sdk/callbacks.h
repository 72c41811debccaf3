// A list of callbacks that SDK stand-ins raise: add returns an id that removes the callback again;
// raising calls a copy of the list, so a callback may add or remove callbacks (itself included).
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace pw {

template <class... A>
class Callbacks {
public:
    using Fn = std::function<void(A...)>;
    int add(Fn fn) {
        int id = m_next++;
        m_list.push_back({id, std::move(fn)});
        return id;
    }
    Callbacks& operator+=(Fn fn) {
        add(std::move(fn));
        return *this;
    }
    // Removing an id that is not there does nothing.
    void remove(int id) { std::erase_if(m_list, [id](const Entry& e) { return e.id == id; }); }
    void clear() { m_list.clear(); }
    std::size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }
    void operator()(A... args) const {
        std::vector<Entry> copy = m_list;
        for (const Entry& e : copy) e.fn(args...);
    }

private:
    struct Entry {
        int id;
        Fn fn;
    };
    std::vector<Entry> m_list;
    int m_next = 1;
};

}  // namespace pw
