/*
 * Translates one SDL event into flags for the main loop, while pausing and muting are applied to
 * the engine directly.
 */
#include "app/render/window_events.h"

#include <SDL.h>

#include "platform/audio/audio_service.h"
#include "platform/core/engine.h"
#include "game/preferences.h"

namespace pw {

WindowEventEffect handleWindowEvent(Engine& engine, const SDL_Event& ev, bool holdFocus) {
    WindowEventEffect fx;
    switch (ev.type) {
        case SDL_QUIT: fx.quit = true; break;
        case SDL_KEYDOWN:
            // A held key sends repeats, which would flip the overlay or full screen over and over.
            if (ev.key.repeat) break;
            fx.toggleOverlay = ev.key.keysym.sym == SDLK_F3;
            fx.screenshot = ev.key.keysym.sym == SDLK_F12;
            fx.toggleFullscreen = ev.key.keysym.sym == SDLK_F11 ||
                                  ((ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) &&
                                   (ev.key.keysym.mod & KMOD_ALT) != 0);
            break;
        case SDL_WINDOWEVENT:
            fx.resized = ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
            // The size flag is already set here, so resizing is still reported when focus is held.
            if (holdFocus) break;
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                engine.setPaused(true);
                if (prefs::on(prefs::MuteOnFocusLoss)) engine.service<AudioService>().setFocusMuted(true);
            } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || ev.window.event == SDL_WINDOWEVENT_RESTORED) {
                engine.setPaused(false);
                // Unmuting does not ask the preference, so sound returns even if the setting was
                // switched off after the mute.
                engine.service<AudioService>().setFocusMuted(false);
            }
            break;
        default: break;
    }
    return fx;
}

}  // namespace pw
