/*
 * Turns the JSON text of a controller script into a checked list of steps, then deals those steps
 * out as work for one frame at a time. load reads the file and hands its text to parse, which
 * tests size, depth, syntax and step count before readStep checks each step; the first problem
 * ends it with an error text and no script. Playback rests on two counters, m_next for the current
 * step and m_inStep for the frames spent in it, and advance moves both, so one call must stand for
 * one frame.
 */
#include "app/pad_script.h"

#include <spdlog/fmt/fmt.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <sstream>

#include "app/script.h"

namespace pw {

namespace {

using Json = nlohmann::json;

// In the order of PadButton (and of SDL's controller buttons).
constexpr std::array<std::string_view, std::size_t(PadButton::Count)> kButtonNames = {
    "South", "East", "West", "North", "Back", "Guide", "Start", "LeftStick", "RightStick",
    "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

std::string buttonList() {
    std::string s;
    for (std::string_view n : kButtonNames) s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

// A whole number in [lo, hi], or an error text.
std::optional<long> wholeNumber(const Json& j, long lo, long hi) {
    // JSON numbers written with a fraction or exponent, such as 30.0, are stored as floats and
    // refused here.
    if (!j.is_number_integer() && !j.is_number_unsigned()) return std::nullopt;
    // Compared as unsigned first, since a value above the int64 maximum would turn negative in the
    // conversion below. The cast of hi relies on callers passing a limit that is not negative.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(hi)) return std::nullopt;
    const std::int64_t v = j.get<std::int64_t>();
    if (v < lo || v > hi) return std::nullopt;
    return long(v);
}

// Fills step from one list entry, or returns false with a reason that lacks file and step number;
// parse puts step.where in front. A step refused halfway stays partly filled, so the caller has to
// drop it.
bool readStep(const Json& j, PadStep& step, std::string& error) {
    if (!j.is_object()) {
        error = "a step is an object, e.g. {\"press\": \"South\"}";
        return false;
    }
    if (auto it = j.find("label"); it != j.end()) {
        if (!it->is_string()) {
            error = "\"label\" is a text";
            return false;
        }
        // Added before the other checks so that their errors, and a later failure in advance,
        // quote the label.
        step.where += " \"" + it->get<std::string>() + "\"";
    }
    const char* kinds[] = {"scene", "frames", "press", "screenshot"};
    const char* kind = nullptr;
    for (const char* k : kinds)
        if (j.contains(k)) {
            // Looks for a second kind instead of stopping at the first: {"scene": "A", "frames":
            // 3} is refused, as the order of the two would be unclear.
            if (kind) {
                error = fmt::format("one step does one thing: \"{}\" and \"{}\" are both given", kind, k);
                return false;
            }
            kind = k;
        }
    if (!kind) {
        error = "a step needs one of \"scene\", \"frames\", \"press\" or \"screenshot\"";
        return false;
    }
    const std::string_view what(kind);
    // Options belong to their own kind, so "hold" beside "frames" is an error here and not
    // silently ignored. A new option has to be added to this test as well as read below.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const bool known = key == what || key == "label" || (what == "scene" && key == "within") ||
                           (what == "press" && key == "hold");
        if (!known) {
            error = fmt::format("unknown key \"{}\" in a \"{}\" step", key, kind);
            return false;
        }
    }
    const Json& v = j.at(kind);
    if (what == "scene") {
        step.kind = PadStep::Kind::Scene;
        if (!v.is_string() || v.get<std::string>().empty()) {
            error = "\"scene\" is a scene's name";
            return false;
        }
        step.scene = v.get<std::string>();
        step.frames = kDefaultSceneWait;
        if (auto it = j.find("within"); it != j.end()) {
            auto n = wholeNumber(*it, 1, kMaxPadFrames);
            if (!n) {
                error = fmt::format("\"within\" is a whole number of frames from 1 to {}", kMaxPadFrames);
                return false;
            }
            step.frames = *n;
        }
    } else if (what == "frames") {
        step.kind = PadStep::Kind::Frames;
        // Zero is allowed: advance passes such a step without using up a frame.
        auto n = wholeNumber(v, 0, kMaxPadFrames);
        if (!n) {
            error = fmt::format("\"frames\" is a whole number from 0 to {}", kMaxPadFrames);
            return false;
        }
        step.frames = *n;
    } else if (what == "press") {
        step.kind = PadStep::Kind::Press;
        // A value that is not a string takes the same path as an unknown name, and both get the
        // list of valid buttons.
        std::optional<PadButton> b = v.is_string() ? padButtonNamed(v.get<std::string>()) : std::nullopt;
        if (!b) {
            error = fmt::format("\"press\" names a button: {}", buttonList());
            return false;
        }
        step.button = *b;
        step.frames = 2;
        if (auto it = j.find("hold"); it != j.end()) {
            auto n = wholeNumber(*it, 1, kMaxPadHold);
            if (!n) {
                error = fmt::format("\"hold\" is a whole number of frames from 1 to {}", kMaxPadHold);
                return false;
            }
            step.frames = *n;
        }
    } else {
        step.kind = PadStep::Kind::Screenshot;
        // Only true is accepted; {"screenshot": false} is an error and not a step that does
        // nothing.
        if (!v.is_boolean() || !v.get<bool>()) {
            error = "\"screenshot\" is true";
            return false;
        }
    }
    return true;
}

}  // namespace

// The index in kButtonNames is the button's value, so the table must keep the enum's order. The
// match is exact: "south" finds nothing.
std::optional<PadButton> padButtonNamed(std::string_view name) {
    for (std::size_t i = 0; i < kButtonNames.size(); ++i)
        if (kButtonNames[i] == name) return PadButton(int(i));
    return std::nullopt;
}

std::optional<PadScript> PadScript::load(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot open the controller script";
        return std::nullopt;
    }
    // One byte more than the limit is enough to tell a file that is too long from one that just
    // fits, without reading the rest of it.
    std::string text(kMaxPadScriptBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A shorter file ends the read early, and gcount gives the bytes that really arrived.
    text.resize(std::size_t(in.gcount()));
    if (text.size() > kMaxPadScriptBytes) {
        error = fmt::format("{}: a controller script is at most {} bytes", file, kMaxPadScriptBytes);
        return std::nullopt;
    }
    return parse(text, file, error);
}

std::optional<PadScript> PadScript::parse(std::string_view text, const std::string& file, std::string& error) {
    // Tested again because parse can be called with text that did not come through load.
    if (text.size() > kMaxPadScriptBytes) {
        error = fmt::format("{}: a controller script is at most {} bytes", file, kMaxPadScriptBytes);
        return std::nullopt;
    }
    // A list of flat steps: anything deeper is not one, and is refused before the parser recurses.
    if (auto deep = jsonDepthProblem(text, 2)) {
        error = file + ": not a controller script: " + *deep;
        return std::nullopt;
    }
    Json doc;
    try {
        // The last two arguments make syntax errors throw, for the catch below, and let the script
        // contain comments.
        doc = Json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const Json::exception& e) {
        error = file + ": not valid JSON: " + e.what();
        return std::nullopt;
    }
    if (!doc.is_array()) {
        error = file + ": a controller script is a list of steps";
        return std::nullopt;
    }
    if (doc.size() > kMaxPadSteps) {
        error = fmt::format("{}: a controller script has at most {} steps", file, kMaxPadSteps);
        return std::nullopt;
    }
    PadScript s;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        PadStep step;
        step.where = fmt::format("{}: step {}", file, i + 1);
        std::string why;
        // One bad step rejects the whole script, so a run never starts on part of a list.
        if (!readStep(doc[i], step, why)) {
            error = step.where + ": " + why;
            return std::nullopt;
        }
        s.m_steps.push_back(std::move(step));
    }
    return s;
}

// Steps that end without using a frame are passed in the loop, so one call can go through several
// of them and still start the next. Once the list has run out, the result is an empty PadFrame.
PadFrame PadScript::advance(const std::string& sceneName) {
    PadFrame f;
    auto next = [this] {
        ++m_next;
        m_inStep = 0;
    };
    while (m_next < m_steps.size()) {
        const PadStep& s = m_steps[m_next];
        switch (s.kind) {
            case PadStep::Kind::Scene:
                if (sceneName == s.scene) {
                    next();
                    continue;  // the next step starts in this frame
                }
                // Counts this frame first, so with "within" 1 the first call still waits and the
                // second fails.
                if (++m_inStep > s.frames) {
                    f.failure = fmt::format("{}: scene \"{}\" did not load within {} frames (the scene is \"{}\")", s.where,
                                            s.scene, s.frames, sceneName);
                    // Jumping to the end makes finished() true, and later calls neither repeat the
                    // failure nor play the remaining steps.
                    m_next = m_steps.size();
                }
                return f;
            case PadStep::Kind::Frames:
                // A wait of 30 returns from 30 calls; the 31st falls through to the next step.
                if (m_inStep < s.frames) {
                    ++m_inStep;
                    return f;
                }
                next();
                continue;
            case PadStep::Kind::Press:
                // With a hold of 2 the button goes down in call 1 and up in call 3, and the step
                // ends with call 4. The equal time spent up keeps two presses of the same button
                // apart.
                if (m_inStep == 0) f.buttons.emplace_back(s.button, true);
                if (m_inStep == s.frames) f.buttons.emplace_back(s.button, false);
                if (++m_inStep >= 2 * s.frames) next();
                return f;
            case PadStep::Kind::Screenshot:
                f.screenshot = true;
                next();
                return f;
        }
    }
    return f;
}

}  // namespace pw
