// What the window's own events mean for the game: closing, focus (game time stands still while
// the player is elsewhere, and the sound is silenced when the player's setting asks for it),
// resizing, the F3 overlay and F12 screenshot keys, and full screen (F11, Alt+Enter).
#pragma once

union SDL_Event;

namespace pw {

class Engine;

struct WindowEventEffect {
    bool quit = false;
    bool toggleOverlay = false;
    bool screenshot = false;
    bool resized = false;
    bool toggleFullscreen = false;  // F11, or Alt+Enter
};

// Applies the event to the engine (pausing and resuming) and says what the loop should do.
// `holdFocus` ignores focus changes (screenshot runs draw the same frames on any desktop).
WindowEventEffect handleWindowEvent(Engine& engine, const SDL_Event& event, bool holdFocus);

}  // namespace pw
