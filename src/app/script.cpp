#include "app/script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/key.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace pw {

namespace {

using Json = nlohmann::json;

const char* kKinds[] = {"wait", "call", "expect", "press", "holdAxis", "holdKey", "holdButton", "touch"};

std::string kindOf(const Json& a) {
    for (const char* k : kKinds)
        if (a.contains(k)) return k;
    return "";
}

bool jsonEquals(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= 1e-4 * std::max(1.0, std::abs(b.get<double>()));
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!jsonEquals(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

Value toValue(const Json& j) {
    if (j.is_null()) return {};
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return int(j.get<long long>());
    if (j.is_number()) return j.get<float>();
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.rfind('@', 0) == 0) return Ref<SceneObject>(findObjectByPath(Engine::current(), s.substr(1)));
        return s;
    }
    if (j.is_array() && j.size() == 3 && j[0].is_number()) return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return {};
}

}  // namespace

SceneObject* findObjectByPath(Engine& engine, const std::string& path) {
    std::string_view p = path;
    if (!p.empty() && p[0] == '/') p.remove_prefix(1);
    std::string_view first = p.substr(0, p.find('/'));
    std::string_view rest = first.size() < p.size() ? p.substr(first.size() + 1) : std::string_view();
    for (SceneObject* root : engine.rootObjects()) {
        if (root->name() != first) continue;
        if (rest.empty()) return root;
        if (Transform* t = root->transform().find(rest)) return &t->object();
    }
    return nullptr;
}

std::optional<Script> Script::load(const std::string& file, std::vector<std::string>& errors) {
    std::ifstream in(file);
    if (!in) {
        errors.push_back(file + ": cannot open the script");
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    Json doc;
    try {
        doc = Json::parse(ss.str(), nullptr, true, true);
    } catch (const Json::parse_error& e) {
        errors.push_back(file + ": not valid JSON: " + e.what());
        return std::nullopt;
    }
    return parse(doc, file, errors);
}

std::optional<Script> Script::parse(const Json& doc, const std::string& file, std::vector<std::string>& errors) {
    Script s;
    const Json* list = &doc;
    if (doc.is_object() && doc.contains("actions")) list = &doc["actions"];
    if (!list->is_array()) {
        errors.push_back(file + ": a script is a list of actions");
        return std::nullopt;
    }
    std::size_t before = errors.size();
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& a = (*list)[i];
        std::string where = file + ": /" + std::to_string(i);
        if (!a.is_object()) {
            errors.push_back(where + ": an action is an object");
            continue;
        }
        std::string kind = kindOf(a);
        if (kind.empty()) {
            errors.push_back(where + ": unknown action (one of wait, call, expect, press, holdAxis, holdKey, holdButton, touch)");
            continue;
        }
        auto need = [&](const char* key, bool (Json::*is)() const noexcept, const char* what) {
            if (!a.contains(key) || !(a[key].*is)()) errors.push_back(where + ": \"" + key + "\" must be " + what);
        };
        if (kind == "wait") need("wait", &Json::is_number, "a number of seconds");
        if (kind == "call") {
            need("call", &Json::is_string, "an object path");
            need("op", &Json::is_string, "an operation name");
        }
        if (kind == "press") need("press", &Json::is_string, "an object path");
        if (kind == "holdAxis") {
            need("holdAxis", &Json::is_string, "an axis name");
            need("value", &Json::is_number, "a number");
            need("seconds", &Json::is_number, "a number of seconds");
        }
        if (kind == "holdKey" || kind == "holdButton") {
            need(kind.c_str(), &Json::is_string, "a name");
            need("seconds", &Json::is_number, "a number of seconds");
        }
        if (kind == "holdKey" && a["holdKey"].is_string() && !keyFromName(a["holdKey"].get<std::string>()))
            errors.push_back(where + ": unknown key \"" + a["holdKey"].get<std::string>() + "\"");
        if (kind == "touch" && (!a["touch"].is_array() || a["touch"].size() != 2))
            errors.push_back(where + ": \"touch\" must be [x, y]");
        if (kind == "expect") {
            const Json& e = a["expect"];
            bool known = e.is_object() && (e.contains("setting") || e.contains("wallet") || e.contains("active") ||
                                           e.contains("field") || e.contains("log"));
            if (!known) errors.push_back(where + ": an expectation names a setting, wallet, active, field or log");
            else if (!e.contains("log") && !e.contains("equals")) errors.push_back(where + ": an expectation needs \"equals\"");
            if (e.is_object() && e.contains("field") && (!e.contains("component") || !e.contains("name")))
                errors.push_back(where + ": a field expectation needs \"component\" and \"name\"");
        }
        double at = -1;
        if (a.contains("at")) {
            if (!a["at"].is_number()) errors.push_back(where + ": \"at\" must be a number of seconds");
            else at = a["at"].get<double>();
        }
        s.m_actions.push_back({a, where, at});
    }
    if (errors.size() != before) return std::nullopt;
    return s;
}

bool Script::step(Engine& engine, double now) {
    m_now = now;
    if (!m_failure.empty()) return false;
    while (m_next < m_actions.size() && now + 1e-9 >= m_waitUntil) {
        const ScriptAction& a = m_actions[m_next];
        if (a.at >= 0 && now + 1e-9 < a.at) break;
        ++m_next;
        if (!run(engine, a)) return false;
    }
    return true;
}

bool Script::run(Engine& engine, const ScriptAction& a) {
    const Json& j = a.json;
    std::string kind = kindOf(j);
    auto fail = [&](const std::string& why) {
        m_failure = a.where + ": " + why;
        log::error("script", "{}", m_failure);
        return false;
    };
    if (kind == "wait") {
        m_waitUntil = m_now + j["wait"].get<double>();
        return true;
    }
    if (kind == "call") {
        std::string path = j["call"].get<std::string>();
        SceneObject* o = findObjectByPath(engine, path);
        if (!o) return fail("no object \"" + path + "\"");
        Value arg = j.contains("arg") ? toValue(j["arg"]) : Value{};
        std::string op = j["op"].get<std::string>();
        if (j.contains("component")) {
            Component* c = o->getByName(j["component"].get<std::string>());
            if (!c) return fail("object \"" + path + "\" has no component " + j["component"].get<std::string>());
            if (!c->call(op, arg)) return fail(std::string(c->className()) + " has no operation \"" + op + "\" taking that argument");
        } else if (o->sendMessage(op, arg) == 0) {
            return fail("no component of \"" + path + "\" has the operation \"" + op + "\"");
        }
        log::info("script", "called {}.{}", path, op);
        return true;
    }
    if (kind == "expect") {
        const Json& e = j["expect"];
        Json actual;
        std::string what;
        if (e.contains("setting")) {
            std::string key = e["setting"].get<std::string>();
            what = "setting \"" + key + "\"";
            const Json& want = e["equals"];
            if (want.is_string()) actual = engine.settings().getString(key);
            else if (want.is_number_integer()) actual = engine.settings().getInt(key);
            else actual = engine.settings().getFloat(key);
        } else if (e.contains("wallet")) {
            std::string cur = e["wallet"].get<std::string>();
            what = "wallet \"" + cur + "\"";
            actual = engine.wallet().get(cur);
        } else if (e.contains("active")) {
            std::string path = e["active"].get<std::string>();
            what = "active flag of \"" + path + "\"";
            SceneObject* o = findObjectByPath(engine, path);
            if (!o) return fail("expectation on " + what + ": no such object");
            actual = o->activeInHierarchy();
        } else if (e.contains("field")) {
            std::string path = e["field"].get<std::string>();
            std::string cls = e["component"].get<std::string>(), name = e["name"].get<std::string>();
            what = "field " + path + ":" + cls + "." + name;
            SceneObject* o = findObjectByPath(engine, path);
            Component* c = o ? o->getByName(cls) : nullptr;
            if (!c) return fail("expectation on " + what + ": no such component");
            const FieldInfo* f = c->componentClass().findField(name);
            if (!f) return fail("expectation on " + what + ": no such field");
            actual = f->write(c);
        } else {
            std::string text = e["log"].get<std::string>();
            if (!log::contains(text)) return fail("expectation failed: the log has no line containing \"" + text + "\"");
            ++m_passed;
            return true;
        }
        if (!jsonEquals(actual, e["equals"]))
            return fail("expectation failed: " + what + " is " + actual.dump() + ", expected " + e["equals"].dump());
        ++m_passed;
        log::info("script", "expectation met: {} = {}", what, actual.dump());
        return true;
    }
    return runInput(engine, a, kind) ? true : fail(m_failure.empty() ? "input action failed" : m_failure);
}

}  // namespace pw
