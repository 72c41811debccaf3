// A game controller that exists only in SDL, for windowed test runs (--pad-script): attached
// as a virtual joystick of the game-controller type, so that SDL announces it and sends its
// buttons as it does a real pad's, and the game opens and reads it on its usual path.
#pragma once
#include <string>

#include "app/pad_script.h"

struct _SDL_Joystick;

namespace pw::gl {

class VirtualPad {
public:
    VirtualPad() = default;
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    ~VirtualPad();

    // Attaches the controller (the game-controller subsystem is up). False with the reason.
    bool attach(PadScript script, std::string& error);
    bool attached() const { return m_joystick != nullptr; }

    // Plays this frame's part of the script on the controller; SDL turns it into events when
    // the front end next reads its queue. `screenshot` is set when the script asks for one.
    // False with the reason when the script cannot go on.
    bool play(const std::string& sceneName, bool& screenshot, std::string& error);

private:
    PadScript m_script;
    _SDL_Joystick* m_joystick = nullptr;
    int m_deviceIndex = -1;
};

}  // namespace pw::gl
