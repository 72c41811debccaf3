/*
 * Builds one JSON text from the running engine and hands it to an atomic file write. stateDumpText
 * first gathers key and value pairs in a list, then lays them out by hand, because the objects
 * take one line each while other values are indented over several. Objects come from a walk of the
 * scene tree, and dumpObject turns each into JSON through the fields its component classes
 * declare. The order of the list is the order in the file.
 */
#include "app/state_dump.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/reflect_json.h"
#include "platform/storage/paths.h"
#include "platform/storage/save_notices.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace pw {

using Json = nlohmann::json;

namespace {

// Climbs the parent links and puts each name in front, so Ball under Yard under World gives
// "World/Yard/Ball" and a root gives its bare name.
std::string pathOf(const SceneObject& o) {
    std::string path = o.name();
    for (const SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// A parent is listed before its children. A destroyed object ends the walk there, so its whole
// subtree is left out with it. The pointers are borrowed and hold only while the scene is
// unchanged.
void collect(const SceneObject& o, std::vector<const SceneObject*>& out) {
    if (o.destroyed()) return;
    out.push_back(&o);
    for (const Transform* c : o.transform().children()) collect(c->object(), out);
}

// FNV-1a over the engine's text form: equal digests, equal states.
std::string randomDigest() {
    std::ostringstream ss;
    ss << Random::engine();
    std::uint64_t h = 1469598103934665603ull;
    // The unsigned type keeps bytes above 127 from being sign-extended into the upper bits of the
    // hash.
    for (unsigned char c : ss.str()) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    // Zero padding gives sixteen digits for every hash, which with the terminating null fills the
    // 17 bytes.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

void shortenFloats(Json& j) {
    if (j.is_number_float()) {
        double d = j.get<double>();
        float f = float(d);
        // A double that is not exactly a float is left alone: 0.1 narrows and widens to
        // 0.10000000149011612, which differs, so it keeps its own digits.
        if (std::isfinite(d) && double(f) == d) {
            char buf[32];
            // to_chars writes no terminating null, so one is put at the end it returns before
            // strtod reads the buffer.
            auto r = std::to_chars(buf, buf + sizeof buf, f);
            *r.ptr = '\0';
            // The float 0.1f arrives as 0.10000000149011612, becomes the text "0.1" and is stored
            // as the double 0.1. A second pass would leave that value as it is.
            j = std::strtod(buf, nullptr);
        }
    } else if (j.is_array() || j.is_object()) {
        for (auto& v : j) shortenFloats(v);
    }
}

Json dumpObject(const SceneObject& o) {
    RefPathNames paths;
    Json j = Json::object();
    const Transform& t = o.transform();
    j["path"] = pathOf(o);
    j["name"] = o.name();
    j["tag"] = o.tag();
    j["layer"] = o.layer();
    j["active"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    j["position"] = FieldCodec<Vec3>::write(t.position());
    j["rotation"] = FieldCodec<Vec3>::write(t.eulerAngles());
    j["scale"] = FieldCodec<Vec3>::write(t.lossyScale());
    Json comps = Json::array();
    for (const auto& c : o.components()) {
        // A destroyed component can still be in the object's list, so it is passed over here.
        if (c->destroyed()) continue;
        Json cj = Json::object();
        cj["class"] = std::string(c->className());
        cj["enabled"] = c->enabled();
        Json fields = Json::object();
        // The JSON object sorts its keys, so fields come out by name and not in the order the
        // class declares them.
        for (const auto& f : c->componentClass().fields) fields[f.name] = f.write(c.get());
        cj["fields"] = std::move(fields);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    // One pass over the finished object reaches the transform values and the component fields at
    // any depth.
    shortenFloats(j);
    return j;
}

std::string stateDumpText(Engine& engine, double wallClockSeconds) {
    Engine::Scope scope(engine);
    const TimeState& t = engine.time();
    // Top-level keys in sorted order; "objects" one object a line, the rest indented.
    std::vector<std::pair<std::string, Json>> keys;
    Json clock = {{"frame", t.frameCount},           {"time", t.time},
                  {"realTime", t.unscaledTime},      {"fixedTime", t.fixedTime},
                  {"deltaTime", t.deltaTime},        {"unscaledDeltaTime", t.unscaledDeltaTime},
                  {"fixedDeltaTime", t.fixedDeltaTime}, {"timeScale", t.timeScale},
                  {"paused", engine.paused()}};
    shortenFloats(clock);
    // The list is not sorted afterwards, so the order of these emplace_back calls is the order in
    // the file. A new key has to be added at its sorted place.
    keys.emplace_back("clock", clock);
    keys.emplace_back("frame", t.frameCount);
    // Starting from an array makes an empty log print as [] and not as null.
    Json lines = Json::array();
    for (const auto& l : log::lines()) lines.push_back({{"level", log::levelName(l.level)}, {"category", l.category}, {"text", l.text}});
    keys.emplace_back("log", std::move(lines));
    // What the screen's "Saved data" window tells the player about the stores.
    Json notices = Json::array();
    for (const auto& n : engine.wallet().notices()) notices.push_back(n);
    for (const auto& n : engine.settings().notices()) notices.push_back(n);
    for (const auto& n : save_notices::current()) notices.push_back(n);
    keys.emplace_back("notices", std::move(notices));
    // The null only holds the sorted place; the writing loop tests for this key and puts the
    // object lines there.
    keys.emplace_back("objects", nullptr);  // written below
    keys.emplace_back("random", Json{{"seed", Random::currentSeed()}, {"digest", randomDigest()}});
    keys.emplace_back("scene", engine.sceneName());
    Json settings = Json::object();
    for (const auto& e : engine.settings().snapshot())
        std::visit([&](const auto& v) { settings[e.key] = v; }, e.value);
    shortenFloats(settings);
    keys.emplace_back("settings", settings);
    // Classes that declare showInStateDump() publish the fields of their first live component
    // under "state", walked in class-name order.
    Json state = Json::object();
    for (const ComponentClass* cls : ClassRegistry::instance().all()) {
        if (!cls->inStateDump) continue;
        for (const auto& o : engine.objects()) {
            if (o->destroyed()) continue;
            if (Component* c = o->getByName(cls->name)) {
                Json fields = Json::object();
                for (const auto& f : c->componentClass().fields) fields[f.name] = f.write(c);
                state[cls->name] = fields;
                // The first object that has the class settles it. A class with no such object gets
                // no key under "state".
                break;
            }
        }
    }
    keys.emplace_back("state", state);
    keys.emplace_back("time", t.time);
    // It comes before "wallet" because a capital C sorts ahead of a small e.
    if (wallClockSeconds >= 0) keys.emplace_back("wallClock", wallClockSeconds);
    Json wallet = Json::object();
    for (const auto& [currency, amount] : engine.wallet().snapshot()) wallet[currency] = amount;
    keys.emplace_back("wallet", wallet);

    std::vector<const SceneObject*> objects;
    for (SceneObject* root : engine.rootObjects()) collect(*root, objects);

    std::string out = "{\n";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [key, value] = keys[i];
        out += "  " + Json(key).dump() + ": ";
        if (key == "objects") {
            out += "[";
            // The separator goes before each object except the first. dump() without an indent
            // writes no line breaks and escapes those inside strings, so an object stays on one
            // line.
            for (std::size_t k = 0; k < objects.size(); ++k)
                out += (k ? ",\n    " : "\n    ") + dumpObject(*objects[k]).dump();
            out += objects.empty() ? "]" : "\n  ]";
        } else if (key == "wallClock") {
            out += value.dump();
        } else {
            // Indented as a member of the top level.
            std::string text = value.dump(2);
            // Each line break gains two spaces, and p moves past the three characters just
            // written; otherwise the same break would be found again without end. Breaks inside
            // strings are already escaped, so just the layout is changed.
            for (std::size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += 3) text.replace(p, 1, "\n  ");
            out += text;
        }
        out += i + 1 < keys.size() ? ",\n" : "\n";
    }
    out += "}\n";
    return out;
}

bool dumpState(Engine& engine, const std::string& file, std::string& error, double wallClockSeconds) {
    return writeFileAtomic(file, stateDumpText(engine, wallClockSeconds), &error);
}

}  // namespace pw
