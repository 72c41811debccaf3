// TouchButton: an on-screen button that holds a named input button ("Jump", "Fire2") and/or a key
// while a finger presses it, as the keyboard or game controller would.
#pragma once
#include <string>

#include "platform/input/key.h"
#include "platform/ui/graphic.h"

namespace pw {

class TouchButton : public Graphic {
public:
    std::string buttonName;  // input button it holds, e.g. "Jump"; empty for none
    std::string keyName;     // key it holds, e.g. "A"; empty for none
    std::string label;       // what it says on screen, e.g. "Bite"; empty: its button or key name

    bool held() const { return m_held > 0; }
    Key key() const { return m_key; }

    // Called by the input service: one call per finger on the button.
    void pointerDown() { ++m_held; }
    void pointerUp() {
        if (m_held > 0) --m_held;
    }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    static void describe(Describe<TouchButton>& d);

private:
    int m_held = 0;
    Key m_key = Key::None;
};

}  // namespace pw
