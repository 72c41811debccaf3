/*
 * Reads, writes and checks the preference items on top of the settings store, which holds the only
 * copy of each value: get() goes back to it on every call. A change made through set() is held to
 * range, stored, then pushed out by apply(), which also raises the revision for those who watch
 * it. PreferencesService runs validate() once, at the first scene load, and from then on matches
 * the on-screen controls to the preference and the last input device on each frame.
 */
#include "game/preferences.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/audio/audio_service.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/input/touch_button.h"
#include "platform/storage/settings.h"
#include "platform/ui/ui.h"

namespace prefs {

namespace {

// validate() and resetAll() reach only items listed here. The size must match the list: a shorter
// list leaves null pointers at the end, which find() would dereference.
constexpr std::array<const Pref*, 20> kAll = {
    &MasterVolume, &MusicVolume,      &EffectsVolume, &VoicesVolume,    &MuteOnFocusLoss,
    &MouseSensitivity, &InvertY,      &StickSensitivity, &StickDeadZone, &Fullscreen,
    &VSync,        &FrameRateCap,     &RenderScale,   &Shadows,       &DrawDistance,
    &UiScale,      &TouchControls,    &ColourBlind,   &Captions,        &RunMode,
};

std::uint64_t g_revision = 0;

bool isIntKind(const Pref& p) { return p.kind != Kind::Float; }

// Snaps to steps counted from min, not from zero: UiScale 1.3 gives (1.3 - 0.75) / 0.25 = 2.2,
// rounded to 2, so 1.25. NaN and infinity are caught first because clamping does not remove NaN.
// The second clamp is for a rounded step that lands just past max.
float held(const Pref& p, float v) {
    if (!std::isfinite(v)) return p.def;
    v = std::clamp(v, p.min, p.max);
    if (p.step > 0) v = std::clamp(p.min + std::round((v - p.min) / p.step) * p.step, p.min, p.max);
    return v;
}

std::vector<std::string_view> choiceNames(const Pref& p) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Runs one past the last character so that the final name, which has no '|' after it, is added
    // too.
    for (std::size_t i = 0; i <= p.choices.size(); ++i)
        if (i == p.choices.size() || p.choices[i] == '|') {
            out.push_back(p.choices.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

}  // namespace

std::span<const Pref* const> all() { return kAll; }

const Pref* find(std::string_view key) {
    for (const Pref* p : kAll)
        if (p->key == key) return p;
    return nullptr;
}

float get(const Pref& p) {
    // Whole-number items need no snapping, so the clamp is enough.
    if (isIntKind(p)) return std::clamp(float(pw::Settings::getInt(p.key, std::int32_t(p.def))), p.min, p.max);
    return held(p, pw::Settings::getFloat(p.key, p.def));
}

bool on(const Pref& p) { return get(p) != 0; }
int choice(const Pref& p) { return int(get(p)); }

std::string choiceName(const Pref& p, int index) {
    auto names = choiceNames(p);
    return index >= 0 && index < int(names.size()) ? std::string(names[std::size_t(index)]) : std::string();
}

std::string text(const Pref& p) {
    const float v = get(p);
    char buf[32];
    switch (p.kind) {
        case Kind::Bool: return v != 0 ? "On" : "Off";
        case Kind::Choice: return choiceName(p, int(v));
        case Kind::Float:
            // The order matters: volumes and the render scale become percentages first, then a
            // range above 100 (DrawDistance) prints as a whole number, and the rest as a factor.
            if (p.section == "Sound" || p.key == RenderScale.key) std::snprintf(buf, sizeof buf, "%d %%", int(std::lround(v * 100)));
            else if (p.max > 100) std::snprintf(buf, sizeof buf, "%d", int(std::lround(v)));
            else std::snprintf(buf, sizeof buf, "%.2fx", double(v));
            return buf;
    }
    return {};
}

void set(const Pref& p, float v) {
    v = held(p, v);
    if (isIntKind(p)) pw::Settings::setInt(p.key, std::int32_t(std::lround(v)));
    else pw::Settings::setFloat(p.key, v);
    apply();
}

void step(const Pref& p, int dir) {
    const float v = get(p);
    switch (p.kind) {
        case Kind::Bool: set(p, v != 0 ? 0.0f : 1.0f); break;
        case Kind::Choice: {
            // C++ remainders keep the sign, hence the added n: from index 0 of 5 choices, -1 gives
            // (-1 + 5) % 5 = 4.
            const int n = int(p.max) + 1;
            set(p, float(((int(v) + dir) % n + n) % n));
            break;
        }
        // No wrapping here: set() clamps, so a Float stops at either end.
        case Kind::Float: set(p, v + float(dir) * p.step); break;
    }
}

void resetAll() {
    for (const Pref* p : kAll) pw::Settings::deleteKey(p->key);
    // The bindings are not in kAll, so both the stored text and the live bindings are reset
    // separately.
    pw::Settings::deleteKey(kBindingsKey);
    pw::Input::service().resetBindings();
    apply();
}

void storeBindings() {
    const std::string text = pw::Input::service().bindingsText();
    if (text.empty()) pw::Settings::deleteKey(kBindingsKey);
    else pw::Settings::setString(kBindingsKey, text);
    // Counted here because this path does not go through apply().
    ++g_revision;
}

std::vector<std::string> validate() {
    std::vector<std::string> replaced;
    for (const pw::SettingsStore::Entry& e : pw::Settings::snapshot()) {
        const Pref* p = find(e.key);
        // The store also holds the game's other keys, which are passed over.
        if (!p) continue;
        std::string why;
        if (isIntKind(*p)) {
            // The type is tested first because std::get throws when the variant holds another
            // type.
            if (e.type() != pw::SettingsStore::Type::Int) why = "is not a whole number";
            else if (float v = float(std::get<std::int32_t>(e.value)); v < p->min || v > p->max) why = "is out of range";
        } else {
            // The finite test is needed because NaN compares false against both bounds and would
            // pass as in range.
            if (e.type() != pw::SettingsStore::Type::Float) why = "is not a number";
            else if (float v = std::get<float>(e.value); !std::isfinite(v) || v < p->min || v > p->max) why = "is out of range";
        }
        if (why.empty()) continue;
        pw::log::warn("settings", "stored setting \"{}\" {}; using its default", e.key, why);
        pw::Settings::deleteKey(e.key);
        replaced.push_back(e.key);
    }
    if (pw::Settings::hasKey(kBindingsKey)) {
        std::string why;
        const std::string text = pw::Settings::getString(kBindingsKey);
        if (!pw::Input::service().readBindings(text, &why)) {
            pw::log::warn("settings", "stored setting \"{}\" does not read ({}); using the default controls", kBindingsKey, why);
            pw::Settings::deleteKey(kBindingsKey);
            pw::Input::service().resetBindings();
            replaced.emplace_back(kBindingsKey);
        }
    }
    apply();
    return replaced;
}

void apply() {
    auto& audio = pw::engine().service<pw::AudioService>();
    audio.setMasterVolume(get(MasterVolume));
    audio.setGroupVolume(pw::SoundGroup::Music, get(MusicVolume));
    audio.setGroupVolume(pw::SoundGroup::Effects, get(EffectsVolume));
    audio.setGroupVolume(pw::SoundGroup::Voices, get(VoicesVolume));
    // Only lifts the mute, so switching the option off takes effect at once; muting is left to
    // pauseChanged().
    if (!on(MuteOnFocusLoss)) audio.setFocusMuted(false);
    auto& t = pw::Input::service().tuning;
    t.mouseSensitivity = get(MouseSensitivity);
    t.stickSensitivity = get(StickSensitivity);
    t.deadZone = get(StickDeadZone);
    t.invertLookY = on(InvertY);
    pw::Ui::service().setUiScale(get(UiScale));
    ++g_revision;
}

std::uint64_t revision() { return g_revision; }

void PreferencesService::sceneLoaded(const std::string&) {
    if (m_done) return;
    m_done = true;
    validate();
}

void PreferencesService::beginFrame(float) {
    const auto device = pw::Input::service().lastDevice();
    const int mode = choice(TouchControls);
    // Mode 0 is Automatic and 1 is Always; 2 (Never) fails both tests.
    const bool show = mode == 1 || (mode == 0 && (device == pw::InputService::Device::Touch ||
                                                   device == pw::InputService::Device::None));
    auto& e = pw::engine();
    auto& input = pw::Input::service();
    // Does the search over all objects only when the wanted state, the scene or the count of added
    // controls has changed. m_touchShown starts at -1, which equals neither 0 nor 1, so the first
    // frame always gets past this.
    if (int(show) == m_touchShown && e.sceneId() == m_touchScene && input.controlsAdded() == m_touchAdded) return;
    m_touchShown = int(show);
    m_touchScene = e.sceneId();
    for (pw::Joystick* j : e.findObjectsOfType<pw::Joystick>(true)) j->setEnabled(show);
    for (pw::TouchButton* t : e.findObjectsOfType<pw::TouchButton>(true)) t->setEnabled(show);
    // Read after the controls were shown: showing them counts as coming up.
    m_touchAdded = input.controlsAdded();
}

void PreferencesService::pauseChanged(bool paused) {
    // Regaining the focus unmutes whatever the preference says.
    pw::engine().service<pw::AudioService>().setFocusMuted(paused && on(MuteOnFocusLoss));
}

}  // namespace prefs
