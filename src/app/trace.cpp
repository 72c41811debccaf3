/*
 * Parses a list of entries into TraceFields, then reads their values from the engine and appends
 * one JSON line per frame. Class and field names are checked once, while parsing; object paths are
 * not, and are looked up again at each read, so an object may come and go during a run.
 * TraceWriter owns the parsed fields and the stream: open comes first, then frame as often as
 * needed, then close, which reports whether the writes succeeded.
 */
#include "app/trace.h"

#include "app/script.h"
#include "app/state_dump.h"
#include "platform/core/engine.h"
#include "platform/core/reflect.h"
#include "platform/core/reflect_json.h"

namespace pw {

using Json = nlohmann::json;

namespace {

// The parser stores the matched word in TraceField::field and traceValue branches on it. "active"
// is what its last else stands for, so a new word needs a branch of its own there.
constexpr const char* kTransformValues[] = {"position", "rotation", "scale", "localPosition", "active"};
// The error text in parseTraceFields spells out 256, so the two change together.
constexpr std::size_t kMaxFields = 256;

std::string trim(std::string s) {
    auto a = s.find_first_not_of(" \t");
    auto b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty string gives one empty piece.
// The result therefore has at least one element.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

// One dotted part into a value: a key of a record, an index of a list, x/y/z/w of a vector.
Json descend(const Json& v, const std::string& part) {
    // Indexing a const JSON object with a key it lacks is undefined, so contains is asked first.
    if (v.is_object()) return v.contains(part) ? v[part] : Json(nullptr);
    if (v.is_array()) {
        // Only digits, at most eight of them, reach stoul, so it cannot throw: "2" is index 2,
        // while "-1" gives null.
        std::size_t i = 0;
        if (part == "x") i = 0;
        else if (part == "y") i = 1;
        else if (part == "z") i = 2;
        else if (part == "w") i = 3;
        else if (!part.empty() && part.find_first_not_of("0123456789") == std::string::npos && part.size() < 9)
            i = std::stoul(part);
        else return nullptr;
        return i < v.size() ? v[i] : Json(nullptr);
    }
    // A number, string or null has nothing inside, so once a part fails the parts after it give
    // null too.
    return nullptr;
}

}  // namespace

// Blank entries are skipped, and the first bad one rejects the whole list with its reason in why.
// The dotted parts are checked just for being non-empty, as what they reach is known only when a
// value is read.
std::optional<std::vector<TraceField>> parseTraceFields(const std::string& list, std::string& why) {
    std::vector<TraceField> out;
    for (std::string entry : split(list, ',')) {
        entry = trim(entry);
        if (entry.empty()) continue;
        TraceField f;
        f.text = entry;
        auto bad = [&](const std::string& reason) {
            why = "--trace-fields \"" + entry + "\": " + reason;
            return std::nullopt;
        };
        std::string rest;
        // A colon selects the component form: "Dog:StatusC.health.x" gives path "Dog", class
        // "StatusC", field "health" and the one part "x".
        if (auto colon = entry.find(':'); colon != std::string::npos) {
            f.path = entry.substr(0, colon);
            auto parts = split(entry.substr(colon + 1), '.');
            if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) return bad("write Path:Class.field");
            f.className = parts[0];
            f.field = parts[1];
            f.parts.assign(parts.begin() + 2, parts.end());
            const ComponentClass* cls = ClassRegistry::instance().find(f.className);
            if (!cls) return bad("no component class \"" + f.className + "\"");
            if (!cls->findField(f.field)) return bad(f.className + " declares no field \"" + f.field + "\"");
        } else {
            // Path.position[.y]: the rightmost transform word followed only by dotted parts.
            std::size_t best = std::string::npos;
            // Taking the rightmost match lets an object's own name contain such a word:
            // "Box.position.position.y" gives path "Box.position", field "position" and part "y".
            for (const char* word : kTransformValues) {
                const std::string needle = std::string(".") + word;
                for (auto p = entry.find(needle); p != std::string::npos; p = entry.find(needle, p + 1)) {
                    const std::size_t after = p + needle.size();
                    // The word must end the entry or be followed by a dot, so ".positions" does
                    // not match.
                    if ((after == entry.size() || entry[after] == '.') && (best == std::string::npos || p > best)) {
                        best = p;
                        f.field = word;
                    }
                }
            }
            if (best == std::string::npos)
                return bad("write Path:Class.field or Path.position (rotation, scale, localPosition, active)");
            f.path = entry.substr(0, best);
            // In "Dog.position.y" best is 3, so the tail starts at 3 + 1 + 8 = 12 and is ".y"; its
            // leading dot is dropped before the split.
            std::string tail = entry.substr(best + 1 + f.field.size());
            if (!tail.empty()) {
                auto parts = split(tail.substr(1), '.');
                f.parts = parts;
            }
        }
        if (f.path.empty()) return bad("no object path");
        for (const auto& p : f.parts)
            if (p.empty()) return bad("an empty dotted part");
        out.push_back(std::move(f));
        // Tested after the push, so 256 entries pass and the 257th fails.
        if (out.size() > kMaxFields) {
            why = "--trace-fields: more than 256 entries";
            return std::nullopt;
        }
    }
    if (out.empty()) {
        why = "--trace-fields names nothing to trace";
        return std::nullopt;
    }
    return out;
}

Json traceValue(Engine& engine, const TraceField& f) {
    SceneObject* o = findObjectByPath(engine, f.path);
    if (!o || o->destroyed()) return nullptr;
    RefPathNames paths;
    Json v;
    // An empty class name marks the transform form of an entry.
    if (f.className.empty()) {
        const Transform& t = o->transform();
        if (f.field == "position") v = FieldCodec<Vec3>::write(t.position());
        else if (f.field == "rotation") v = FieldCodec<Vec3>::write(t.eulerAngles());
        else if (f.field == "scale") v = FieldCodec<Vec3>::write(t.lossyScale());
        else if (f.field == "localPosition") v = FieldCodec<Vec3>::write(t.localPosition());
        else v = o->activeInHierarchy();
    } else {
        Component* c = o->getByName(f.className);
        if (!c) return nullptr;
        const FieldInfo* info = c->componentClass().findField(f.field);
        if (!info) return nullptr;
        v = info->write(c);
    }
    for (const auto& p : f.parts) v = descend(v, p);
    shortenFloats(v);
    return v;
}

bool TraceWriter::open(const std::string& file, std::vector<TraceField> fields, std::string& why) {
    m_out.open(file, std::ios::binary | std::ios::trunc);
    if (!m_out) {
        why = "cannot open " + file + " for writing";
        return false;
    }
    // The fields are taken over only once the file is open; a failed open leaves the earlier ones
    // in place.
    m_fields = std::move(fields);
    return true;
}

void TraceWriter::frame(Engine& engine) {
    // Without an open file this does nothing, so it may be called whether or not a trace was asked
    // for.
    if (!m_out.is_open()) return;
    Json head = {{"frame", engine.time().frameCount}, {"time", engine.time().time}};
    shortenFloats(head);
    std::string line = "{\"frame\":" + head["frame"].dump() + ",\"time\":" + head["time"].dump();
    // The line is joined by hand because a JSON object would sort the entries by key and lose the
    // order they were given in.
    for (const auto& f : m_fields) line += "," + Json(f.text).dump() + ":" + traceValue(engine, f).dump();
    line += "}\n";
    m_out << line;
}

bool TraceWriter::close(std::string& why) {
    if (!m_out.is_open()) return true;
    // Flushing first pushes buffered text out while the stream can still report an error. A failed
    // write in an earlier frame also leaves the stream in its failed state, so this one check
    // covers the whole run.
    m_out.flush();
    bool ok = bool(m_out);
    m_out.close();
    if (!ok) why = "the trace could not be written whole";
    return ok;
}

}  // namespace pw
