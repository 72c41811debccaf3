/*
 * Writes a run's input to a text file of one JSON object per line, and reads such a file back with
 * every value checked. To write, captureRecordingHeader notes the starting state,
 * InputRecorder::open puts it on the first line, frame() is called once per frame, and close()
 * adds the line that marks the run as complete. To read, readRecording loads the file and
 * parseRecording builds a Recording; applyRecordingHeader then puts an engine into the noted state
 * before frames are replayed. Frames where nothing changed get no line, so both sides must agree
 * on how gaps are filled. encodeInputEvent and decodeInputEvent share one table of kind names and
 * must keep their values in the same order.
 */
#include "platform/input/input_recording.h"

#include <cmath>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/input/input_bindings.h"
#include "platform/input/key.h"
#include "platform/storage/paths.h"
#include "platform/storage/wallet.h"
#include "platform/ui/ui.h"

namespace pw {

using Json = nlohmann::json;

namespace {

// These limits are applied on reading. 256u << 20 is 268,435,456 bytes and 1u << 20 is 1,048,576;
// the error texts in readRecording and parseRecording spell out the file, line and frame limits,
// so change them together.
constexpr std::size_t kMaxFileBytes = 256u << 20;
constexpr std::size_t kMaxLineBytes = 1u << 20;
constexpr long kMaxFrames = 10'000'000;
constexpr std::size_t kMaxEventsPerFrame = 10'000;
constexpr std::size_t kMaxName = 1024;
constexpr std::size_t kMaxSettings = 10'000;
// Largest magnitude readFloat accepts unless its caller passes another limit; it covers points,
// wheel values and held axis values.
constexpr double kMaxCoordinate = 1e6;
// An event in a frame line sits three levels deep (line, "ev" list, event). A script in the header
// lies inside the header object, which leaves seven levels for its own nesting.
constexpr int kMaxDepth = 8;
// Format and version are compared for equality on reading, so changing either makes existing
// recordings unreadable.
constexpr const char* kFormat = "pawprint-input";
constexpr int kVersion = 1;

struct KindName {
    InputEvent::Kind kind;
    const char* name;
};
// These words are part of the file format: renaming one makes older recordings fail to decode. A
// new kind needs a row here as well as a case in both the encoder and the decoder.
constexpr KindName kKinds[] = {
    {InputEvent::Kind::Key, "key"},           {InputEvent::Kind::MouseButton, "mouse"},
    {InputEvent::Kind::MousePosition, "mousePos"}, {InputEvent::Kind::MouseMotion, "motion"},
    {InputEvent::Kind::MouseWheel, "wheel"},  {InputEvent::Kind::PadAxis, "padAxis"},
    {InputEvent::Kind::PadButton, "padButton"}, {InputEvent::Kind::TouchDown, "touchDown"},
    {InputEvent::Kind::TouchMove, "touchMove"}, {InputEvent::Kind::TouchUp, "touchUp"},
    {InputEvent::Kind::ReleaseAll, "releaseAll"}, {InputEvent::Kind::PadsReset, "padsReset"},
    {InputEvent::Kind::Pause, "pause"},       {InputEvent::Kind::ScreenSize, "screen"},
    {InputEvent::Kind::HoldAxis, "holdAxis"}, {InputEvent::Kind::HoldKey, "holdKey"},
    {InputEvent::Kind::HoldButton, "holdButton"}, {InputEvent::Kind::Press, "press"},
    {InputEvent::Kind::Tap, "tap"},
};

const char* kindName(InputEvent::Kind k) {
    for (const auto& n : kKinds)
        if (n.kind == k) return n.name;
    // No row uses this word, so an event written with it is refused on reading.
    return "?";
}

// A float as JSON: written as the double it converts to exactly, so it reads back bit for bit.
Json num(float v) { return double(v); }

// Brackets nested deeper than a recording ever needs: refused before the JSON parser sees them.
bool tooDeep(std::string_view line) {
    // Brackets inside strings must not count, so the scan follows quotes and backslashes. In
    // "a\"[" the backslash sets escaped, the next quote only clears it, and the bracket is still
    // inside the string and ignored.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : line) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            // Eight open brackets pass and the ninth is refused, without scanning the rest of the
            // line.
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') --depth;
    }
    // Unbalanced brackets are not judged here; the JSON parser rejects them afterwards.
    return false;
}

// Range is checked on the double, before narrowing, and the limit itself is allowed. On failure
// `out` keeps its old value.
bool readFloat(const Json& j, float& out, double limit = kMaxCoordinate) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > limit) return false;
    out = float(d);
    return true;
}

// The length limit counts bytes, not characters. An empty name is refused.
bool readName(const Json& j, std::string& out) {
    if (!j.is_string()) return false;
    const auto& s = j.get_ref<const std::string&>();
    if (s.empty() || s.size() > kMaxName) return false;
    out = s;
    return true;
}

// Accepts 0 up to count - 1. The value is read as 64 bits before the comparison: 4294967297 read
// straight into 32 bits could turn into 1 and pass. A number such as 1.0 is not an integer to the
// JSON library and is refused.
bool readIndex(const Json& j, int count, int& out) {
    if (!j.is_number_integer()) return false;
    auto v = j.get<std::int64_t>();
    if (v < 0 || v >= count) return false;
    out = int(v);
    return true;
}

}  // namespace

// ---- events ---------------------------------------------------------------------------------

Json encodeInputEvent(const InputEvent& e) {
    using K = InputEvent::Kind;
    // An event is a flat list with its kind first and its values by position: left mouse button
    // down becomes ["mouse",0,true]. decodeInputEvent checks both the count and the order, so a
    // change to a case here needs the same change there.
    Json a = Json::array({kindName(e.kind)});
    switch (e.kind) {
        // Keys are stored by name, so renumbering Key leaves old recordings readable, while
        // renaming a key does not.
        case K::Key: a.push_back(std::string(keyName(Key(e.code)))); a.push_back(e.on); break;
        case K::MouseButton:
        // Buttons are stored by number, which makes the numbering of PadButton part of the file
        // format. The same holds for PadAxis below.
        case K::PadButton: a.push_back(e.code); a.push_back(e.on); break;
        case K::MousePosition:
        case K::MouseMotion:
        case K::ScreenSize:
        case K::Tap: a.push_back(num(e.point.x)); a.push_back(num(e.point.y)); break;
        case K::MouseWheel: a.push_back(num(e.value)); break;
        case K::PadAxis: a.push_back(e.code); a.push_back(num(e.value)); break;
        case K::TouchDown:
        case K::TouchMove: a.push_back(e.id); a.push_back(num(e.point.x)); a.push_back(num(e.point.y)); break;
        case K::TouchUp: a.push_back(e.id); a.push_back(e.on); break;
        case K::ReleaseAll:
        case K::PadsReset: break;
        case K::Pause: a.push_back(e.on); break;
        case K::HoldAxis: a.push_back(e.name); a.push_back(num(e.value)); a.push_back(num(e.seconds)); break;
        case K::HoldKey: a.push_back(std::string(keyName(Key(e.code)))); a.push_back(num(e.seconds)); break;
        case K::HoldButton: a.push_back(e.name); a.push_back(num(e.seconds)); break;
        case K::Press: a.push_back(e.name); break;
    }
    return a;
}

std::optional<InputEvent> decodeInputEvent(const Json& j, std::string& why) {
    using K = InputEvent::Kind;
    // Checked first because everything after it reads j[0] as a string.
    if (!j.is_array() || j.empty() || !j[0].is_string()) {
        why = "an event is a list that starts with its kind";
        return std::nullopt;
    }
    const std::string& kind = j[0].get_ref<const std::string&>();
    InputEvent e;
    bool known = false;
    for (const auto& n : kKinds)
        if (kind == n.name) {
            e.kind = n.kind;
            known = true;
        }
    if (!known) {
        why = "unknown event \"" + kind.substr(0, 40) + "\"";
        return std::nullopt;
    }
    // n counts the values after the kind, hence n + 1: a "key" event has 2 values and a list of 3.
    // Each case calls this before indexing, since reading past the end of a const JSON array is
    // undefined.
    auto arity = [&](std::size_t n) {
        if (j.size() == n + 1) return true;
        why = "event \"" + kind + "\" takes " + std::to_string(n) + " value(s)";
        return false;
    };
    // Sets the reason and yields nullopt, so a case can refuse an event with a single return.
    auto bad = [&](const char* what) {
        why = "event \"" + kind + "\": " + what;
        return std::nullopt;
    };
    // Key::None is refused along with unknown names, so a decoded key event names a real key.
    auto key = [&](const Json& v) {
        if (!v.is_string()) return false;
        auto k = keyFromName(v.get_ref<const std::string&>());
        if (!k || *k == Key::None) return false;
        e.code = int(*k);
        return true;
    };
    // Takes the source's own 64-bit finger id with no range check; negative ids are valid.
    auto finger = [&](const Json& v) {
        if (!v.is_number_integer()) return false;
        e.id = v.get<std::int64_t>();
        return true;
    };
    // One day, 86,400 seconds, as the limit for the length of a hold.
    constexpr double kMaxSeconds = 24 * 3600;
    switch (e.kind) {
        case K::Key:
            if (!arity(2)) return std::nullopt;
            if (!key(j[1]) || !j[2].is_boolean()) return bad("takes a key name and true or false");
            e.on = j[2].get<bool>();
            break;
        case K::MouseButton:
        case K::PadButton:
            if (!arity(2)) return std::nullopt;
            // Mouse buttons run 0..2 and controller buttons 0..14. PadButton::None is -1 and so
            // cannot be read from a file.
            if (!readIndex(j[1], e.kind == K::MouseButton ? 3 : int(PadButton::Count), e.code) || !j[2].is_boolean())
                return bad("takes a button number in range and true or false");
            e.on = j[2].get<bool>();
            break;
        case K::MousePosition:
        case K::MouseMotion:
        case K::ScreenSize:
        case K::Tap:
            if (!arity(2)) return std::nullopt;
            if (!readFloat(j[1], e.point.x) || !readFloat(j[2], e.point.y)) return bad("takes two numbers in range");
            // The size must be whole because applyRecordingHeader casts it to int. The header's
            // "screen" value goes through this same case, so both obey one rule: 1920 by 1080
            // passes, 1920.5 does not.
            if (e.kind == K::ScreenSize && (e.point.x < 1 || e.point.y < 1 || e.point.x > 16384 || e.point.y > 16384 ||
                                            e.point.x != std::floor(e.point.x) || e.point.y != std::floor(e.point.y)))
                return bad("takes a size of 1..16384 whole pixels");
            break;
        case K::MouseWheel:
            if (!arity(1)) return std::nullopt;
            if (!readFloat(j[1], e.value)) return bad("takes a number in range");
            break;
        case K::PadAxis:
            if (!arity(2)) return std::nullopt;
            // The limit of 1.0 replaces the wide default, as stick values are fractions of full
            // deflection.
            if (!readIndex(j[1], int(PadAxis::Count), e.code) || !readFloat(j[2], e.value, 1.0))
                return bad("takes an axis number in range and a value in -1..1");
            break;
        case K::TouchDown:
        case K::TouchMove:
            if (!arity(3)) return std::nullopt;
            if (!finger(j[1]) || !readFloat(j[2], e.point.x) || !readFloat(j[3], e.point.y))
                return bad("takes a finger id and two numbers in range");
            break;
        case K::TouchUp:
            if (!arity(2)) return std::nullopt;
            if (!finger(j[1]) || !j[2].is_boolean()) return bad("takes a finger id and true or false");
            e.on = j[2].get<bool>();
            break;
        case K::ReleaseAll:
        case K::PadsReset:
            if (!arity(0)) return std::nullopt;
            break;
        case K::Pause:
            if (!arity(1)) return std::nullopt;
            if (!j[1].is_boolean()) return bad("takes true or false");
            e.on = j[1].get<bool>();
            break;
        case K::HoldAxis:
            if (!arity(3)) return std::nullopt;
            if (!readName(j[1], e.name) || !readFloat(j[2], e.value) || !readFloat(j[3], e.seconds, kMaxSeconds))
                return bad("takes an axis name, a value and seconds");
            break;
        case K::HoldKey:
            if (!arity(2)) return std::nullopt;
            if (!key(j[1]) || !readFloat(j[2], e.seconds, kMaxSeconds)) return bad("takes a key name and seconds");
            break;
        case K::HoldButton:
            if (!arity(2)) return std::nullopt;
            if (!readName(j[1], e.name) || !readFloat(j[2], e.seconds, kMaxSeconds))
                return bad("takes a button name and seconds");
            break;
        case K::Press:
            if (!arity(1)) return std::nullopt;
            if (!readName(j[1], e.name)) return bad("takes an object path");
            break;
    }
    return e;
}

// ---- start of a run -------------------------------------------------------------------------

RecordingHeader captureRecordingHeader(Engine& engine, std::string scene, double frameTime) {
    // Call this at the moment the run starts: it reseeds the random generator, and it notes the
    // settings and wallet as they stand now. The script fields are not filled in here.
    RecordingHeader h;
    // The run starts from its seed's first number, as the replay will.
    h.seed = Random::currentSeed();
    Random::seed(h.seed);
    h.scene = std::move(scene);
    h.frameTime = frameTime;
    // Screen is reached through static calls that take no engine, so the scope on `engine` is
    // opened before them.
    Engine::Scope scope(engine);
    h.screen = Screen::size();
    h.settings = engine.settings().snapshot();
    h.wallet = engine.wallet().snapshot();
    return h;
}

// Overwrites the given engine's settings and wallet, so pass one whose state may be replaced. Call
// it before the first replayed frame, because it also restarts the random sequence.
void applyRecordingHeader(Engine& engine, const RecordingHeader& h) {
    Random::seed(h.seed);
    Engine::Scope scope(engine);
    Screen::setSize(int(h.screen.x), int(h.screen.y));
    SettingsStore& s = engine.settings();
    // Emptied first, or a key the recording does not have would keep its present value and the
    // replay could start from a different state.
    s.deleteAll();
    for (const auto& e : h.settings) {
        // Each value goes back through the setter of the type it was recorded with, so an int
        // setting does not return as a float.
        if (auto* i = std::get_if<std::int32_t>(&e.value)) s.setInt(e.key, *i);
        else if (auto* f = std::get_if<float>(&e.value)) s.setFloat(e.key, *f);
        else s.setString(e.key, std::get<std::string>(e.value));
    }
    WalletStore& w = engine.wallet();
    // Currencies the recording does not name are set to 0. With 50 coins and 3 gems here and only
    // 10 coins recorded, gems become 0 in this loop and coins become 10 in the next.
    for (const auto& [currency, amount] : w.snapshot()) {
        bool kept = false;
        for (const auto& [c, a] : h.wallet) kept |= c == currency;
        if (!kept) w.set(currency, 0);
    }
    for (const auto& [currency, amount] : h.wallet) w.set(currency, amount);
}

// ---- writing --------------------------------------------------------------------------------

bool InputRecorder::open(const std::filesystem::path& file, const RecordingHeader& h, std::string& why) {
    // Truncation discards any earlier file of that name. Binary mode keeps each line end a single
    // '\n' on every platform.
    m_out.open(file, std::ios::binary | std::ios::trunc);
    if (!m_out) {
        why = "cannot open " + file.string() + " for writing";
        return false;
    }
    Json head = Json::object();
    head["format"] = kFormat;
    head["version"] = kVersion;
    head["seed"] = h.seed;
    head["scene"] = h.scene;
    head["frameTime"] = h.frameTime;
    head["screen"] = {num(h.screen.x), num(h.screen.y)};
    Json settings = Json::object();
    for (const auto& e : h.settings)
        std::visit([&](const auto& v) {
            // The JSON number kind carries the setting's type: a float of 2 is written as 2.0 and
            // an int of 2 as 2, and parseRecording tells them apart by that.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>) settings[e.key] = num(v);
            else settings[e.key] = v;
        }, e.value);
    head["settings"] = settings;
    Json wallet = Json::object();
    for (const auto& [currency, amount] : h.wallet) wallet[currency] = amount;
    head["wallet"] = wallet;
    head["script"] = h.script;
    head["scriptName"] = h.scriptName;
    // dump() without an indent writes no line breaks and escapes those inside strings, so one
    // object is exactly one line.
    m_out << head.dump() << '\n';
    m_out.flush();
    m_frames = 0;
    // A step the reader would refuse, used here to make the first real step count as a change, so
    // that frame 0 gets a line with its "dt".
    m_lastDt = -1;
    return bool(m_out);
}

// Must be called for each frame, even without events, since the frame number is the count of
// calls. With an equal step throughout and one key press in frame 2, the file gets a line for
// frame 0 with "dt", none for frame 1, and one for frame 2 with "ev".
void InputRecorder::frame(float dt, const std::vector<InputEvent>& events) {
    if (!m_out.is_open()) return;
    // Counted before the early return below; otherwise skipped frames would shift the numbers of
    // all later ones.
    const long index = m_frames++;
    // The comparison is exact on purpose of the format: a step that differs in its last bit is
    // written, since the reader repeats the previous step wherever "dt" is absent.
    if (events.empty() && dt == m_lastDt) return;
    Json line = Json::object();
    line["f"] = index;
    if (dt != m_lastDt) line["dt"] = num(dt);
    m_lastDt = dt;
    if (!events.empty()) {
        Json ev = Json::array();
        for (const auto& e : events) ev.push_back(encodeInputEvent(e));
        line["ev"] = std::move(ev);
    }
    m_out << line.dump() << '\n';
    // Flushing line by line keeps the earlier frames in the file if the run breaks off, though
    // parseRecording refuses a file without its end line.
    m_out.flush();
}

// Closing a recorder that is not open counts as success, so a second call does no harm.
bool InputRecorder::close(std::string& why) {
    if (!m_out.is_open()) return true;
    // The total is needed because trailing frames without changes have no lines of their own. The
    // inner braces form a key and value pair, which makes this an object, not a list.
    m_out << Json({{"end", m_frames}}).dump() << '\n';
    m_out.flush();
    // Stream errors stick, so a write that failed in any earlier frame shows here too. It is read
    // before the file is closed.
    bool ok = bool(m_out);
    m_out.close();
    if (!ok) why = "the recording could not be written whole";
    return ok;
}

// ---- reading --------------------------------------------------------------------------------

std::optional<Recording> readRecording(const std::filesystem::path& file, std::string& why) {
    // The error_code overload reports a file that cannot be found through `ec` instead of
    // throwing.
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        why = "cannot open " + file.string();
        return std::nullopt;
    }
    // Checked before readFile, so an oversized file is not loaded into memory.
    if (size > kMaxFileBytes) {
        why = file.string() + " is larger than a recording may be (256 MiB)";
        return std::nullopt;
    }
    auto bytes = readFile(file);
    if (!bytes) {
        why = "cannot read " + file.string();
        return std::nullopt;
    }
    auto r = parseRecording(*bytes, why);
    if (!r) why = file.string() + ": " + why;
    return r;
}

std::optional<Recording> parseRecording(std::string_view text, std::string& why) {
    // One pass over three stages: the header line, then frame lines, then the end line. The first
    // error drops everything read so far, so a caller gets a whole recording or none.
    Recording rec;
    std::size_t pos = 0;
    long lineNo = 0;
    bool ended = false, haveHeader = false;
    // The lowest number the next frame line may carry, one above the last one read.
    long nextFrame = 0;
    // Line numbers start at 1 and include blank lines, so they match a text editor. `reason` is
    // already a complete string, so building it from `why` and then overwriting `why` works.
    auto fail = [&](const std::string& reason) {
        why = "line " + std::to_string(lineNo) + ": " + reason;
        return std::nullopt;
    };
    if (text.size() > kMaxFileBytes) return fail("larger than a recording may be (256 MiB)");
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its line break; pos then moves past the end and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (line.size() > kMaxLineBytes) return fail("longer than a line may be (1 MiB)");
        // Including \r lets files with Windows line ends through. This comes before the `ended`
        // test so that blank lines may follow the end line.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        if (ended) return fail("text after the end line");
        // Must run before the parse, whose result would otherwise already be nested as deeply as
        // the text asks.
        if (tooDeep(line)) return fail("nested deeper than a recording is");
        // The false turns exceptions off; malformed text comes back as a discarded value, tested
        // next.
        Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");

        if (!haveHeader) {
            haveHeader = true;
            if (!j.contains("format") || j["format"] != kFormat) return fail("not a pawprint input recording");
            if (!j.contains("version") || j["version"] != kVersion) return fail("a recording version this build does not read");
            RecordingHeader& h = rec.header;
            // The JSON library stores whole numbers without a minus sign as unsigned, so negative
            // seeds and fractions both fail here while the full 64-bit range is kept.
            if (!j.contains("seed") || !j["seed"].is_number_unsigned()) return fail("\"seed\" must be a whole number");
            h.seed = j["seed"].get<std::uint64_t>();
            if (!j.contains("scene") || !readName(j["scene"], h.scene)) return fail("\"scene\" must be a scene name");
            if (!j.contains("frameTime") || !j["frameTime"].is_number()) return fail("\"frameTime\" must be a number");
            h.frameTime = j["frameTime"].get<double>();
            if (!(h.frameTime >= 1.0 / 1000.0 && h.frameTime <= 1.0)) return fail("\"frameTime\" must be within 0.001..1");
            if (!j.contains("screen") || !j["screen"].is_array() || j["screen"].size() != 2) return fail("\"screen\" must be [w, h]");
            {
                auto s = decodeInputEvent(Json::array({"screen", j["screen"][0], j["screen"][1]}), why);
                if (!s) return fail("\"screen\": " + why);
                h.screen = s->point;
            }
            if (!j.contains("settings") || !j["settings"].is_object()) return fail("\"settings\" must be an object");
            if (j["settings"].size() > kMaxSettings) return fail("more settings than a recording may hold");
            for (const auto& [key, v] : j["settings"].items()) {
                if (key.empty() || key.size() > kMaxName) return fail("a settings key is empty or too long");
                // The int is a placeholder that gives the entry a type; one of the branches below
                // replaces it or the parse fails.
                SettingsStore::Entry e{key, std::int32_t(0)};
                if (v.is_number_integer()) {
                    auto i = v.get<std::int64_t>();
                    if (i < INT32_MIN || i > INT32_MAX) return fail("setting \"" + key + "\" is out of range");
                    e.value = std::int32_t(i);
                } else if (v.is_number_float()) {
                    double d = v.get<double>();
                    // Just under the largest float, about 3.4028e38, so the narrowing below cannot
                    // overflow.
                    if (!std::isfinite(d) || std::abs(d) > 3.4e38) return fail("setting \"" + key + "\" is out of range");
                    e.value = float(d);
                } else if (v.is_string()) {
                    if (v.get_ref<const std::string&>().size() > kMaxLineBytes) return fail("setting \"" + key + "\" is too long");
                    e.value = v.get<std::string>();
                } else {
                    return fail("setting \"" + key + "\" must be a number or a string");
                }
                h.settings.push_back(std::move(e));
            }
            if (!j.contains("wallet") || !j["wallet"].is_object()) return fail("\"wallet\" must be an object");
            if (j["wallet"].size() > kMaxSettings) return fail("more currencies than a recording may hold");
            for (const auto& [currency, v] : j["wallet"].items()) {
                if (currency.empty() || currency.size() > kMaxName) return fail("a currency name is empty or too long");
                if (!v.is_number_integer()) return fail("funds of \"" + currency + "\" must be a whole number");
                h.wallet.emplace_back(currency, v.get<std::int64_t>());
            }
            // Only the outer shape is checked; the script's contents are passed on as JSON. An
            // absent or null script is allowed.
            if (j.contains("script") && !j["script"].is_null()) {
                if (!j["script"].is_array() && !j["script"].is_object()) return fail("\"script\" must be a script or null");
                h.script = j["script"];
            }
            // An unsuitable scriptName is ignored, unlike the fields above, which make the whole
            // recording fail.
            if (j.contains("scriptName") && j["scriptName"].is_string() &&
                j["scriptName"].get_ref<const std::string&>().size() <= kMaxName)
                h.scriptName = j["scriptName"].get<std::string>();
            continue;
        }

        if (j.contains("end")) {
            if (j.size() != 1 || !j["end"].is_number_integer()) return fail("the end line is {\"end\": frames}");
            auto n = j["end"].get<std::int64_t>();
            // The total may exceed nextFrame: after a last line for frame 41, nextFrame is 42, and
            // a total of 100 means frames 42 to 99 ran without events at the same step. A total of
            // 41 would contradict the lines and is refused.
            if (n < nextFrame || n > kMaxFrames) return fail("the end line's frame count does not fit the frames before it");
            rec.frameCount = long(n);
            ended = true;
            continue;
        }
        if (!j.contains("f") || !j["f"].is_number_integer()) return fail("a frame line starts with \"f\": its frame number");
        auto index = j["f"].get<std::int64_t>();
        // Gaps are normal, but a repeated or falling number is an error.
        if (index < nextFrame || index >= kMaxFrames) return fail("frame numbers must rise and stay below 10,000,000");
        // Unknown keys are refused here, whereas extra keys in the header are let through.
        for (const auto& [key, v] : j.items())
            if (key != "f" && key != "dt" && key != "ev") return fail("unknown key \"" + key.substr(0, 40) + "\" in a frame line");
        Recording::Frame f;
        f.index = long(index);
        if (j.contains("dt")) {
            // The test against 0 comes after narrowing to float, so a tiny positive number that
            // rounds to 0 is refused as well.
            if (!readFloat(j["dt"], f.dt, 1.0) || f.dt <= 0) return fail("\"dt\" must be a step in (0, 1] s");
        } else if (rec.frames.empty()) {
            return fail("the first frame line must give its step (\"dt\")");
        } else {
            // Mirrors InputRecorder::frame, which leaves "dt" out when the step is unchanged.
            f.dt = rec.frames.back().dt;
        }
        if (j.contains("ev")) {
            const Json& ev = j["ev"];
            if (!ev.is_array()) return fail("\"ev\" must be a list of events");
            if (ev.size() > kMaxEventsPerFrame) return fail("more events in one frame than a recording may hold");
            for (std::size_t i = 0; i < ev.size(); ++i) {
                auto e = decodeInputEvent(ev[i], why);
                // Reasons nest from the outside in: line, then event index within the frame, then
                // the decoder's own text.
                if (!e) return fail("event " + std::to_string(i) + ": " + why);
                f.events.push_back(std::move(*e));
            }
        }
        nextFrame = f.index + 1;
        rec.frames.push_back(std::move(f));
    }
    if (!haveHeader) {
        why = "empty: not a pawprint input recording";
        return std::nullopt;
    }
    if (!ended) {
        why = "the recording has no end line (the run that wrote it did not finish)";
        return std::nullopt;
    }
    // Each frame takes its step from the last line at or before it. If the first line were for
    // frame 5, frames 0 to 4 would have none. A recording of 0 frames needs no frame line.
    if (rec.frameCount > 0 && (rec.frames.empty() || rec.frames.front().index != 0)) {
        why = "the recording does not give the first frame's step";
        return std::nullopt;
    }
    return rec;
}

}  // namespace pw
