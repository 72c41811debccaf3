// The windowed front end: opens the game's window (SDL2 + OpenGL 3.3 core), runs the engine's
// frame loop in real time, feeds input, draws the world and the UI, writes screenshots.
// The only code that touches SDL2 windows, OpenGL and Dear ImGui; the game and the engine stay
// headless and are read each frame.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/pad_script.h"

namespace pw {

class Engine;

struct WindowOptions {
    bool windowed = true;          // a resizable window (the default)
    bool fullscreen = false;       // desktop-sized full screen instead
    bool windowedGiven = false;    // --windowed was given: a window whatever the stored setting says
    int width = 1280;              // window size in pixels
    int height = 720;
    bool vsync = true;             // wait for the display's refresh
    int fpsCap = 0;                // frames per second at most; 0: no cap beyond vsync
    std::string screenshotPath;    // non-empty: write a PNG after `frames` frames and exit
    long frames = -1;              // frames to run (-1: until closed)
    std::string scene;             // empty: the first scene of the scene list
    std::string recordFile;        // non-empty: write every input of the run (--record)
    std::uint64_t seed = 12345;    // seed of the random engine (main seeds it; kept for the log)
    std::optional<PadScript> padScript;  // played on a virtual game controller (--pad-script)
};

// Exit codes: 0 closed normally, 1 the controller script could not go on, 2 bad input (scene, options, a recording that cannot be written), 3 no display or no OpenGL 3.3
// (the message says what is missing and how to run headless), 4 the screenshot could not be
// written.
int runWindowed(Engine& engine, const WindowOptions& opts);

}  // namespace pw
