// The trace (--trace FILE --trace-fields LIST): one JSON line per frame with chosen values, so a
// curve (a jump's height, a need's drain) reads from one run.
//
// LIST is comma-separated; each entry names an object by its path from the root and then either
//   ":Class.field"     a declared field of the object's first component of that class
//   ".position"        the world position (also ".rotation" in Euler degrees, ".scale",
//                      ".localPosition", ".active")
// followed by dotted parts into the value: ".y" of a vector, ".2" of a list, ".name" of a record.
//   Dog:StatusC.health, Dog.position.y, GameManager:QuestManager.TargetsAchieved
// Each line: {"frame": 1, "time": 0.0166667, "<entry>": value, ...} in the order given; a value
// whose object or component is not there that frame is null.
#pragma once
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pw {

class Engine;

struct TraceField {
    std::string text;                // the entry as given
    std::string path;                // object path
    std::string className;           // empty: a transform value
    std::string field;               // field name, or position / rotation / scale / localPosition / active
    std::vector<std::string> parts;  // dotted parts into the value
};

// Parses LIST; nothing and the reason for an entry that names no class or field the game has.
std::optional<std::vector<TraceField>> parseTraceFields(const std::string& list, std::string& why);

// The value of one entry now (null when its object or component is missing).
nlohmann::json traceValue(Engine& engine, const TraceField& f);

class TraceWriter {
public:
    bool open(const std::string& file, std::vector<TraceField> fields, std::string& why);
    void frame(Engine& engine);
    bool close(std::string& why);

private:
    std::ofstream m_out;
    std::vector<TraceField> m_fields;
};

}  // namespace pw
