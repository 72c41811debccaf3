#include "platform/ui/button.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui.h"

namespace pw {

int Button::addListener(std::function<void()> fn) {
    int id = m_nextId++;
    m_listeners.push_back({id, std::move(fn)});
    return id;
}

void Button::removeListener(int id) {
    std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void Button::removeAllListeners() { m_listeners.clear(); }

bool Button::press() {
    // Not isActiveAndEnabled(): a button shown by a handler this frame takes presses before its
    // first update.
    if (!interactable || !enabled() || destroyed() || !object().activeInHierarchy()) return false;
    ++m_presses;
    Ref<Button> self(this);
    UiService& ui = Ui::service();
    // One click per press a player makes, not per button it presses in turn.
    if (clickSound && !ui.pressing()) ui.playClick();
    ui.beginPress(&object());
    invokeAll(onClick);
    if (self) {
        std::vector<Listener> copy = m_listeners;
        for (auto& l : copy) {
            if (!self) break;
            l.fn();
        }
    }
    ui.endPress();
    return true;
}

void Button::describe(Describe<Button>& d) {
    d.field("interactable", &Button::interactable);
    d.field("onClick", &Button::onClick);
    d.field("clickSound", &Button::clickSound);
    d.op("Press", &Button::pressOp);
}

PW_COMPONENT(Button)

}  // namespace pw
