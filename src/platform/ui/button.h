// Button: a screen object that runs its bound operations when pressed (a click: pointer down and
// up on it, a tap, or a script's press). A button that is not interactable ("not clickable")
// ignores presses. During a press, Ui::pressedObject() is the button's object, so handlers shared
// by many buttons can tell which one was pressed (by its object name).
//
//   {"type": "Button", "onClick": [{"target": "@hud:QuestManager", "op": "MagicAttack", "arg": 0}]}
#pragma once
#include <functional>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/bound_call.h"

namespace pw {

class Button : public Component {
public:
    bool interactable = true;
    std::vector<BoundCall> onClick;  // from the scene file, called in order
    // The interface's click is heard when the button takes a press (off for a button whose own
    // handler plays a sound of its own).
    bool clickSound = true;

    // Listeners added by code run after the bound calls; the id removes one.
    int addListener(std::function<void()> fn);
    void removeListener(int id);
    // Removes every listener code added (the scene's bound calls stay).
    void removeAllListeners();
    std::size_t listenerCount() const { return m_listeners.size(); }

    // A press as a click would make it: false (and nothing called) when the button is not
    // interactable, disabled or on an inactive object.
    bool press();
    // Presses counted since the scene started (for tests and the state dump).
    int pressCount() const { return m_presses; }
    // The bound operation "Press", so one binding can press another button.
    void pressOp() { press(); }

    static void describe(Describe<Button>& d);

private:
    struct Listener {
        int id;
        std::function<void()> fn;
    };
    std::vector<Listener> m_listeners;
    int m_nextId = 1;
    int m_presses = 0;
};

}  // namespace pw
