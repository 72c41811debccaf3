// Automation scripts for headless runs (--script FILE): timed actions run one after another,
// each checked when the file is read, before anything runs.
//
// Contents: 1. the file  2. actions  3. probes and expectations  4. the reader's limits
//
// ---- 1. The file ----------------------------------------------------------------------------
// Either a plain list of actions, or an object with a header that makes the run self-contained:
//   {"scene": "QuestYard", "seed": 7, "settings": {"Level": 3, "setTexture": 2},
//    "wallet": 500, "actions": [...]}
// "wallet" is the coins, or an object of currencies ({"coins": 500}). Settings are stored by their
// JSON type (integer, number, text); the game's own keys (game/stored_keys.h) are stored as the
// type they are declared with, and a value that does not fit that type is an error. Every key is
// optional. A run with a script uses a fresh private data directory, removed at the end, unless
// --data-dir or PAWPRINT_DATA_DIR names one; the header's settings and wallet are written into it
// before the scene loads. --scene and --seed given on the command line win over the header.
//
// ---- 2. Actions -----------------------------------------------------------------------------
// Every action may carry "label": "text" (quoted by its error messages) and "at": seconds (wait
// until that run time before it runs).
//   {"wait": 1.5}                                   wait seconds of run time
//   {"frames": 10}                                  wait that many frames
//   {"call": "HUD/Panel", "component": "QuestManager", "op": "StartGame", "arg": 2}
//   {"call": "Dog", "component": "Mover", "op": "MoveTo", "args": [[0, 0, 5], 2.5, "Quest0/Wolf1"]}
//                                                   call a bound operation: "arg" for one value,
//                                                   "args" for a list, one value per parameter (an
//                                                   object parameter takes an object path, with or
//                                                   without "@", or null). Without "component",
//                                                   every component of the object that has it.
//   {"set": {"field": "Dog", "component": "StatusC", "name": "health"}, "value": 40}
//   {"set": {"field": "Dog", "component": "CharacterMotorC", "name": "velocity.y"}, "value": 3}
//   {"set": {"setting": "Level"}, "value": 3}       write a declared field (through its reader, so
//                                                   the value is checked as a scene file's is) or
//                                                   a stored setting
//   {"timeScale": 0.5}                              the game's time scale (0 freezes game time)
//   {"screenshot": "shot.png"}                      a picture of the window; a headless run has
//                                                   none, so there it is skipped with a log line
//                                                   and the script goes on
//   {"mark": "before", "wallet": "coins"}           remember a value (any probe, below) by name
//   {"expect": {"wallet": "coins", "equals": 100}}  see 3.
//   {"press": "HUD/OkBtn"}                          press a UI button as a click would
//   {"holdAxis": "Horizontal", "value": 1, "seconds": 2}
//   {"holdKey": "Space", "seconds": 0.2}   {"holdButton": "Jump", "seconds": 0.2}
//   {"touch": [960, 540]}                           tap at a screen point (1920x1080 reference)
//   {"fingerDown": "Care/Items/Bone"}   {"fingerMove": [960, 540]}   {"fingerUp": true}
//                                                   press, drag and lift one finger (a point or
//                                                   where the main camera shows an object)
//   {"loadScene": "MainMenu"}                       load a scene (a plain name) at the end of the frame
//
// ---- 3. Probes and expectations -------------------------------------------------------------
// A probe names one value of the running game:
//   "setting": "Level"               a stored setting (null when the key is not stored)
//   "wallet": "coins"                a currency's balance
//   "field": "Dog", "component": "StatusC", "name": "health"
//                                    a declared field; "name" may go into vectors and records:
//                                    "position.y", "statusResist.stunResist", "targets.0"
//   "active": "HUD/WinPanel"         an object's active flag (in its hierarchy)
//   "tag": "Quest0/Wolf1"            an object's tag
//   "position": "Dog"                world position [x, y, z]; "axis": "y" for one coordinate
//   "rotation": "Dog"                world rotation as Euler degrees [x, y, z]; "axis" likewise
//   "count": "Wolf*"                 the number of objects (active or not) whose name matches a
//                                    glob ("*" any run, "?" one character, "[...]" a set);
//                                    "activeOnly": true counts active ones only
//   "log": "*in water*"              the number of kept log lines whose whole text matches a glob
//   "timeScale": true, "scene": true the time scale, the scene's name
// An object path is a path of names from a root object ("HUD/Panel/OkBtn"), active or not.
// An expectation is a probe and one or more tests, all of which must hold:
//   "equals": v        the same value (numbers within 1e-4 relative, arrays element-wise)
//   "near": v, "tolerance": t   every number within t (a number or an array of numbers)
//   "min": a, "max": b  at least a, at most b
//   "oneOf": [v, ...]  equals one of them
//   "isNull": true     the value is null (no such setting, an empty reference); false: it is not
//   "equalsMark": "m"  equals the value recorded by {"mark": "m", ...}
//   "since": "m"       the tests compare the change since mark "m" (value now minus then), and
//   "changedBy": d     means that change equals d
// A log probe with no test means "min": 1. "within": seconds retries the expectation every frame
// until it holds or that much run time has passed. A failing expectation ends the run with exit
// code 1 and says what was expected and what was found, with the action's JSON path and label:
//   s.json: /actions/3 "kill the wolf": expectation failed: wallet "coins" is 0, expected 150
//
// ---- 4. The reader's limits -----------------------------------------------------------------
// Every key of every action is checked for its type when the file is read, and unknown keys are
// errors. JSON deeper than kMaxScriptDepth levels is refused before it is parsed (the parser and
// the value type both recurse), and every JSON error (a syntax error, a number beyond a double)
// is reported with the file and the reason. The caller exits 2 on any of them.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pw {

class Engine;
class SceneObject;

inline constexpr int kMaxScriptDepth = 64;

struct ScriptHeader {
    std::string scene;  // empty: not given
    std::optional<std::uint64_t> seed;
    std::vector<std::pair<std::string, nlohmann::json>> settings;  // checked scalars
    std::vector<std::pair<std::string, std::int64_t>> wallet;
};

// One value of the running game that expectations, marks and `set` name (see 3. above).
struct ScriptProbe {
    enum class Kind { Setting, Wallet, Field, Active, Tag, Position, Rotation, Count, Log, TimeScale, Scene };
    Kind kind = Kind::Setting;
    std::string target;  // key, currency, object path or pattern
    std::string component, name;
    int axis = -1;  // position and rotation: 0..2 for one coordinate
    bool activeOnly = false;
    std::string describe() const;  // "wallet \"coins\"", "field Dog:StatusC.health"
};

struct ScriptAction {
    enum class Kind { Wait, Frames, Call, Set, TimeScale, Screenshot, Mark, Expect, Press, HoldAxis, HoldKey, HoldButton, Touch, LoadScene,
                      FingerDown, FingerMove, FingerUp };
    Kind kind = Kind::Wait;
    std::string where;  // "script.json: /3" or with its label: "script.json: /actions/3 \"label\""
    double at = -1;
    double seconds = 0;   // wait, hold*, within (expect)
    long frames = 0;
    double number = 0;    // timeScale, holdAxis value
    double x = 0, y = 0;  // touch, fingerDown, fingerMove
    std::string text;     // call/press path, op, key, button, axis, screenshot file, mark name, scene
    std::string component, op;
    std::vector<nlohmann::json> args;  // call: one per parameter, checked in form
    bool hasArgList = false;           // "args" (else "arg" or none)
    ScriptProbe probe;                 // expect, mark, set
    nlohmann::json value;              // set
    nlohmann::json expect;             // expect: the tests (equals, near, ...) as written
};

class Script {
public:
    // Parses and checks a script file; nothing and the reasons when it is not a valid script.
    static std::optional<Script> load(const std::string& file, std::vector<std::string>& errors);
    // The same for the file's text; `file` names it in messages.
    static std::optional<Script> parseText(std::string_view text, const std::string& file,
                                           std::vector<std::string>& errors);
    static std::optional<Script> parse(const nlohmann::json& doc, const std::string& file,
                                       std::vector<std::string>& errors);

    const ScriptHeader& header() const { return m_header; }
    bool hasHeader() const { return m_hasHeader; }
    // Writes the header's settings and wallet into the engine's stores (before the scene loads).
    bool applyHeader(Engine& engine, std::string& error) const;

    // Takes screenshots for the screenshot action; unset (headless) skips them with a log line.
    std::function<bool(const std::string& file, std::string& why)> screenshot;

    // Advances the script at run time `now` (seconds), once per frame before the frame runs;
    // runs every action that is due. Returns false once an action failed (see failure()).
    bool step(Engine& engine, double now);
    bool finished() const {
        return m_next >= m_actions.size() && m_now + 1e-9 >= m_waitUntil && m_framesLeft <= 0;
    }
    const std::string& failure() const { return m_failure; }
    std::size_t passedExpectations() const { return m_passed; }
    const std::vector<ScriptAction>& actions() const { return m_actions; }

private:
    bool run(Engine& engine, const ScriptAction& a);
    bool runCall(Engine& engine, const ScriptAction& a);
    bool runSet(Engine& engine, const ScriptAction& a);
    // Evaluates an expectation; false with `why` when it does not hold (or cannot be read).
    bool check(Engine& engine, const ScriptAction& a, std::string& why, bool& hard);
    // Input actions (press, hold, touch) go through the input kit.
    bool runInput(Engine& engine, const ScriptAction& a);
    bool fail(const ScriptAction& a, const std::string& why);

    ScriptHeader m_header;
    bool m_hasHeader = false;
    std::vector<ScriptAction> m_actions;
    std::size_t m_next = 0;
    double m_waitUntil = 0;
    long m_framesLeft = 0;
    double m_retryUntil = -1;  // an expectation with "within" is being retried until then
    double m_now = 0;
    std::string m_failure;
    std::size_t m_passed = 0;
    std::map<std::string, nlohmann::json> m_marks;
};

// Finds an object by a path of names from a root ("HUD/Panel/OkBtn"), active or not.
SceneObject* findObjectByPath(Engine& engine, std::string_view path);

// The reason `text` nests arrays and objects deeper than `limit`, or nothing. Strings and
// comments are skipped, so brackets inside them do not count.
std::optional<std::string> jsonDepthProblem(std::string_view text, int limit);

// A private data directory for a script run: created 0700 under the system's temporary folder,
// removed with everything in it when this ends.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;
    const std::string& path() const { return m_path; }  // empty when it could not be made

private:
    std::string m_path;
};

}  // namespace pw
