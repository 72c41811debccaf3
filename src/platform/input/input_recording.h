// Recorded input: every input the kit takes in a run (device events from SDL or a test, the
// on-screen controls through the touches that drive them, automation holds, presses and taps),
// per frame, with the frame's real time step and the state the run started from. Played back
// headless, a recording repeats the run exactly: the game is deterministic for a seed and input.
//
// File format (text, one JSON value per line):
//   line 1   {"format": "pawprint-input", "version": 1, "seed": 7, "scene": "PlayerPark",
//             "frameTime": 0.0166.., "screen": [1920, 1080], "settings": {"Level": 3, ...},
//             "wallet": {"coins": 500}, "script": null | [...], "scriptName": "..."}
//   then     {"f": 12, "dt": 0.016, "ev": [["key", "Space", true], ["tap", 960, 540], ...]}
//            one line for each frame that has events or a step other than the line before's
//            (frames in between repeat the last step; "dt" may be left out when unchanged)
//   last     {"end": 600}   the number of frames the run had
// Events: ["key", name, down] ["mouse", 0..2, down] ["mousePos", x, y] ["motion", x, y]
//   ["wheel", notches] ["padAxis", 0..5, v] ["padButton", 0..14, down] ["touchDown", id, x, y]
//   ["touchMove", id, x, y] ["touchUp", id, canceled] ["releaseAll"] ["padsReset"]
//   ["pause", on] ["screen", w, h]                          (device events)
//   ["holdAxis", name, value, seconds] ["holdKey", name, seconds] ["holdButton", name, seconds]
//   ["press", "HUD/Panel/OkButton"] ["tap", x, y]           (automation)
// Numbers are written so that they read back to the same float bit for bit.
//
// Limits (a reader rejects a file beyond them with the reason): 256 MiB a file, 1 MiB a line,
// 10,000,000 frames, 10,000 events a frame, 1,024 bytes a name or path, 10,000 settings keys,
// steps in (0, 1] s, coordinates within +-1e6.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/storage/settings.h"

namespace pw {

class Engine;

struct InputEvent {
    enum class Kind : std::uint8_t {
        Key, MouseButton, MousePosition, MouseMotion, MouseWheel, PadAxis, PadButton,
        TouchDown, TouchMove, TouchUp, ReleaseAll, PadsReset, Pause, ScreenSize,
        HoldAxis, HoldKey, HoldButton, Press, Tap,
    };
    Kind kind = Kind::Key;
    int code = 0;           // key, mouse button, pad axis or pad button
    bool on = false;        // down, canceled, paused
    std::int64_t id = 0;    // the source's finger id
    Vec2 point{0};          // position, motion, screen size
    float value = 0;        // wheel notches, pad axis value, held axis value
    float seconds = 0;      // hold time
    std::string name;       // axis or button name, object path

    // Automation events come from a script or a test, not from a device.
    bool automation() const { return kind >= Kind::HoldAxis; }
    bool operator==(const InputEvent&) const = default;
};

nlohmann::json encodeInputEvent(const InputEvent& e);
// Nothing (and `why`) for an event that is not one of the forms above or is out of its limits.
std::optional<InputEvent> decodeInputEvent(const nlohmann::json& j, std::string& why);

// Where a run started from.
struct RecordingHeader {
    std::uint64_t seed = 0;
    std::string scene;
    double frameTime = 1.0 / 60.0;
    Vec2 screen{1920, 1080};
    std::vector<SettingsStore::Entry> settings;  // sorted by key
    std::vector<std::pair<std::string, std::int64_t>> wallet;
    nlohmann::json script;  // the automation script the run played (null: none)
    std::string scriptName;
};

// The engine's state at the start of a run (seed, stored settings, wallet, screen size); the
// random engine is set back to its seed's start, where a replay begins.
RecordingHeader captureRecordingHeader(Engine& engine, std::string scene, double frameTime);
// Puts a recorded start back: seeds the random engine, replaces every stored setting and the
// wallet's funds, sets the screen size.
void applyRecordingHeader(Engine& engine, const RecordingHeader& header);

// Writes a recording as the run goes (each frame's line is flushed, so a run that is killed
// leaves every frame before it, though without the end line a reader accepts).
class InputRecorder {
public:
    bool open(const std::filesystem::path& file, const RecordingHeader& header, std::string& why);
    bool isOpen() const { return m_out.is_open(); }
    // One frame: its real time step and the events taken in for it, in the order they came.
    void frame(float dt, const std::vector<InputEvent>& events);
    // Writes the end line and closes; false when the file could not be written whole.
    bool close(std::string& why);
    long frames() const { return m_frames; }

private:
    std::ofstream m_out;
    long m_frames = 0;
    float m_lastDt = -1;
};

struct Recording {
    struct Frame {
        long index = 0;
        float dt = 0;
        std::vector<InputEvent> events;
    };
    RecordingHeader header;
    std::vector<Frame> frames;  // only frames with events or a new step, by index
    long frameCount = 0;
    // The step of every frame from frames[i].index up to the next listed one.
};

// Reads a recording whole; nothing and the reason (with the line) for a damaged or foreign file.
std::optional<Recording> readRecording(const std::filesystem::path& file, std::string& why);
std::optional<Recording> parseRecording(std::string_view text, std::string& why);

}  // namespace pw
