// The player's preferences: every item of the settings screen with its stored key, range, step
// and default, kept in the stored settings and applied at once to the audio, the input kit and
// (through the revision the front end watches) the window and the interface.
//
// A stored value of the wrong type, out of range or not a number is replaced by the default with
// one line in the log (validate(), run when the first scene of a run loads); reads clamp anyway,
// so an edited store never hands the game a value it cannot take.
//
// Booleans are stored as 0 and 1, choices as their index. The remapped controls are one string
// ("controls.bindings", the input kit's bindingsText()).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace prefs {

enum class Kind { Float, Bool, Choice };

struct Pref {
    std::string_view key;
    std::string_view label;    // as the settings screen shows it
    std::string_view section;  // "Sound", "Camera", "Display", "Interface", "Controls"
    Kind kind;
    float def, min, max, step;
    std::string_view choices = {};  // Choice: the names, '|'-separated, index 0 first
};

// clang-format off
inline constexpr Pref MasterVolume     {"audio.master", "Master volume", "Sound", Kind::Float, 1.0f, 0, 1, 0.1f};
inline constexpr Pref MusicVolume      {"audio.music", "Music volume", "Sound", Kind::Float, 0.8f, 0, 1, 0.1f};
inline constexpr Pref EffectsVolume    {"audio.effects", "Effects volume", "Sound", Kind::Float, 1.0f, 0, 1, 0.1f};
inline constexpr Pref VoicesVolume     {"audio.voices", "Voices volume", "Sound", Kind::Float, 1.0f, 0, 1, 0.1f};
inline constexpr Pref MuteOnFocusLoss  {"audio.muteOnFocusLoss", "Mute when in the background", "Sound", Kind::Bool, 1, 0, 1, 1};
inline constexpr Pref MouseSensitivity {"camera.sensitivity", "Mouse sensitivity", "Camera", Kind::Float, 1.0f, 0.1f, 5, 0.1f};
inline constexpr Pref InvertY          {"camera.invertY", "Invert vertical look", "Camera", Kind::Bool, 0, 0, 1, 1};
inline constexpr Pref StickSensitivity {"camera.stickSensitivity", "Stick sensitivity", "Camera", Kind::Float, 1.0f, 0.1f, 5, 0.1f};
inline constexpr Pref StickDeadZone    {"camera.deadZone", "Stick dead zone", "Camera", Kind::Float, 0.2f, 0, 0.9f, 0.05f};
inline constexpr Pref Fullscreen       {"display.fullscreen", "Full screen (F11)", "Display", Kind::Bool, 0, 0, 1, 1};
inline constexpr Pref VSync            {"display.vsync", "Vertical sync", "Display", Kind::Bool, 1, 0, 1, 1};
inline constexpr Pref FrameRateCap     {"display.fpsCap", "Frame-rate cap", "Display", Kind::Choice, 0, 0, 4, 1, "Off|30|60|120|144"};
inline constexpr Pref RenderScale      {"display.renderScale", "Resolution scale", "Display", Kind::Float, 1.0f, 0.5f, 1, 0.05f};
inline constexpr Pref Shadows          {"display.shadows", "Shadows", "Display", Kind::Bool, 1, 0, 1, 1};
inline constexpr Pref DrawDistance     {"display.drawDistance", "Draw distance (m)", "Display", Kind::Float, 300, 50, 1000, 50};
inline constexpr Pref UiScale          {"interface.scale", "Interface scale", "Interface", Kind::Float, 1.0f, 0.75f, 2, 0.25f};
inline constexpr Pref TouchControls    {"interface.touchControls", "Touch controls", "Interface", Kind::Choice, 0, 0, 2, 1, "Automatic|Always|Never"};
inline constexpr Pref ColourBlind      {"interface.colourBlind", "Colour-blind safe colours", "Interface", Kind::Bool, 0, 0, 1, 1};
inline constexpr Pref Captions         {"interface.captions", "Captions", "Interface", Kind::Bool, 0, 0, 1, 1};
inline constexpr Pref RunMode          {"controls.runMode", "Run", "Controls", Kind::Choice, 0, 0, 1, 1, "Toggle|Hold"};
// clang-format on
inline constexpr std::string_view kBindingsKey = "controls.bindings";

// Every item in the order the settings screen lists it.
std::span<const Pref* const> all();
const Pref* find(std::string_view key);

// The stored value held to the item's range (the default when absent or of another type).
float get(const Pref& p);
bool on(const Pref& p);      // Bool
int choice(const Pref& p);   // Choice: the index
std::string choiceName(const Pref& p, int index);
// The value as the screen shows it ("80 %", "On", "Hold", "1.25x").
std::string text(const Pref& p);

// Stores `v` held to the range and snapped to the step, and applies it at once.
void set(const Pref& p, float v);
// One step up (+1) or down (-1); a Bool flips; a Choice wraps round.
void step(const Pref& p, int dir);
void resetAll();  // every item and the bindings back to their defaults

// The input kit's bindings after a remap: stored, and the store's text read back at start.
void storeBindings();

// Replaces every stored value of the wrong type or outside its range by the default (one log
// line each), then applies everything. Returns the keys that were replaced.
std::vector<std::string> validate();
// Pushes the stored values into the audio service and the input kit, and counts a revision.
void apply();
// Goes up by one whenever a preference changes; the front end re-reads what it applies itself
// (window, vsync, frame cap, interface scale) when it changes.
std::uint64_t revision();

// Validates and applies the preferences when a run's first scene loads (the runner and the front
// end create it).
class PreferencesService : public pw::EngineService {
public:
    void sceneLoaded(const std::string& sceneName) override;
    // Shows or hides the on-screen joysticks and buttons as "Touch controls" says: always, never,
    // or while the last input was a touch (and before any input); those that come up later in
    // the scene (made from a template, their object activated) are set as they come.
    void beginFrame(float unscaledDt) override;
    // The window lost or regained the focus: sound is muted meanwhile when the player asked.
    void pauseChanged(bool paused) override;

private:
    bool m_done = false;
    int m_touchShown = -1;  // what the on-screen controls were last set to (-1: not yet)
    int m_touchScene = -1;  // the scene they were set in
    std::uint64_t m_touchAdded = ~std::uint64_t(0);  // the input kit's count of controls that came up, then
};

}  // namespace prefs
