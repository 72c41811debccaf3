// The headless runner: the same game without a window, with a fixed frame time and a seeded
// random engine, so a run repeats exactly; with --record it writes every input it takes in, and
// with --replay it plays a recording back (see platform/input/input_recording.h).
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace pw {

class Engine;
class Script;

// Frame loop steps a headless run accepts (--frame-time).
inline constexpr double kMinFrameTime = 1.0 / 1000.0;
inline constexpr double kMaxFrameTime = 1.0 / 10.0;

struct RunOptions {
    std::string scene;           // empty: the first scene of the scene list
    long frames = -1;            // frames to run (-1: use seconds)
    double seconds = -1;         // run time to run
    double frameTime = 1.0 / 60.0;  // the frame loop's step; the fixed step stays 0.02 s
    std::string scriptFile;      // read here unless `script` is given
    Script* script = nullptr;    // a script already read (main reads it to set up the run)
    std::string dumpStateFile;
    std::string traceFile;       // one JSON line per frame with `traceFields`
    std::string traceFields;
    std::string recordFile;      // writes every input of the run
    std::string replayFile;      // plays a recording: scene, seed, settings, steps and input
    bool progress = false;       // print a progress line every simulated second
    bool autoplay = false;       // the built-in player plays the quests of `scene` (app/autoplay.h)
    bool autoplayCity = false;   // ... then, through the menus, those of the city ("CityMode")
    int autoplayRounds = 1;      // rounds of those worlds, each from the first level (0: no end)
    int crowd = 0;               // extra creatures kept round the dog in play (app/crowd.h)
    // The benchmark mode's view of the run: after every frame, and the first scene's load time.
    std::function<void(Engine&)> afterFrame;
    double* loadSeconds = nullptr;
    bool quiet = false;          // no closing line
};

// Exit codes: 0 done, 1 a script expectation failed (or a replay went another way than its
// recording, or the autoplay lost a quest or stopped early), 2 bad input (scene, script,
// recording, flags).
int runHeadless(Engine& engine, const RunOptions& opts);

}  // namespace pw
