// Automation scripts for headless runs (--script FILE): a JSON list of timed actions run one
// after another. Each action is one object:
//   {"wait": 1.5}                                   wait seconds of run time
//   {"call": "HUD/Panel", "component": "QuestManager", "op": "StartGame", "arg": 2}
//                                                   call a bound operation (component optional:
//                                                   without it, every component that has it)
//   {"expect": {"setting": "CurrentLevel", "equals": 2}}
//   {"expect": {"wallet": "coins", "equals": 100}}
//   {"expect": {"active": "HUD/WinPanel", "equals": true}}
//   {"expect": {"field": "Dog", "component": "StatusC", "name": "health", "equals": 100}}
//   {"expect": {"log": "text the log must contain"}}
//   {"press": "HUD/OkBtn"}                          press a UI button as a click would
//   {"holdAxis": "Horizontal", "value": 1, "seconds": 2}
//   {"holdKey": "Space", "seconds": 0.2}   {"holdButton": "Jump", "seconds": 0.2}
//   {"touch": [960, 540]}                           tap at a screen point (1920x1080 reference)
// An optional "at": seconds on any action delays it until that run time.
// A failed expectation ends the run with exit code 1 and names the expectation.
#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace pw {

class Engine;
class SceneObject;

struct ScriptAction {
    nlohmann::json json;
    std::string where;  // "script.json: /3" for messages
    double at = -1;
};

class Script {
public:
    // Parses and checks a script file; nothing and the reasons when it is not a valid script.
    static std::optional<Script> load(const std::string& file, std::vector<std::string>& errors);
    static std::optional<Script> parse(const nlohmann::json& doc, const std::string& file,
                                       std::vector<std::string>& errors);

    // Advances the script at run time `now` (seconds); runs every action that is due.
    // Returns false once an expectation failed (see failure()).
    bool step(Engine& engine, double now);
    bool finished() const { return m_next >= m_actions.size() && now() >= m_waitUntil; }
    const std::string& failure() const { return m_failure; }
    std::size_t passedExpectations() const { return m_passed; }

private:
    double now() const { return m_now; }
    bool run(Engine& engine, const ScriptAction& a);
    // Input actions (press, hold, touch) go through the input kit.
    bool runInput(Engine& engine, const ScriptAction& a, const std::string& kind);
    std::vector<ScriptAction> m_actions;
    std::size_t m_next = 0;
    double m_waitUntil = 0;
    double m_now = 0;
    std::string m_failure;
    std::size_t m_passed = 0;
};

// Finds an object by a path of names from a root ("HUD/Panel/OkBtn"), active or not.
SceneObject* findObjectByPath(Engine& engine, const std::string& path);

}  // namespace pw
