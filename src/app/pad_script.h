// Game controller scripts for windowed test runs (--pad-script FILE): the front end attaches a
// virtual controller to SDL and plays these steps on it, one frame at a time, so that the
// controller's presses reach the game through SDL's event queue as a real pad's would.
//
// The file is a JSON list of steps, run one after another:
//   {"scene": "GamePlay"}                wait until that scene has loaded; "within": frames
//                                        (default 6000) before the run fails
//   {"frames": 30}                       wait that many frames
//   {"press": "DpadDown"}                press a button and let go of it: down for "hold" frames
//                                        (default 2), then up for as many
//   {"screenshot": true}                 take a screenshot, as the screenshot key does
// Buttons are named as the controls settings name them: South, East, West, North, Back, Guide,
// Start, LeftStick, RightStick, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft,
// DpadRight. Every step may carry "label": "text", quoted by its errors. Unknown keys, wrong
// types, numbers out of range, more than kMaxPadSteps steps or a file over kMaxPadScriptBytes
// are errors naming the file and the step.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_bindings.h"

namespace pw {

inline constexpr std::size_t kMaxPadSteps = 10'000;
inline constexpr std::size_t kMaxPadScriptBytes = 1 << 20;
inline constexpr long kMaxPadFrames = 1'000'000;
inline constexpr long kMaxPadHold = 600;
inline constexpr long kDefaultSceneWait = 6000;

struct PadStep {
    enum class Kind { Scene, Frames, Press, Screenshot };
    Kind kind = Kind::Frames;
    std::string where;   // "pad.json: step 3" or with its label: "pad.json: step 3 \"pause\""
    std::string scene;
    long frames = 0;     // frames: the wait; scene: the most frames to wait; press: the hold
    PadButton button = PadButton::None;
};

// What the controller does in one frame.
struct PadFrame {
    std::vector<std::pair<PadButton, bool>> buttons;  // buttons that go down (true) or up
    bool screenshot = false;
    std::string failure;  // non-empty: the script cannot go on (a scene that never loaded)
};

class PadScript {
public:
    static std::optional<PadScript> load(const std::string& file, std::string& error);
    static std::optional<PadScript> parse(std::string_view text, const std::string& file, std::string& error);

    // The next frame's work, given the scene loaded now. Called once a frame, before the
    // frame's events are read; after the last step it does nothing.
    PadFrame advance(const std::string& sceneName);
    bool finished() const { return m_next >= m_steps.size(); }
    const std::vector<PadStep>& steps() const { return m_steps; }

private:
    std::vector<PadStep> m_steps;
    std::size_t m_next = 0;
    long m_inStep = 0;  // frames spent in the current step
};

// The controls settings' name of a button ("South", "DpadDown"); nothing for an unknown name.
std::optional<PadButton> padButtonNamed(std::string_view name);

}  // namespace pw
