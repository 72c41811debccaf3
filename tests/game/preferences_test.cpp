// The player's preferences: bad stored values fall back to the default with one log line, writes
// are held to range and step, and what is stored reaches the audio, the input kit and the UI at
// once and again in the next run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/preferences.h"
#include "platform/audio/audio_service.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/input/touch_button.h"
#include "platform/ui/ui_rect.h"

#include <functional>
#include "platform/storage/settings.h"
#include "platform/ui/ui.h"

using namespace pw;

namespace {

// Counts lines, not occurrences: each comparison adds 0 or 1, so a line that holds the part twice
// still counts once.
int logLinesWith(std::string_view part) {
    int n = 0;
    for (const auto& l : log::lines()) n += l.text.find(part) != std::string::npos;
    return n;
}

TEST(PreferencesTest, BadStoredValuesBecomeTheDefaultWithOneLogLine) {
    Engine e;
    // Empties the log after the engine is up, so the counts below cover what validate() writes and
    // not earlier lines.
    log::clear();
    Settings::setString("audio.music", "loud");                                  // wrong type
    Settings::setFloat("camera.sensitivity", 9.0f);                              // above range
    // NaN compares false with both ends of a range, so a check that asks only whether a value is
    // too low or too high would let it through.
    Settings::setFloat("interface.scale", std::numeric_limits<float>::quiet_NaN());
    Settings::setInt("interface.touchControls", 5);                              // no such choice
    Settings::setFloat("display.vsync", 1.0f);                                   // a flag as a number
    Settings::setFloat("audio.effects", 0.4f);                                   // fine
    Settings::setString("controls.bindings", "Jump=Nope,None,None/South");      // does not read
    Settings::setInt("Level", 4);                                                // not a preference

    auto replaced = prefs::validate();
    // The order in which validate() reports keys is not under test, so the list is sorted to match
    // the alphabetical one below.
    std::sort(replaced.begin(), replaced.end());
    EXPECT_EQ(replaced, (std::vector<std::string>{"audio.music", "camera.sensitivity", "controls.bindings",
                                                  "display.vsync", "interface.scale", "interface.touchControls"}));
    for (const auto& k : replaced) {
        // The quotes are part of the search, so a key is not counted where its name is merely a
        // piece of a longer one.
        EXPECT_EQ(logLinesWith("\"" + k + "\""), 1) << k;
        // The bad entry is removed rather than overwritten with the default; get() then falls back
        // to def, as the music volume shows below.
        EXPECT_FALSE(Settings::hasKey(k)) << k;
    }
    EXPECT_FLOAT_EQ(prefs::get(prefs::MusicVolume), prefs::MusicVolume.def);
    EXPECT_FLOAT_EQ(prefs::get(prefs::EffectsVolume), 0.4f);
    EXPECT_EQ(Settings::getInt("Level"), 4);
    EXPECT_EQ(Input::service().action("Jump")->keys[0], Key::Space);
    // A second check finds nothing more to say.
    log::clear();
    EXPECT_TRUE(prefs::validate().empty());
    EXPECT_EQ(logLinesWith("stored setting"), 0);
}

TEST(PreferencesTest, WritesAreHeldToRangeAndStepAndAppliedAtOnce) {
    Engine e;
    auto& audio = e.service<AudioService>();
    // 0.34 lies between steps and must come back as 0.3, both from the store and from the audio
    // service, with no call in between to apply it.
    prefs::set(prefs::MusicVolume, 0.34f);
    EXPECT_FLOAT_EQ(prefs::get(prefs::MusicVolume), 0.3f);
    EXPECT_FLOAT_EQ(audio.groupVolume(SoundGroup::Music), 0.3f);
    prefs::set(prefs::MasterVolume, 7);
    EXPECT_FLOAT_EQ(audio.masterVolume(), 1.0f);
    prefs::step(prefs::VoicesVolume, -1);
    EXPECT_FLOAT_EQ(audio.groupVolume(SoundGroup::Voices), 0.9f);

    prefs::set(prefs::UiScale, 3);
    EXPECT_FLOAT_EQ(e.service<UiService>().uiScale(), 2.0f);
    prefs::step(prefs::InvertY, 1);
    EXPECT_TRUE(Input::service().tuning.invertLookY);
    // Choices wrap round both ways.
    prefs::step(prefs::TouchControls, -1);
    // One step back from choice 0 lands on 2, the last, and one step forward from 2 returns to 0.
    EXPECT_EQ(prefs::text(prefs::TouchControls), "Never");
    prefs::step(prefs::TouchControls, 1);
    EXPECT_EQ(prefs::text(prefs::TouchControls), "Automatic");

    const auto before = prefs::revision();
    prefs::resetAll();
    EXPECT_GT(prefs::revision(), before);
    // Read from the services rather than through prefs::get, so a reset that cleared the store but
    // left the old values in force would fail here.
    EXPECT_FLOAT_EQ(audio.groupVolume(SoundGroup::Music), prefs::MusicVolume.def);
    EXPECT_FALSE(Input::service().tuning.invertLookY);
}

TEST(PreferencesTest, StoredValuesComeBackInTheNextRun) {
    {
        // The inner scope is the first run: its engine is destroyed before the second is created,
        // so the values must outlast it.
        Engine e;
        prefs::set(prefs::MusicVolume, 0.2f);
        ASSERT_TRUE(Input::service().bindKey("Jump", 0, Key::J));
        // A volume is stored by set() itself, while a key bound on the input service needs this
        // call to reach the store.
        prefs::storeBindings();
    }
    Engine e;
    EXPECT_FLOAT_EQ(e.service<AudioService>().groupVolume(SoundGroup::Music), 1.0f);  // not applied yet
    // Starting an engine leaves the stored volume unapplied; validate() is the step that hands
    // good values to the services as well as replacing bad ones.
    prefs::validate();
    EXPECT_FLOAT_EQ(e.service<AudioService>().groupVolume(SoundGroup::Music), 0.2f);
    EXPECT_EQ(Input::service().action("Jump")->keys[0], Key::J);
}

TEST(PreferencesTest, FocusLossMutesOnlyWhenAsked) {
    Engine e;
    auto& service = e.service<prefs::PreferencesService>();
    auto& audio = e.service<AudioService>();
    // Pausing the engine plays the part of losing focus. Nothing has been set yet, so this also
    // holds muting to be the default.
    e.setPaused(true);
    EXPECT_TRUE(audio.focusMuted());
    e.setPaused(false);
    EXPECT_FALSE(audio.focusMuted());
    prefs::set(prefs::MuteOnFocusLoss, 0);
    e.setPaused(true);
    EXPECT_FALSE(audio.focusMuted());
    (void)service;
}

TEST(PreferencesTest, TouchControlsFollowTheSettingAndTheLastDevice) {
    Engine e;
    e.service<prefs::PreferencesService>();
    SceneObject* o = createObject("Stick");
    o->add<UiRect>();
    auto* stick = o->add<Joystick>();
    auto frame = [&] { e.frame(1.0f / 60); };
    auto& in = Input::service();
    struct Step {
        const char* what;
        int mode;  // 0 automatic, 1 always, 2 never
        std::function<void()> input;
        bool shown;
    };
    // The rows share one engine and nothing is released between them, so their order matters: the
    // finger follows the key and must bring the stick back, and the last row presses a key that
    // would hide it under automatic.
    const Step steps[] = {
        {"automatic, before any input", 0, [] {}, true},
        {"automatic, a key pressed", 0, [&] { in.setKey(Key::W, true); }, false},
        {"automatic, a finger down", 0, [&] { in.touchDown(1, Vec2(50, 50)); }, true},
        {"never", 2, [] {}, false},
        {"always, after a key", 1, [&] { in.setKey(Key::S, true); }, true},
    };
    for (const Step& s : steps) {
        // The setting goes in before the input, and two frames run before the check, so a change
        // need not show within the first.
        prefs::set(prefs::TouchControls, float(s.mode));
        s.input();
        frame();
        frame();
        EXPECT_EQ(stick->enabled(), s.shown) << s.what;
    }
}

TEST(PreferencesTest, TouchControlsThatComeUpMidSceneFollowTheSetting) {
    Engine e;
    e.service<prefs::PreferencesService>();
    prefs::set(prefs::TouchControls, 2.0f);  // never
    // This frame runs with the setting in place and no controls yet, so what follows tests
    // controls that arrive later, not a change of setting.
    e.frame(1.0f / 60);
    // A button made in play, and a stick whose object is switched on later.
    SceneObject* b = createObject("Bark");
    b->add<UiRect>();
    auto* button = b->add<TouchButton>();
    SceneObject* s = createObject("Stick");
    // Switched off before the Joystick is added, so the stick first comes up with its object at
    // setActive(true) below.
    s->setActive(false);
    s->add<UiRect>();
    auto* stick = s->add<Joystick>();
    e.frame(1.0f / 60);
    EXPECT_FALSE(button->enabled()) << "made in play";
    s->setActive(true);
    e.frame(1.0f / 60);
    EXPECT_FALSE(stick->enabled()) << "switched on in play";
    // Always: one made now stays shown, and so do the others.
    prefs::set(prefs::TouchControls, 1.0f);
    // Lets the change reach the button and stick, which "never" had disabled, before a further
    // button is made under "always".
    e.frame(1.0f / 60);
    SceneObject* late = createObject("Jump");
    late->add<UiRect>();
    auto* jump = late->add<TouchButton>();
    e.frame(1.0f / 60);
    EXPECT_TRUE(jump->enabled() && button->enabled() && stick->enabled());
}

}  // namespace
