/*
 * Feeds a scripted controller into SDL as a virtual joystick. attach() registers and opens the
 * device, play() then advances the script once per call and sets button states on it, and the
 * destructor closes and removes it.
 */
#include "app/render/virtual_pad.h"

#include <SDL.h>

#include "platform/core/log.h"

namespace pw::gl {

VirtualPad::~VirtualPad() {
    if (!m_joystick) return;
    // The id must be read while the joystick is open. Device indices can shift as others come and
    // go, so the current index is looked up by this id before detaching.
    const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
    SDL_JoystickClose(m_joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
}

bool VirtualPad::attach(PadScript script, std::string& error) {
    m_script = std::move(script);
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    // The buttons in SDL's controller order, which PadButton follows.
    desc.nbuttons = Uint16(PadButton::Count);
    desc.name = "Pawprint virtual controller";
    m_deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    if (m_deviceIndex < 0) {
        error = std::string("cannot attach a virtual controller: ") + SDL_GetError();
        return false;
    }
    // Opened here only to set its buttons; the game opens it as a controller when SDL says it
    // was added.
    m_joystick = SDL_JoystickOpen(m_deviceIndex);
    if (!m_joystick) {
        error = std::string("cannot open the virtual controller: ") + SDL_GetError();
        // The destructor does nothing without an open joystick, so the device is removed here.
        SDL_JoystickDetachVirtual(m_deviceIndex);
        return false;
    }
    if (!SDL_IsGameController(m_deviceIndex)) {
        error = "SDL does not take the virtual joystick for a game controller";
        return false;
    }
    log::info("input", "virtual controller attached: {} steps to play", m_script.steps().size());
    return true;
}

bool VirtualPad::play(const std::string& sceneName, bool& screenshot, std::string& error) {
    // No controller or a finished script counts as success, so the caller can call this on every
    // frame.
    if (!m_joystick || m_script.finished()) return true;
    const PadFrame f = m_script.advance(sceneName);
    for (const auto& [button, down] : f.buttons)
        SDL_JoystickSetVirtualButton(m_joystick, int(button), down ? SDL_PRESSED : SDL_RELEASED);
    // The flag is only raised, so a request the caller already holds is kept.
    if (f.screenshot) screenshot = true;
    if (!f.failure.empty()) {
        error = f.failure;
        return false;
    }
    if (m_script.finished()) log::info("input", "controller script done");
    return true;
}

}  // namespace pw::gl
