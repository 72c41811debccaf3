/*
 * Turns raw command-line text into checked values or a message saying what is wrong. The number
 * and scene checks return an empty string when the value passes; the window size check fills two
 * integers instead. Scene names are gathered from the scene lists and the scenes folder by
 * availableScenes, and sceneProblem judges a name against the list its caller hands in.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/core/loader.h"

namespace pw::cli {

namespace {

// Digits, letters, '_' and '-' only: no separators, dots or spaces, so never a path.
bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// "%.15g" drops trailing zeros, so a limit of 1000000.0 reads as 1000000 in the message.
std::string formatLimit(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

std::string finiteNumberProblem(const std::string& text, double lo, double hi) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    const std::string range = "a number from " + formatLimit(lo) + " to " + formatLimit(hi);
    // from_chars stops at the first character it cannot use, so for "12abc" ptr falls short of
    // end. It does accept "inf" and "nan", which is why isfinite is needed.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) return "\"" + text + "\" is not " + range;
    if (v < lo || v > hi) return text + " is outside the range: give " + range;
    return {};
}

bool parseWindowSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto side = [](std::string_view s, int& out) {
        // Five characters hold the largest side, 16384. A minus sign gets through from_chars, but
        // the lower limit then rejects the value.
        if (s.empty() || s.size() > 5) return false;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && ptr == s.data() + s.size() && out >= kMinWindowSide && out <= kMaxWindowSide;
    };
    std::string_view all(text);
    int w = 0, h = 0;
    // The split is at the first 'x': in "800x600x2" the second side is "600x2", which fails. The
    // outputs are written only after both sides pass, so a false return leaves them untouched.
    if (!side(all.substr(0, x), w) || !side(all.substr(x + 1), h)) return false;
    width = w;
    height = h;
    return true;
}

std::vector<std::string> availableScenes(const std::filesystem::path& contentDir) {
    const std::filesystem::path folder = contentDir / "scenes";
    std::vector<std::string> errors;
    std::vector<std::string> scenes;
    for (const char* list : {Loader::kSceneListFile, Loader::kTestSceneListFile})
        for (auto& name : Loader::readSceneList(folder / list, errors))
            if (plainName(name) && std::find(scenes.begin(), scenes.end(), name) == scenes.end()) scenes.push_back(name);
    std::vector<std::string> others;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty loop rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto& p = entry.path();
        if (p.extension() != ".json" || Loader::isSceneListFile(p) || !entry.is_regular_file(ec)) continue;
        std::string name = p.stem().string();
        if (plainName(name) && std::find(scenes.begin(), scenes.end(), name) == scenes.end()) others.push_back(name);
    }
    std::sort(others.begin(), others.end());
    scenes.insert(scenes.end(), others.begin(), others.end());
    return scenes;
}

std::string sceneProblem(const std::string& name, const std::vector<std::string>& scenes,
                         const std::filesystem::path& contentDir) {
    if (std::find(scenes.begin(), scenes.end(), name) != scenes.end()) return {};
    if (!plainName(name))
        return "--scene takes the name of a scene, not a path: \"" + name + "\". Scenes: " + joined(scenes);
    return "no scene \"" + name + "\" (cannot open the file " + (contentDir / "scenes" / (name + ".json")).string() +
           "). Scenes: " + joined(scenes);
}

}  // namespace pw::cli
