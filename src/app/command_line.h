// Checks of the command line's values that CLI11 cannot express alone: finite numbers in a range,
// the window size, and scene names (a name from the content's scenes, never a path).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace pw::cli {

// Limits of the flags' values.
inline constexpr long kMaxFrames = 100'000'000;
inline constexpr double kMaxSeconds = 1'000'000.0;
inline constexpr int kMinWindowSide = 64;
inline constexpr int kMaxWindowSide = 16384;
inline constexpr int kMaxFpsCap = 1000;

// Empty when `text` is a finite number in [lo, hi]; otherwise what is wrong with it.
std::string finiteNumberProblem(const std::string& text, double lo, double hi);

// Reads "WxH" (digits only, each side within the window limits). False for anything else.
bool parseWindowSize(const std::string& text, int& width, int& height);

// The scenes a run may start in: the player's scene list in build order, then the test scenes'
// list (content/scenes/test_list.json) in its order, then any other scene files of
// content/scenes, sorted by name.
std::vector<std::string> availableScenes(const std::filesystem::path& contentDir);

// Empty when `name` is one of `scenes`; otherwise a short message that names the scenes.
std::string sceneProblem(const std::string& name, const std::vector<std::string>& scenes,
                         const std::filesystem::path& contentDir);

}  // namespace pw::cli
