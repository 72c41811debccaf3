// Reading and checking scripts (the whole file before anything runs), then running them: calls,
// sets, marks and expectations. Input actions are in script_input.cpp.
//
// Contents: 1. helpers  2. the reader  3. probes and tests  4. running  5. the private data dir
#include "app/script.h"

#include <fnmatch.h>
#include <spdlog/fmt/fmt.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/input/key.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace pw {

namespace {

using Json = nlohmann::json;
using Kind = ScriptAction::Kind;
using PKind = ScriptProbe::Kind;

// ---- 1. Helpers -----------------------------------------------------------------------------

constexpr double kMaxSeconds = 86400.0;  // a day of run time: longer is a mistake, not a test
// Upper limit of the "frames" action. It fits a 32-bit long, so the cast from long long in
// parseAction loses nothing. At the runner's default step of 1/60 s it stands for about 46 hours
// of run time.
constexpr long kMaxFrames = 10'000'000;

// Ties a JSON key to an action kind. An action has no separate type entry: the presence of one of
// these keys picks its kind, and the key's value is the action's main operand.
struct ActionName {
    const char* key;
    Kind kind;
};
// A new kind needs a row here, a case in parseAction that reads its keys, and a case in
// Script::run unless runInput takes it. The table also supplies the list of names in the error for
// an unknown action.
constexpr ActionName kActions[] = {
    {"wait", Kind::Wait},         {"frames", Kind::Frames},         {"call", Kind::Call},
    {"set", Kind::Set},           {"timeScale", Kind::TimeScale},   {"screenshot", Kind::Screenshot},
    {"mark", Kind::Mark},         {"expect", Kind::Expect},         {"press", Kind::Press},
    {"holdAxis", Kind::HoldAxis}, {"holdKey", Kind::HoldKey},       {"holdButton", Kind::HoldButton},
    {"touch", Kind::Touch},       {"loadScene", Kind::LoadScene},
    {"fingerDown", Kind::FingerDown}, {"fingerMove", Kind::FingerMove}, {"fingerUp", Kind::FingerUp},
};

struct ProbeName {
    const char* key;
    PKind kind;
};
// The values a script can look at, shared by "expect", "mark" and "set". A new row also needs its
// case in parseProbe if it does not take an object path, in describe() and in readProbe().
constexpr ProbeName kProbes[] = {
    {"setting", PKind::Setting}, {"wallet", PKind::Wallet},     {"field", PKind::Field},
    {"active", PKind::Active},   {"tag", PKind::Tag},           {"position", PKind::Position},
    {"rotation", PKind::Rotation}, {"count", PKind::Count},     {"log", PKind::Log},
    {"timeScale", PKind::TimeScale}, {"scene", PKind::Scene},
};

// Used for the wording of one error message. What counts as a test is decided by the shorter list
// in parseExpect, since "tolerance", "since" and "within" only modify other tests.
const char* kTests[] = {"equals", "near", "tolerance", "min", "max", "oneOf", "isNull", "equalsMark", "since", "changedBy", "within"};

std::string typeName(const Json& j) { return jsonTypeName(j); }

// The margin is 1e-4 up to a magnitude of 1 and relative to the expected value `b` above that: an
// expected 0.5 accepts 0.50005, an expected 5000 accepts 5000.4. Integers go through here too, so
// an expected 20000 also matches 20001.
bool numbersEqual(double a, double b) { return std::abs(a - b) <= 1e-4 * std::max(1.0, std::abs(b)); }

// Numbers compare with the margin of numbersEqual, also inside nested lists, so a stored float
// matches its decimal text. Other types use the exact ==, which means that numbers inside objects
// get no margin.
bool jsonEquals(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return numbersEqual(a.get<double>(), b.get<double>());
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!jsonEquals(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// The tolerance holds for each element by itself, not for the distance between two points: [1, 2,
// 3] is near [1.1, 2.1, 3.1] within 0.2. Values of other types or lists of unequal length are not
// near, whatever the tolerance.
bool jsonNear(const Json& a, const Json& b, double tol) {
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= tol;
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!jsonNear(a[i], b[i], tol)) return false;
        return true;
    }
    return false;
}

// An empty list does not count, so "near": [] is refused when the script is read and no difference
// is taken between two empty lists.
bool isNumberList(const Json& j) {
    if (!j.is_array() || j.empty()) return false;
    for (const auto& x : j)
        if (!x.is_number()) return false;
    return true;
}

// now - then, for numbers and lists of numbers of one length.
std::optional<Json> difference(const Json& now, const Json& then) {
    // Two integers are subtracted as integers, which keeps large counts exact and makes messages
    // print 3 instead of 3.0.
    if (now.is_number_integer() && then.is_number_integer()) return Json(now.get<long long>() - then.get<long long>());
    if (now.is_number() && then.is_number()) return Json(now.get<double>() - then.get<double>());
    // Lists are subtracted element by element: [3, 0, 1] against [1, 0, 1] gives [2.0, 0.0, 0.0].
    // For texts, null or lists of unequal length the result is empty, which check() turns into a
    // failure that is not retried.
    if (isNumberList(now) && isNumberList(then) && now.size() == then.size()) {
        Json d = Json::array();
        for (std::size_t i = 0; i < now.size(); ++i) d.push_back(now[i].get<double>() - then[i].get<double>());
        return d;
    }
    return std::nullopt;
}

// The pattern must cover the whole text, so a search inside a log line needs a star at both ends,
// as in "*saved*". With flags 0 a star also matches slashes. A pattern that fnmatch cannot process
// counts as no match.
bool globMatch(const std::string& pattern, const std::string& text) {
    return ::fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

std::string number(double v) { return fmt::format("{}", v); }

// Finds the declaration of one of the game's own keys, or null for other keys. settingProblem and
// storeSetting both ask here, so the type a value is checked against is also the type it is stored
// as.
const keys::KeyEntry* fixedKey(std::string_view name) {
    for (const auto& k : keys::fixedKeys())
        if (k.name == name) return &k;
    return nullptr;
}

// Why a setting value does not fit the key (the game's keys by their declared type, other keys
// by the JSON type), or nothing.
std::optional<std::string> settingProblem(const std::string& key, const Json& v) {
    // The unsigned test has to come first: a value beyond the range of long long would wrap when
    // read as signed, and 18446744073709551615 would pass as -1.
    auto fitsInt = [&] {
        return v.is_number_integer() && !(v.is_number_unsigned() && v.get<unsigned long long>() > 0x7fffffffULL) &&
               v.get<long long>() >= std::numeric_limits<std::int32_t>::min() &&
               v.get<long long>() <= std::numeric_limits<std::int32_t>::max();
    };
    // A double such as 1e39 has no float counterpart, so it is refused here, before storeSetting
    // converts it.
    auto fitsFloat = [&] { return v.is_number() && std::abs(v.get<double>()) <= std::numeric_limits<float>::max(); };
    // The declared type decides, not the way the number is written: a Float key accepts 1 as well
    // as 1.0, while an Int key refuses 1.0.
    if (const keys::KeyEntry* k = fixedKey(key)) {
        switch (k->type) {
            case keys::KeyType::Int:
                if (!fitsInt()) return "\"" + key + "\" is stored as an integer (32 bits), got " + typeName(v);
                return std::nullopt;
            case keys::KeyType::Float:
                if (!fitsFloat()) return "\"" + key + "\" is stored as a number, got " + typeName(v);
                return std::nullopt;
            case keys::KeyType::String:
                if (!v.is_string()) return "\"" + key + "\" is stored as a text, got " + typeName(v);
                return std::nullopt;
        }
    }
    // For other keys the JSON type picks the check. An integer has to fit 32 bits, so 3000000000
    // is refused while 3000000000.0 passes as a float. True, false, null, lists and objects fit
    // none of the three.
    if (v.is_number_integer() ? fitsInt() : v.is_number() ? fitsFloat() : v.is_string()) return std::nullopt;
    return "a setting is an integer (32 bits), a number or a text, got " + typeName(v);
}

void storeSetting(SettingsStore& s, const std::string& key, const Json& v) {
    const keys::KeyEntry* k = fixedKey(key);
    // The value must have passed settingProblem, since get() throws on a wrong type. The declared
    // type wins over the JSON type: 1 is stored as a float under a Float key and as an integer
    // under a key that is not declared.
    if (k ? k->type == keys::KeyType::String : v.is_string()) s.setString(key, v.get<std::string>());
    else if (k ? k->type == keys::KeyType::Float : v.is_number_float()) s.setFloat(key, v.get<float>());
    else s.setInt(key, std::int32_t(v.get<long long>()));
}

// ---- 2. The reader --------------------------------------------------------------------------

// Reads the keys of one JSON object, each checked for its type; what no one asked for is an
// unknown key.
class Keys {
public:
    // Keeps references to the object and to the shared error list, so both must outlive the
    // reader. `where` is copied, and later changes to the caller's string do not show in the
    // messages.
    Keys(const Json& o, std::string where, std::vector<std::string>& errors)
        : m_o(o), m_where(std::move(where)), m_errors(errors) {}

    // Covers the errors of this reader only. A nested Keys writes to the same list but has its own
    // flag, which is why callers pass a failure on with an error of their own ("see above").
    bool ok() const { return m_ok; }
    // Records the problem and lets reading go on, so one pass can report several mistakes of a
    // script.
    void error(const std::string& why) {
        m_errors.push_back(m_where + ": " + why);
        m_ok = false;
    }
    // Does not mark the key as used, unlike any(). A key that is merely tested with has() is still
    // reported by unknownKeys().
    bool has(const char* key) const { return m_o.contains(key); }
    // Marks the key as known and returns a pointer into the object, or null when the key is
    // absent. A key that is present with the value null gives a pointer to a JSON null, which is
    // not the same thing.
    const Json* any(const char* key) {
        m_used.insert(key);
        auto it = m_o.find(key);
        return it == m_o.end() ? nullptr : &*it;
    }
    // An empty result means either an optional key that is absent, which adds no error, or a
    // problem that has been reported. Callers therefore just keep the default of their field and
    // go on; the comma expressions below report and return in one statement.
    std::optional<std::string> text(const char* key, const char* what, bool required = true) {
        const Json* j = any(key);
        if (!j) return missing(key, what, required), std::nullopt;
        if (!j->is_string()) return wrong(key, what, *j), std::nullopt;
        return j->get<std::string>();
    }
    std::optional<double> num(const char* key, const char* what, double lo, double hi, bool required = true) {
        const Json* j = any(key);
        if (!j) return missing(key, what, required), std::nullopt;
        if (!j->is_number()) return wrong(key, what, *j), std::nullopt;
        double v = j->get<double>();
        // Written as a negated "inside the range", so that a NaN, for which both comparisons are
        // false, is refused as well.
        if (!(v >= lo && v <= hi)) {
            error(fmt::format("\"{}\" must be {} from {} to {}, got {}", key, what, lo, hi, j->dump()));
            return std::nullopt;
        }
        return v;
    }
    std::optional<long long> integer(const char* key, const char* what, long long lo, long long hi, bool required = true) {
        const Json* j = any(key);
        if (!j) return missing(key, what, required), std::nullopt;
        // `hi` is cast to unsigned, so it must not be negative. The unsigned comparison runs
        // before the signed ones, because a huge value would wrap to a negative number in get<long
        // long>(). A number written as 2.0 is not an integer here.
        if (!j->is_number_integer() || (j->is_number_unsigned() && j->get<unsigned long long>() > (unsigned long long)hi) ||
            j->get<long long>() < lo || j->get<long long>() > hi) {
            error(fmt::format("\"{}\" must be {} from {} to {}, got {}", key, what, lo, hi, typeName(*j)));
            return std::nullopt;
        }
        return j->get<long long>();
    }
    std::optional<bool> boolean(const char* key, bool required = true) {
        const Json* j = any(key);
        if (!j) return missing(key, "true or false", required), std::nullopt;
        if (!j->is_boolean()) return wrong(key, "true or false", *j), std::nullopt;
        return j->get<bool>();
    }
    // For keys that are read outside this reader, such as "label" and "actions"; without it
    // unknownKeys() would report them.
    void allow(const char* key) { m_used.insert(key); }
    // Has to run after the other reads, since it reports whatever they left unmarked. That catches
    // misspelt keys and also keys that belong to another kind, such as "activeOnly" beside "tag".
    void unknownKeys(const char* what) {
        for (const auto& [k, v] : m_o.items())
            if (!m_used.count(k)) error("unknown key \"" + k + "\" in " + what);
    }

private:
    void missing(const char* key, const char* what, bool required) {
        if (required) error(std::string("needs \"") + key + "\" (" + what + ")");
    }
    void wrong(const char* key, const char* what, const Json& j) {
        error(std::string("\"") + key + "\" must be " + what + ", got " + typeName(j));
    }
    const Json& m_o;
    std::string m_where;
    std::vector<std::string>& m_errors;
    std::set<std::string> m_used;
    bool m_ok = true;
};

// Whether `j` has the form of an argument of kind `k` (objects are resolved when the call runs).
std::optional<std::string> argFormProblem(const Json& j, ArgKind k) {
    switch (k) {
        case ArgKind::None: return std::string("the operation takes no argument");
        case ArgKind::Int:
            if (j.is_number_integer() && !(j.is_number_unsigned() && j.get<unsigned long long>() > 0x7fffffffULL) &&
                j.get<long long>() >= std::numeric_limits<int>::min() && j.get<long long>() <= std::numeric_limits<int>::max())
                return std::nullopt;
            return "wants an integer, got " + typeName(j);
        case ArgKind::Float:
            if (j.is_number() && std::abs(j.get<double>()) <= std::numeric_limits<float>::max()) return std::nullopt;
            return "wants a number, got " + typeName(j);
        case ArgKind::Bool:
            if (j.is_boolean()) return std::nullopt;
            return "wants true or false, got " + typeName(j);
        case ArgKind::String:
            if (j.is_string()) return std::nullopt;
            return "wants a text, got " + typeName(j);
        case ArgKind::Vec3:
            if (isNumberList(j) && j.size() == 3) return std::nullopt;
            return "wants a vector [x, y, z], got " + typeName(j);
        case ArgKind::Object:
            if (j.is_string() || j.is_null()) return std::nullopt;
            return "wants an object path or null, got " + typeName(j);
    }
    // The cases above all return, so this is reached only by a value outside the listed kinds.
    return std::string("unknown parameter kind");
}

// The form of an argument whose parameter is not known yet (a call to every component).
std::optional<std::string> anyArgFormProblem(const Json& j) {
    // Looser than argFormProblem, because the receivers and their parameters are found when the
    // call runs; argValue then checks again with the real kind. A whole number must already fit an
    // int here, even if the parameter turns out to be a float: 3000000000 is refused, 3000000000.0
    // is not.
    if (j.is_null() || j.is_boolean() || j.is_string()) return std::nullopt;
    if (j.is_number()) return argFormProblem(j, j.is_number_integer() ? ArgKind::Int : ArgKind::Float);
    if (isNumberList(j) && j.size() == 3) return std::nullopt;
    return "an argument is a number, true/false, a text, an object path, null or [x, y, z]; got " + typeName(j);
}

// Looks for exactly one key of kProbes and reads its value plus the extra keys of that kind. It
// leaves unknownKeys() to the caller, whose object may hold tests or a mark's name too. The result
// is the state of the whole reader, so an error reported before this call also makes it false.
bool parseProbe(Keys& k, ScriptProbe& p, const char* what) {
    int found = 0;
    for (const auto& n : kProbes)
        if (k.has(n.key)) {
            ++found;
            p.kind = n.kind;
        }
    if (found != 1) {
        std::string list;
        for (const auto& n : kProbes) list += (list.empty() ? "" : ", ") + std::string(n.key);
        k.error(std::string(what) + (found ? " names one value, not several" : " names a value") + " (one of " + list + ")");
        return false;
    }
    // With a single match, the kind leads back to its key, which then serves for reading the value
    // and for the messages.
    const char* key = "";
    for (const auto& n : kProbes)
        if (n.kind == p.kind) key = n.key;
    switch (p.kind) {
        // These two need no target, so the value is a plain true, as in {"scene": true}. any()
        // cannot return null here, because the key was found above.
        case PKind::TimeScale:
        case PKind::Scene: {
            const Json* j = k.any(key);
            if (!j->is_boolean() || !j->get<bool>()) k.error(std::string("\"") + key + "\" must be true");
            break;
        }
        case PKind::Setting: if (auto s = k.text(key, "a setting's key")) p.target = *s; break;
        case PKind::Wallet: if (auto s = k.text(key, "a currency")) p.target = *s; break;
        case PKind::Count: if (auto s = k.text(key, "a name pattern")) p.target = *s; break;
        case PKind::Log: if (auto s = k.text(key, "a line pattern")) p.target = *s; break;
        default: if (auto s = k.text(key, "an object path")) p.target = *s; break;
    }
    // The class is known to the registry before a scene exists, so a wrong class name is reported
    // at once. The object and the field name are looked up by findField when the action runs.
    if (p.kind == PKind::Field) {
        if (auto s = k.text("component", "a component class")) p.component = *s;
        if (auto s = k.text("name", "a field name")) p.name = *s;
        if (!p.component.empty() && !ClassRegistry::instance().find(p.component))
            k.error("no component class \"" + p.component + "\"");
    }
    // The axis becomes the index into the vector that readProbe uses, so "y" is stored as 1.
    // readProbe returns the whole vector for a negative axis.
    if (p.kind == PKind::Position || p.kind == PKind::Rotation) {
        if (auto s = k.text("axis", "\"x\", \"y\" or \"z\"", false)) {
            if (*s == "x") p.axis = 0;
            else if (*s == "y") p.axis = 1;
            else if (*s == "z") p.axis = 2;
            else k.error("\"axis\" must be \"x\", \"y\" or \"z\", got \"" + *s + "\"");
        }
    }
    if (p.kind == PKind::Count)
        if (auto b = k.boolean("activeOnly", false)) p.activeOnly = *b;
    return k.ok();
}

// Copies the tests it accepts into a.expect under their own names, where check() looks them up
// again. "within" goes into a.seconds instead, and a value above 0 there makes step() retry the
// expectation.
void parseExpect(Keys& outer, ScriptAction& a, const std::set<std::string>& marks, std::vector<std::string>& errors,
                 const std::string& where) {
    // parseAction chose this kind because the key is present, so the pointer is not null.
    const Json* e = outer.any("expect");
    if (!e->is_object()) {
        outer.error("\"expect\" must be an object, got " + typeName(*e));
        return;
    }
    Keys k(*e, where + ": expect", errors);
    // The result is not used on purpose of order: the tests below are read even if the probe is
    // wrong, and their errors end up in the same report.
    parseProbe(k, a.probe, "an expectation");
    bool anyTest = false;
    for (const char* t : {"equals", "oneOf", "isNull", "equalsMark", "changedBy", "near", "min", "max"})
        anyTest |= k.has(t);
    // Takes a JSON value of whatever type, including null; the comparison in check() copes with
    // mixed types.
    if (const Json* j = k.any("equals")) a.expect["equals"] = *j;
    if (const Json* j = k.any("near")) {
        if (!j->is_number() && !isNumberList(*j)) k.error("\"near\" must be a number or a list of numbers, got " + typeName(*j));
        else a.expect["near"] = *j;
        // "tolerance" is required beside "near", and check() relies on that when it reads it with
        // at().
        if (auto t = k.num("tolerance", "a number", 0, std::numeric_limits<double>::max())) a.expect["tolerance"] = *t;
    } else if (k.has("tolerance")) {
        // Marks the stray key as used, so that it gives this one message and not an "unknown key"
        // as well.
        k.any("tolerance");
        k.error("\"tolerance\" goes with \"near\"");
    }
    for (const char* bound : {"min", "max"})
        if (auto v = k.num(bound, "a number", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false))
            a.expect[bound] = *v;
    if (const Json* j = k.any("oneOf")) {
        if (!j->is_array() || j->empty()) k.error("\"oneOf\" must be a list of values, got " + typeName(*j));
        else a.expect["oneOf"] = *j;
    }
    if (auto b = k.boolean("isNull", false)) a.expect["isNull"] = *b;
    // `marks` holds the names set by the actions before this one in the file. Since actions run in
    // file order and a failed mark stops the script, the name checked here is sure to be in
    // m_marks when check() asks for it.
    for (const char* m : {"equalsMark", "since"})
        if (auto s = k.text(m, "a mark's name", false)) {
            if (!marks.count(*s)) k.error(std::string("\"") + m + "\" names \"" + *s + "\", which no earlier mark sets");
            a.expect[m] = *s;
        }
    // check() compares "changedBy" with the difference that "since" produces; without a mark there
    // would be nothing to subtract.
    if (auto d = k.num("changedBy", "a number", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false)) {
        a.expect["changedBy"] = *d;
        if (!k.has("since")) k.error("\"changedBy\" needs \"since\": the mark it is counted from");
    }
    if (auto w = k.num("within", "a number of seconds", 0, kMaxSeconds, false)) a.seconds = *w;
    if (!anyTest && a.probe.kind != PKind::Log) {
        std::string list;
        for (const char* t : kTests) list += (list.empty() ? "" : ", ") + std::string(t);
        k.error("an expectation needs a test (" + list + ")");
    }
    // A log pattern alone means "at least one such line". With "since" the count is a difference,
    // so it then means at least one line more than at the mark.
    if (a.probe.kind == PKind::Log && !anyTest) a.expect["min"] = 1;
    k.unknownKeys("an expectation");
    // The details are already in the shared list; this marks the outer reader as failed too.
    if (!k.ok()) outer.error("the expectation is not valid (see above)");
}

// With a component named, the arguments can be checked against the declared parameters here.
// Without one, runCall offers the operation to the object's components, and only the general form
// of the arguments can be checked.
void parseCall(Keys& k, ScriptAction& a) {
    if (auto s = k.text("call", "an object path")) a.text = *s;
    if (auto s = k.text("op", "an operation name")) a.op = *s;
    if (auto s = k.text("component", "a component class", false)) a.component = *s;
    // "arg": [1, 2, 3] is one vector, while "args": [1, 2, 3] is three numbers. "arg": null passes
    // one argument, the empty object, whereas leaving both keys out passes none.
    const Json* arg = k.any("arg");
    const Json* args = k.any("args");
    if (arg && args) k.error("give \"arg\" (one value) or \"args\" (a list), not both");
    if (args && !args->is_array()) {
        k.error("\"args\" must be a list of values, got " + typeName(*args));
        // From here on the call is treated as having no list, so assign() below does not walk a
        // value that is not an array.
        args = nullptr;
    }
    a.hasArgList = args != nullptr;
    if (arg) a.args.push_back(*arg);
    if (args) a.args.assign(args->begin(), args->end());
    // With the class named, the arguments are checked against the declared parameters now.
    const OpInfo* info = nullptr;
    // `info` stays null for an unknown class or operation. That error is reported here, and the
    // arguments still get the general check further down.
    if (!a.component.empty()) {
        const ComponentClass* cls = ClassRegistry::instance().find(a.component);
        if (!cls) k.error("no component class \"" + a.component + "\"");
        else if (!a.op.empty() && !(info = cls->findOp(a.op)))
            k.error(a.component + " has no operation \"" + a.op + "\"");
    }
    if (info) {
        if (a.args.size() != info->params.size()) {
            k.error(fmt::format("{}.{} takes {} argument{}, given {}{}", a.component, info->signature(), info->params.size(),
                                info->params.size() == 1 ? "" : "s", a.args.size(),
                                info->params.size() > 1 && !a.hasArgList ? " (give them as \"args\": [...])" : ""));
            // With a different count the arguments do not line up with the parameters, so checking
            // them one by one would index out of step.
            return;
        }
        for (std::size_t i = 0; i < a.args.size(); ++i)
            if (auto why = argFormProblem(a.args[i], info->params[i]))
                k.error(fmt::format("{}.{}: argument {} {}", a.component, info->signature(), i + 1, *why));
    } else {
        for (std::size_t i = 0; i < a.args.size(); ++i)
            if (auto why = anyArgFormProblem(a.args[i]))
                k.error(a.hasArgList ? fmt::format("argument {}: {}", i + 1, *why) : *why);
    }
}

// Fills `a` from one JSON object and adds the name to `marks` if it is a mark. Problems go to
// `errors` and may leave `a` half filled; Script::parse drops the whole script in that case.
void parseAction(const Json& j, ScriptAction& a, std::set<std::string>& marks, std::vector<std::string>& errors) {
    std::string where = a.where;
    // The label becomes part of a.where before Keys copies it, so it shows in the errors of the
    // reader and, through fail(), in those of the run.
    if (auto it = j.find("label"); it != j.end()) {
        if (!it->is_string()) errors.push_back(where + ": \"label\" must be a text, got " + typeName(*it));
        else a.where += " \"" + it->get<std::string>() + "\"";
    }
    Keys k(j, a.where, errors);
    k.allow("label");
    int found = 0;
    for (const auto& n : kActions)
        if (j.contains(n.key)) {
            ++found;
            a.kind = n.kind;
        }
    // "timeScale" is both an action and a probe; an action never carries a probe's key.
    if (found != 1) {
        std::string list;
        for (const auto& n : kActions) list += (list.empty() ? "" : ", ") + std::string(n.key);
        // Two action keys are accepted only if one is "mark", because "timeScale" stands in both
        // tables. Another pair such as {"mark": "m", "wait": 1} also passes this point, but then
        // parseProbe finds no value to mark and unknownKeys reports "wait".
        if (found == 2 && j.contains("mark")) {
            a.kind = Kind::Mark;  // a mark of the time scale: {"mark": "m", "timeScale": true}
        } else {
            k.error((found ? "an action does one thing, not several" : std::string("unknown action")) + " (one of " + list + ")");
            return;
        }
    }
    // An earliest start, measured in run time, which can accompany the other keys of an action.
    // step() takes a negative value as "no time given", so 0 is a real time here.
    if (auto at = k.num("at", "a run time in seconds", 0, kMaxSeconds, false)) a.at = *at;
    switch (a.kind) {
        case Kind::Wait:
            if (auto s = k.num("wait", "a number of seconds", 0, kMaxSeconds)) a.seconds = *s;
            break;
        case Kind::Frames:
            if (auto n = k.integer("frames", "a number of frames", 0, kMaxFrames)) a.frames = long(*n);
            break;
        case Kind::Call: parseCall(k, a); break;
        case Kind::Set: {
            // The target is a nested probe and the new value stands beside it: {"set": {"setting":
            // "volume"}, "value": 0.5}.
            const Json* t = k.any("set");
            if (!t->is_object()) {
                k.error("\"set\" must be an object naming a field or a setting, got " + typeName(*t));
                break;
            }
            Keys inner(*t, a.where + ": set", errors);
            // If the probe itself is wrong, parseProbe has reported it, and the short circuit
            // avoids a second message about the kind.
            if (parseProbe(inner, a.probe, "\"set\"") && a.probe.kind != PKind::Field && a.probe.kind != PKind::Setting)
                inner.error("\"set\" writes a field or a setting");
            inner.unknownKeys("\"set\"");
            if (!inner.ok()) k.error("the set is not valid (see above)");
            const Json* v = k.any("value");
            if (!v) k.error("needs \"value\"");
            else {
                a.value = *v;
                // A setting's type is known without a scene, so its value is checked now. A
                // field's value is checked in runSet, once the component is there.
                if (a.probe.kind == PKind::Setting && !a.probe.target.empty())
                    if (auto why = settingProblem(a.probe.target, *v)) k.error(*why);
            }
            break;
        }
        case Kind::TimeScale:
            if (auto s = k.num("timeScale", "a time scale", 0, 100)) a.number = *s;
            break;
        case Kind::Screenshot:
            if (auto s = k.text("screenshot", "a file name")) a.text = *s;
            break;
        case Kind::Mark:
            if (auto s = k.text("mark", "a mark's name")) {
                a.text = *s;
                // Added even if the probe below turns out to be wrong, so that later expectations
                // naming this mark do not add errors of their own. Using a name twice is allowed;
                // the later reading replaces the earlier one.
                marks.insert(*s);
            }
            parseProbe(k, a.probe, "a mark");
            break;
        case Kind::Expect: parseExpect(k, a, marks, errors, a.where); break;
        case Kind::Press:
            if (auto s = k.text("press", "an object path")) a.text = *s;
            break;
        case Kind::LoadScene:
            if (auto s = k.text("loadScene", "a scene name")) {
                a.text = *s;
                // A plain name has no separators and no "..", so "levels/yard", "../yard" and the
                // empty text are refused.
                if (s->empty() || s->find_first_of("/\\") != std::string::npos || s->find("..") != std::string::npos)
                    k.error("\"loadScene\" takes a scene's plain name, not a path");
            }
            break;
        case Kind::HoldAxis:
            if (auto s = k.text("holdAxis", "an axis name")) a.text = *s;
            if (auto v = k.num("value", "an axis value", -1, 1)) a.number = *v;
            if (auto s = k.num("seconds", "a number of seconds", 0, kMaxSeconds)) a.seconds = *s;
            break;
        case Kind::HoldKey:
        case Kind::HoldButton: {
            const char* key = a.kind == Kind::HoldKey ? "holdKey" : "holdButton";
            if (auto s = k.text(key, a.kind == Kind::HoldKey ? "a key name" : "a button name")) {
                a.text = *s;
                // A key name is resolved here to catch mistakes before the run. For a button this
                // function checks only that the name is a text.
                if (a.kind == Kind::HoldKey && !keyFromName(*s)) k.error("unknown key \"" + *s + "\"");
            }
            if (auto s = k.num("seconds", "a number of seconds", 0, kMaxSeconds)) a.seconds = *s;
            break;
        }
        case Kind::FingerUp:
            // The action needs no operand, so its value has to be true, as with the probes that
            // have no target. The key is present, or this kind would not have been chosen.
            if (const Json* t = k.any("fingerUp"); !t->is_boolean() || !t->get<bool>())
                k.error("\"fingerUp\" must be true, got " + typeName(*t));
            break;
        case Kind::Touch:
        case Kind::FingerDown:
        case Kind::FingerMove: {
            // A screen point [x, y], or an object's path: the point where the main camera shows
            // the object (it may be moving).
            const char* key = a.kind == Kind::Touch ? "touch" : a.kind == Kind::FingerDown ? "fingerDown" : "fingerMove";
            const Json* t = k.any(key);
            if (t->is_string()) a.text = t->get<std::string>();
            else if (!isNumberList(*t) || t->size() != 2)
                k.error("\"" + std::string(key) + "\" must be [x, y] or an object path, got " + typeName(*t));
            else {
                a.x = (*t)[0].get<double>();
                a.y = (*t)[1].get<double>();
            }
            break;
        }
    }
    // Comes after the switch, when the chosen case has marked its own keys: {"wait": 1, "seconds":
    // 2} reports "seconds".
    k.unknownKeys("this action");
}

// Reads and checks the header without touching the engine. applyHeader later stores the settings
// and the wallet; scene and seed are only kept in the header.
void parseHeader(const Json& doc, ScriptHeader& h, const std::string& file, std::vector<std::string>& errors) {
    Keys k(doc, file, errors);
    k.allow("actions");
    if (auto s = k.text("scene", "a scene name", false)) h.scene = *s;
    if (const Json* s = k.any("seed")) {
        // The JSON parser gives a whole number without a sign an unsigned type; the second half
        // accepts a signed value from a document built in code, as long as it is not negative.
        if (!s->is_number_unsigned() && !(s->is_number_integer() && s->get<long long>() >= 0))
            k.error("\"seed\" must be a whole number from 0 up, got " + typeName(*s));
        else h.seed = s->get<std::uint64_t>();
    }
    if (const Json* s = k.any("settings")) {
        if (!s->is_object()) k.error("\"settings\" must be an object of keys and values, got " + typeName(*s));
        else
            for (const auto& [key, v] : s->items()) {
                // A bad entry is reported and left out, and the remaining ones are still checked.
                if (auto why = settingProblem(key, v)) k.error("settings: " + *why);
                else h.settings.emplace_back(key, v);
            }
    }
    if (const Json* w = k.any("wallet")) {
        // The negative test must not read an unsigned value as signed, since a large one would
        // wrap. Amounts above the 64-bit signed maximum get their own message, so the final get()
        // cannot overflow.
        auto coins = [&](const std::string& currency, const Json& v) {
            if (!v.is_number_integer() || (!v.is_number_unsigned() && v.get<long long>() < 0))
                k.error("wallet: \"" + currency + "\" must be a whole number from 0 up, got " + typeName(v));
            else if (v.is_number_unsigned() && v.get<unsigned long long>() > (unsigned long long)std::numeric_limits<std::int64_t>::max())
                k.error("wallet: \"" + currency + "\" is too large");
            else h.wallet.emplace_back(currency, v.get<std::int64_t>());
        };
        // An object names its currencies; a bare value is short for the currency "coins", so
        // "wallet": 500 equals "wallet": {"coins": 500}.
        if (w->is_object())
            for (const auto& [currency, v] : w->items()) coins(currency, v);
        else coins("coins", *w);
    }
    k.unknownKeys("the script's header (scene, seed, settings, wallet, actions)");
}

}  // namespace

// ---- probes ---------------------------------------------------------------------------------

std::string ScriptProbe::describe() const {
    // Builds the wording that log lines and failures use for a value. A field "speed" of component
    // "Mover" on "Dog" gives: field Dog:Mover.speed. A position with axis 1 gives: position of
    // "Dog" (y).
    switch (kind) {
        case PKind::Setting: return "setting \"" + target + "\"";
        case PKind::Wallet: return "wallet \"" + target + "\"";
        case PKind::Field: return "field " + target + ":" + component + "." + name;
        case PKind::Active: return "active flag of \"" + target + "\"";
        case PKind::Tag: return "tag of \"" + target + "\"";
        case PKind::Position:
        case PKind::Rotation: {
            std::string s = std::string(kind == PKind::Position ? "position" : "rotation") + " of \"" + target + "\"";
            if (axis >= 0) s += std::string(" (") + "xyz"[axis] + ")";
            return s;
        }
        case PKind::Count: return std::string("number of ") + (activeOnly ? "active " : "") + "objects named \"" + target + "\"";
        case PKind::Log: return "number of log lines matching \"" + target + "\"";
        case PKind::TimeScale: return "time scale";
        case PKind::Scene: return "scene";
    }
    return "value";
}

// ---- 2. The reader (public part) ------------------------------------------------------------

std::optional<std::string> jsonDepthProblem(std::string_view text, int limit) {
    // Counts brackets in the raw text before a document is built, so excessive nesting is reported
    // with its line, and functions that recurse over values, such as jsonEquals, get a bounded
    // depth. With limit 2, [[1]] passes and the third bracket of [[[1]]] is refused. Whether
    // brackets match is left to the parser.
    int depth = 0, line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') ++line;
        else if (c == '"') {
            // Brackets inside a text do not nest, so the whole text is skipped. A backslash also
            // skips the character after it, which keeps an escaped quote from ending the text
            // early.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
                else if (text[i] == '\n') ++line;
            }
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            // Steps back so that the outer loop's increment lands on the line break itself, which
            // is then counted.
            --i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n') ++line;
            // Moves to the closing slash; the outer loop then steps past it.
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return fmt::format("line {}: nested deeper than {} levels", line, limit);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<Script> Script::load(const std::string& file, std::vector<std::string>& errors) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back(file + ": cannot open the script");
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseText(ss.str(), file, errors);
}

// The depth check runs on the text first, then the parser, then the checks of parse(). Each stage
// returns at its first failure, because the next one needs its result.
std::optional<Script> Script::parseText(std::string_view text, const std::string& file, std::vector<std::string>& errors) {
    if (auto deep = jsonDepthProblem(text, kMaxScriptDepth)) {
        errors.push_back(file + ": not a script: " + *deep);
        return std::nullopt;
    }
    Json doc;
    try {
        // The last two arguments let the parser throw, which the catch below turns into an error
        // line, and let it ignore comments. Because comments are allowed, jsonDepthProblem has to
        // skip them as well.
        doc = Json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const Json::exception& e) {
        errors.push_back(file + ": not valid JSON: " + e.what());
        return std::nullopt;
    }
    return parse(doc, file, errors);
}

std::optional<Script> Script::parse(const Json& doc, const std::string& file, std::vector<std::string>& errors) {
    // The list may already hold errors from the caller, so success is judged by whether it has
    // grown, not by whether it is empty.
    std::size_t before = errors.size();
    Script s;
    // A script is either a bare list of actions or an object with a header. `list` points at the
    // actions in both cases, and `prefix` keeps the positions in messages true to the file: "/0"
    // in the first form, "/actions/0" in the second.
    const Json* list = &doc;
    std::string prefix = "/";
    if (doc.is_object()) {
        s.m_hasHeader = true;
        // Errors in the header do not end the reading; the actions are checked too, so that both
        // appear in one report.
        parseHeader(doc, s.m_header, file, errors);
        auto it = doc.find("actions");
        if (it == doc.end()) {
            errors.push_back(file + ": a script with a header lists its actions under \"actions\"");
            return std::nullopt;
        }
        list = &*it;
        prefix = "/actions/";
    }
    if (!list->is_array()) {
        errors.push_back(file + ": a script is a list of actions, or an object with a header and \"actions\"");
        return std::nullopt;
    }
    // Shared by the whole loop and filled in file order, which is how an expectation sees just the
    // marks set before it.
    std::set<std::string> marks;
    try {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& a = (*list)[i];
            ScriptAction action;
            action.where = file + ": " + prefix + std::to_string(i);
            if (!a.is_object()) {
                errors.push_back(action.where + ": an action is an object, got " + typeName(a));
                // Skipping an entry does not shift later positions in the messages, since they use
                // the index in the file's list.
                continue;
            }
            parseAction(a, action, marks, errors);
            s.m_actions.push_back(std::move(action));
        }
    } catch (const Json::exception& e) {  // every read is type-checked first; this is a last guard
        errors.push_back(file + ": " + e.what());
    }
    // One error discards the whole script, including the actions that were read well, so a
    // half-checked action does not reach step().
    if (errors.size() != before) return std::nullopt;
    return s;
}

// Stores the header's settings and then its wallet amounts. The first amount the wallet refuses
// ends it with `error` filled; by then the settings have been handed to the store, but the flush
// below is not reached.
bool Script::applyHeader(Engine& engine, std::string& error) const {
    for (const auto& [key, value] : m_header.settings) storeSetting(engine.settings(), key, value);
    for (const auto& [currency, amount] : m_header.wallet) {
        WalletStore::Result r = engine.wallet().set(currency, amount);
        if (!r) {
            error = "cannot set the wallet's \"" + currency + "\": " + r.error;
            return false;
        }
    }
    if (!m_header.settings.empty()) engine.settings().flush();
    return true;
}

// ---- 3. Probes and tests --------------------------------------------------------------------

SceneObject* findObjectByPath(Engine& engine, std::string_view p) {
    // Both prefixes are optional, so "@/Yard/Dog", "/Yard/Dog" and "Yard/Dog" name the same
    // object.
    if (!p.empty() && p[0] == '@') p.remove_prefix(1);
    if (!p.empty() && p[0] == '/') p.remove_prefix(1);
    // The first part must equal the name of a root object and the rest is searched below it.
    // "Yard/Dog" splits into "Yard" and "Dog"; "Yard" and "Yard/" leave no rest and give the root
    // itself.
    std::string_view first = p.substr(0, p.find('/'));
    std::string_view rest = first.size() < p.size() ? p.substr(first.size() + 1) : std::string_view();
    for (SceneObject* root : engine.rootObjects()) {
        if (root->name() != first) continue;
        if (rest.empty()) return root;
        // Roots may share a name, so a miss below one root moves on to the next and does not end
        // the search.
        if (Transform* t = root->transform().find(rest)) return &t->object();
    }
    return nullptr;
}

namespace {

// The part of a field's JSON form that `sub` ("y", "stunResist", "0.x") names.
Json* subValue(Json& j, std::string_view sub, std::string& why) {
    // Walks the dotted path one part at a time and returns a pointer into `j`, so a caller can
    // read the part or write through it. An empty path gives `j` itself. "0.x" takes element 0 and
    // then its x.
    Json* cur = &j;
    while (!sub.empty()) {
        std::string_view part = sub.substr(0, sub.find('.'));
        sub = part.size() < sub.size() ? sub.substr(part.size() + 1) : std::string_view();
        std::string name(part);
        if (cur->is_array()) {
            // Starts out of range, so a name that none of the branches below knows ends in the
            // same error as an index that is too large.
            std::size_t idx = cur->size();
            if (name == "x" || name == "r") idx = 0;
            else if (name == "y" || name == "g") idx = 1;
            else if (name == "z" || name == "b") idx = 2;
            else if (name == "w" || name == "a") idx = 3;
            else if (!name.empty() && name.size() < 10 && name.find_first_not_of("0123456789") == std::string::npos)
                idx = std::stoul(name);
            if (idx >= cur->size()) {
                why = "\"" + name + "\" is not an element of " + cur->dump();
                return nullptr;
            }
            cur = &(*cur)[idx];
        } else if (cur->is_object()) {
            auto it = cur->find(name);
            if (it == cur->end()) {
                why = "the record has no field \"" + name + "\"";
                return nullptr;
            }
            cur = &*it;
        } else {
            why = "\"" + name + "\" goes into " + typeName(*cur) + ", which is neither a vector nor a record";
            return nullptr;
        }
    }
    return cur;
}

// The place a field probe leads to. The pointers refer to live objects of the scene, so a spot is
// used right after findField fills it and is not kept.
struct FieldSpot {
    Component* component = nullptr;
    const FieldInfo* field = nullptr;
    std::string sub;  // after the first dot
};

// Resolves object, component and field in turn; the first one missing fills `why` and gives false.
// The comma expressions set the message and return in one statement.
bool findField(Engine& engine, const ScriptProbe& p, FieldSpot& out, std::string& why) {
    SceneObject* o = findObjectByPath(engine, p.target);
    if (!o) return why = "no object \"" + p.target + "\"", false;
    out.component = o->getByName(p.component);
    if (!out.component) return why = "object \"" + p.target + "\" has no " + p.component, false;
    std::string_view name = p.name;
    // Only the part before the first dot is a declared field: "stats.speed.x" looks up "stats" and
    // leaves "speed.x" for subValue.
    std::string_view first = name.substr(0, name.find('.'));
    out.sub = first.size() < name.size() ? std::string(name.substr(first.size() + 1)) : std::string();
    out.field = out.component->componentClass().findField(first);
    if (!out.field) return why = p.component + " has no field \"" + std::string(first) + "\"", false;
    return true;
}

// Returns the present value as JSON. An empty result means that it cannot be read, with the reason
// in `why`; a JSON null is a proper reading, which "isNull" can test.
std::optional<Json> readProbe(Engine& engine, const ScriptProbe& p, std::string& why) {
    auto object = [&]() -> SceneObject* {
        SceneObject* o = findObjectByPath(engine, p.target);
        if (!o) why = "no object \"" + p.target + "\"";
        return o;
    };
    auto vec = [&](const Vec3& v) { return p.axis >= 0 ? Json(v[p.axis]) : Json::array({v.x, v.y, v.z}); };
    switch (p.kind) {
        case PKind::Setting:
            for (const auto& e : engine.settings().snapshot())
                if (e.key == p.target) return std::visit([](const auto& v) { return Json(v); }, e.value);
            // A key that is not stored reads as null and not as an error, so a script can expect
            // that a setting is absent.
            return Json(nullptr);
        case PKind::Wallet: return Json(engine.wallet().get(p.target));
        case PKind::Field: {
            FieldSpot s;
            if (!findField(engine, p, s, why)) return std::nullopt;
            // `whole` is a fresh JSON form of the field and `part` points into it, so the return
            // below has to copy the part before `whole` goes away.
            Json whole = s.field->write(s.component);
            Json* part = subValue(whole, s.sub, why);
            if (!part) return std::nullopt;
            return *part;
        }
        case PKind::Active: {
            SceneObject* o = object();
            return o ? std::optional<Json>(o->activeInHierarchy()) : std::nullopt;
        }
        case PKind::Tag: {
            SceneObject* o = object();
            return o ? std::optional<Json>(o->tag()) : std::nullopt;
        }
        case PKind::Position: {
            SceneObject* o = object();
            return o ? std::optional<Json>(vec(o->transform().position())) : std::nullopt;
        }
        case PKind::Rotation: {
            SceneObject* o = object();
            return o ? std::optional<Json>(vec(o->transform().eulerAngles())) : std::nullopt;
        }
        case PKind::Count: {
            long n = 0;
            // Objects flagged as destroyed can still be in the list and are left out of the count.
            for (const auto& o : engine.objects())
                if (!o->destroyed() && (!p.activeOnly || o->activeInHierarchy()) && globMatch(p.target, o->name())) ++n;
            return Json(n);
        }
        case PKind::Log: {
            long n = 0;
            for (const auto& l : log::lines()) n += globMatch(p.target, l.text);
            return Json(n);
        }
        case PKind::TimeScale: return Json(engine.time().timeScale);
        case PKind::Scene: return Json(engine.sceneName());
    }
    return std::nullopt;
}

// Resolves "@path" and "@path:Class" in values written by `set`.
Handled* resolveScriptRef(Engine& engine, std::string_view ref, std::string& why) {
    // The "@" is optional. The last colon separates the class: "@Yard/Dog:Mover" gives the Mover
    // component of Dog, "@Yard/Dog" the object itself. A null result comes with the reason in
    // `why`.
    if (!ref.empty() && ref[0] == '@') ref.remove_prefix(1);
    std::string_view cls;
    if (auto colon = ref.rfind(':'); colon != std::string_view::npos) {
        cls = ref.substr(colon + 1);
        ref = ref.substr(0, colon);
    }
    SceneObject* o = findObjectByPath(engine, ref);
    if (!o) return why = "no object \"" + std::string(ref) + "\"", nullptr;
    if (cls.empty()) return o;
    Component* c = o->getByName(cls);
    if (!c) why = "object \"" + std::string(ref) + "\" has no " + std::string(cls);
    return c;
}

// A script's value for a parameter of kind `k` (the form was checked when the script was read).
bool argValue(Engine& engine, const Json& j, ArgKind k, Value& out, std::string& why) {
    // The form is checked again because a call without a component class was read before its
    // parameters were known. The conversions below rely on it: get() would throw on a wrong type,
    // and the cast to int would cut off a value that is too large.
    if (auto problem = argFormProblem(j, k)) return why = *problem, false;
    switch (k) {
        case ArgKind::Int: out = int(j.get<long long>()); return true;
        case ArgKind::Float: out = j.get<float>(); return true;
        case ArgKind::Bool: out = j.get<bool>(); return true;
        case ArgKind::String: out = j.get<std::string>(); return true;
        case ArgKind::Vec3: out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()); return true;
        case ArgKind::Object:
            // A null stands for "no object" and becomes an empty reference, whereas a path that
            // leads nowhere is an error.
            if (j.is_null()) {
                out = Ref<SceneObject>();
                return true;
            }
            if (SceneObject* o = findObjectByPath(engine, j.get<std::string>())) {
                out = Ref<SceneObject>(o);
                return true;
            }
            return why = "no object \"" + j.get<std::string>() + "\"", false;
        case ArgKind::None: break;
    }
    return why = "the operation takes no argument", false;
}

}  // namespace

// Reads the probe once and applies the tests stored by parseExpect. On failure `why` holds the
// message, and `hard` tells step() that a retry is pointless.
bool Script::check(Engine& engine, const ScriptAction& a, std::string& why, bool& hard) {
    hard = false;
    std::string readWhy;
    std::optional<Json> found = readProbe(engine, a.probe, readWhy);
    const std::string what = a.probe.describe();
    // Not a hard failure: an object or component that is missing now may appear later, so an
    // expectation with "within" keeps trying.
    if (!found) {
        why = "expectation on " + what + ": " + readWhy;
        return false;
    }
    const Json& e = a.expect;
    Json value = *found;
    std::string shown = what + " is " + found->dump();
    if (auto since = e.find("since"); since != e.end()) {
        const Json& then = m_marks.at(since->get<std::string>());
        auto d = difference(*found, then);
        if (!d) {
            // A change cannot be counted between, say, a text and a number, so the expectation
            // fails at once, even with time left to wait.
            hard = true;
            why = "expectation failed: " + what + " is " + found->dump() + ", marked " + then.dump() +
                  " at \"" + since->get<std::string>() + "\": no change can be counted between them";
            return false;
        }
        // From here on the tests see the change and not the reading itself. With 10 at the mark
        // and 13 now, "min": 3 holds because the value tested is 3.
        value = *d;
        shown = what + " changed by " + d->dump() + " since mark \"" + since->get<std::string>() + "\" (from " +
                then.dump() + " to " + found->dump() + ")";
    }
    std::vector<std::string> wanted;
    bool ok = true;
    // Failed tests are collected instead of returning at the first, so the message names
    // everything that was expected, joined with "and".
    auto test = [&](bool holds, std::string expected) {
        if (!holds) {
            ok = false;
            wanted.push_back(std::move(expected));
        }
    };
    if (auto it = e.find("equals"); it != e.end()) test(jsonEquals(value, *it), it->dump());
    if (auto it = e.find("changedBy"); it != e.end()) test(jsonEquals(value, *it), "a change of " + it->dump());
    if (auto it = e.find("near"); it != e.end()) {
        double tol = e.at("tolerance").get<double>();
        test(jsonNear(value, *it, tol), "near " + it->dump() + " (within " + number(tol) + ")");
    }
    // A value that is not a number fails the bound; testing the type first keeps get() from
    // throwing.
    if (auto it = e.find("min"); it != e.end())
        test(value.is_number() && value.get<double>() >= it->get<double>(), "at least " + number(it->get<double>()));
    if (auto it = e.find("max"); it != e.end())
        test(value.is_number() && value.get<double>() <= it->get<double>(), "at most " + number(it->get<double>()));
    if (auto it = e.find("oneOf"); it != e.end()) {
        bool any = false;
        for (const auto& v : *it) any |= jsonEquals(value, v);
        test(any, "one of " + it->dump());
    }
    // Both settings test something: true wants null, and false wants a value that is not null.
    if (auto it = e.find("isNull"); it != e.end())
        test(value.is_null() == it->get<bool>(), it->get<bool>() ? "null" : "a value (not null)");
    if (auto it = e.find("equalsMark"); it != e.end()) {
        const Json& m = m_marks.at(it->get<std::string>());
        test(jsonEquals(value, m), m.dump() + " (mark \"" + it->get<std::string>() + "\")");
    }
    if (ok) {
        log::info("script", "expectation met: {}", shown);
        return true;
    }
    std::string list;
    for (std::size_t i = 0; i < wanted.size(); ++i) list += (i ? " and " : "") + wanted[i];
    why = "expectation failed: " + shown + ", expected " + list;
    return false;
}

// ---- 4. Running -----------------------------------------------------------------------------

bool Script::fail(const ScriptAction& a, const std::string& why) {
    // Kept for the rest of the run: once it is set, step() returns false without running anything
    // more. The false result lets callers write `return fail(...)`.
    m_failure = a.where + ": " + why;
    log::error("script", "{}", m_failure);
    return false;
}

// Meant to be called once per frame with the run time, since "frames" counts calls. It runs
// actions in order until one has to wait. True means that nothing has failed, not that the script
// has finished.
bool Script::step(Engine& engine, double now) {
    m_now = now;
    if (!m_failure.empty()) return false;
    // After "frames": 3 the counter goes to 2, 1 and 0 in the next three calls, and the third one
    // goes on with the following action. "frames": 0 does not enter this branch and does not end
    // the loop below.
    if (m_framesLeft > 0 && --m_framesLeft > 0) return true;
    // Several actions can run in one call. The 1e-9 absorbs rounding in summed frame times, which
    // could otherwise delay an action by a frame.
    while (m_next < m_actions.size() && m_framesLeft <= 0 && now + 1e-9 >= m_waitUntil) {
        const ScriptAction& a = m_actions[m_next];
        // Actions keep their order, so one whose time has not come holds back those after it as
        // well.
        if (a.at >= 0 && now + 1e-9 < a.at) break;
        if (a.kind == Kind::Expect && a.seconds > 0) {
            // Retried every frame until it holds or its time is up.
            std::string why;
            bool hard = false;
            if (!check(engine, a, why, hard)) {
                // A negative value means that no wait is running. The limit is set at the first
                // failed try and kept: a first try at 2.0 s with "within" 3 ends at 5.0 s.
                // Returning true without advancing m_next brings the same expectation back on the
                // next call.
                if (m_retryUntil < 0) m_retryUntil = now + a.seconds;
                if (!hard && now + 1e-9 < m_retryUntil) return true;
                m_retryUntil = -1;
                return fail(a, why + " (waited " + number(a.seconds) + " s)");
            }
            // Cleared so that the next expectation with "within" starts its own wait.
            m_retryUntil = -1;
            ++m_next;
            ++m_passed;
            continue;
        }
        // Advanced before the action runs, so that a "wait" or "frames" is not started again when
        // a later call resumes the loop.
        ++m_next;
        if (!run(engine, a)) return false;
    }
    return true;
}

bool Script::runCall(Engine& engine, const ScriptAction& a) {
    SceneObject* o = findObjectByPath(engine, a.text);
    if (!o) return fail(a, "no object \"" + a.text + "\"");
    // Converts the arguments for one receiver and calls it. The conversion finishes before the
    // call, so a bad last argument means that the operation does not run on this component.
    auto callOne = [&](Component* c, const OpInfo& info, std::string& why) {
        // Repeats the check of the reader, because without a component class the number of
        // parameters was not known then.
        if (a.args.size() != info.params.size()) {
            why = fmt::format("{}.{} takes {} argument{}, given {}", c->className(), info.signature(), info.params.size(),
                              info.params.size() == 1 ? "" : "s", a.args.size());
            return false;
        }
        std::vector<Value> values(a.args.size());
        for (std::size_t i = 0; i < a.args.size(); ++i)
            if (!argValue(engine, a.args[i], info.params[i], values[i], why)) {
                why = fmt::format("{}.{}: argument {}: {}", c->className(), info.signature(), i + 1, why);
                return false;
            }
        return c->callWith(info, values, &why);
    };
    std::string why;
    if (!a.component.empty()) {
        Component* c = o->getByName(a.component);
        if (!c) return fail(a, "object \"" + a.text + "\" has no component " + a.component);
        // Looked up again on the component itself; the reader checked the name but did not keep
        // the operation it found.
        const OpInfo* info = c->componentClass().findOp(a.op);
        if (!info) return fail(a, a.component + " has no operation \"" + a.op + "\"");
        if (!callOne(c, *info, why)) return fail(a, why);
    } else {
        int received = 0;
        // Receivers may add components; walk the ones present now by index.
        for (std::size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            // Components without the operation are passed over. A failing receiver ends the call,
            // although those before it have already run, and no receiver at all is an error too.
            const OpInfo* info = c->componentClass().findOp(a.op);
            if (!info) continue;
            if (!callOne(c, *info, why)) return fail(a, why);
            ++received;
        }
        if (received == 0) return fail(a, "no component of \"" + a.text + "\" has the operation \"" + a.op + "\"");
    }
    log::info("script", "called {}.{}", a.text, a.op);
    return true;
}

bool Script::runSet(Engine& engine, const ScriptAction& a) {
    if (a.probe.kind == PKind::Setting) {
        // The type was checked by settingProblem when the script was read, so nothing can be
        // refused here.
        storeSetting(engine.settings(), a.probe.target, a.value);
        log::info("script", "set setting \"{}\" to {}", a.probe.target, a.value.dump());
        return true;
    }
    FieldSpot s;
    std::string why;
    if (!findField(engine, a.probe, s, why)) return fail(a, "cannot set " + a.probe.describe() + ": " + why);
    Json whole = a.value;
    // A field is written back as a whole, so for a part of it the present form is read, changed
    // and written again: setting "offset.y" to 2 turns [1, 0, 3] into [1, 2, 3] and leaves the
    // other elements as they are.
    if (!s.sub.empty()) {
        whole = s.field->write(s.component);
        Json* part = subValue(whole, s.sub, why);
        if (!part) return fail(a, "cannot set " + a.probe.describe() + ": " + why);
        *part = a.value;
    }
    LoadContext ctx;
    ctx.file = a.where;
    // Lets a reference in the value use the script's path form. The lambda holds the engine by
    // reference, which is fine because `ctx` ends with this function.
    ctx.resolveRef = [&engine](std::string_view ref, const std::type_info&, std::string& why) {
        return resolveScriptRef(engine, ref, why);
    };
    const std::string path = "/value";
    // The range is checked first, so a value outside it does not reach read() and the component.
    // Both steps report through ctx.errors, which the message below joins.
    if (!checkRange(*s.field, whole, ctx, path) || !s.field->read(s.component, whole, ctx, path)) {
        std::string reasons;
        for (const auto& e : ctx.errors) reasons += (reasons.empty() ? "" : "; ") + e.path + ": " + e.reason;
        return fail(a, "cannot set " + a.probe.describe() + " to " + a.value.dump() + ": " + reasons);
    }
    log::info("script", "set {} to {}", a.probe.describe(), a.value.dump());
    return true;
}

bool Script::run(Engine& engine, const ScriptAction& a) {
    switch (a.kind) {
        // Counted from the time of the step that runs the action: reached at 2.0 s, a wait of 1.5
        // ends at 3.5 s.
        case Kind::Wait: m_waitUntil = m_now + a.seconds; return true;
        case Kind::Frames: m_framesLeft = a.frames; return true;
        case Kind::Call: return runCall(engine, a);
        case Kind::Set: return runSet(engine, a);
        case Kind::TimeScale:
            engine.time().timeScale = float(a.number);
            log::info("script", "time scale {}", a.number);
            return true;
        case Kind::LoadScene:
            engine.loadScene(a.text);
            log::info("script", "load scene \"{}\"", a.text);
            return true;
        case Kind::Screenshot: {
            // Without a screenshot function the action is logged and passed over, so one script
            // can serve runs with and without a picture.
            if (!screenshot) {
                log::info("script", "{}: screenshot \"{}\" skipped: a headless run draws no picture", a.where, a.text);
                return true;
            }
            std::string why;
            if (!screenshot(a.text, why)) return fail(a, "cannot take the screenshot \"" + a.text + "\": " + why);
            return true;
        }
        case Kind::Mark: {
            std::string why;
            std::optional<Json> v = readProbe(engine, a.probe, why);
            if (!v) return fail(a, "cannot mark " + a.probe.describe() + ": " + why);
            // Replaces an earlier reading under the same name; later expectations compare with the
            // latest one.
            m_marks[a.text] = *v;
            log::info("script", "mark \"{}\": {} is {}", a.text, a.probe.describe(), v->dump());
            return true;
        }
        case Kind::Expect: {
            std::string why;
            // step() handles expectations with a time limit, so this one gets a single try and
            // `hard` makes no difference.
            bool hard = false;
            if (!check(engine, a, why, hard)) return fail(a, why);
            ++m_passed;
            return true;
        }
        // The remaining kinds are input: press, touch, the holds and the finger actions.
        default: return runInput(engine, a);
    }
}

// ---- 5. The private data directory ----------------------------------------------------------

TempDataDir::TempDataDir() {
    std::error_code ec;
    // mkdtemp needs the six X at the very end and replaces them in place, which is why a writable
    // string is passed. The error code overload keeps a missing temp directory from throwing, and
    // the fixed path below takes over.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "pawprint-run-XXXXXX").string();
    if (ec) pattern = "/tmp/pawprint-run-XXXXXX";
    // If no directory can be made, m_path stays empty, and the destructor takes that as nothing to
    // remove.
    if (::mkdtemp(pattern.data())) m_path = pattern;  // mkdtemp makes it 0700
}

TempDataDir::~TempDataDir() {
    if (m_path.empty()) return;
    std::error_code ec;
    // Removes the directory with its contents. The error code overload reports a failure without
    // throwing, which matters because an exception leaving a destructor would end the program.
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace pw
