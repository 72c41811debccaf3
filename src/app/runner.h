// The headless runner: the same game without a window, with a fixed frame time and a seeded
// random engine, so a run repeats exactly.
#pragma once
#include <optional>
#include <string>

namespace pw {

class Engine;
class Script;

struct RunOptions {
    std::string scene;           // empty: the first scene of the scene list
    long frames = -1;            // frames to run (-1: use seconds)
    double seconds = -1;         // run time to run
    double frameTime = 1.0 / 60.0;
    std::string scriptFile;      // read here unless `script` is given
    Script* script = nullptr;    // a script already read (main reads it to set up the run)
    std::string dumpStateFile;
    bool progress = false;       // print a progress line every simulated second
    bool autoplay = false;
};

// Exit codes: 0 done, 1 a script expectation failed, 2 bad input (scene, script, flags).
int runHeadless(Engine& engine, const RunOptions& opts);

// Writes scene name, stored settings, wallet, quest state and log lines as JSON.
bool dumpState(Engine& engine, const std::string& file, std::string& error);

}  // namespace pw
