// The window's events: game time stands still while the window is out of focus and resumes
// after, without touching the game's own time scale; F3, F12 and closing.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/render/window_events.h"
#include "platform/audio/audio_service.h"
#include "platform/core/engine.h"
#include "game/preferences.h"

using namespace pw;

namespace {

// Value-initialised, so the fields a test does not set are zero.
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// With `repeat` set, the event is one SDL sends while a key is held down rather than for a new
// press.
SDL_Event key(SDL_Keycode k, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(WindowEvents, GameTimeStandsStillWhileTheWindowIsAwayAndKeepsItsScale) {
    Engine e;
    Time::setTimeScale(0.5f);  // the game's own slow motion
    // A frame of 0.1 s at scale 0.5 moves game time on by 0.05 s.
    e.frame(0.1f);
    const double before = e.time().time;
    EXPECT_NEAR(before, 0.05, 1e-6);

    struct Step { Uint8 event; bool paused; };
    // The steps share one engine and their order matters: each pause is ended by the step after
    // it, so the last one leaves the engine running for the screenshot check below.
    for (Step s : {Step{SDL_WINDOWEVENT_FOCUS_LOST, true}, Step{SDL_WINDOWEVENT_FOCUS_GAINED, false},
                   Step{SDL_WINDOWEVENT_MINIMIZED, true}, Step{SDL_WINDOWEVENT_RESTORED, false}}) {
        const double start = e.time().time;
        handleWindowEvent(e, windowEvent(s.event), false);
        EXPECT_EQ(e.paused(), s.paused) << int(s.event);
        for (int i = 0; i < 5; ++i) e.frame(0.1f);
        // While paused the clock must not move at all; running, five frames of 0.1 s at half scale
        // make 0.25 s.
        if (s.paused) EXPECT_DOUBLE_EQ(e.time().time, start) << int(s.event);
        else EXPECT_NEAR(e.time().time, start + 0.25, 1e-6) << int(s.event);
        // The pause may not be made by changing the time scale, or the game's own 0.5 would be
        // lost on return.
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    }

    // A screenshot run holds focus: the same frames whatever the desktop does.
    handleWindowEvent(e, windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), true);
    EXPECT_FALSE(e.paused());
}

TEST(WindowEvents, TheSoundIsSilencedOutOfFocusWhenThePlayerAsks) {
    Engine e;
    auto& audio = e.service<AudioService>();
    struct Step {
        int setting;
        Uint8 event;
        bool muted;
    };
    // The fourth step switches the setting off while the sound is still muted: coming back has to
    // unmute whatever the setting says by then.
    for (Step s : {Step{1, SDL_WINDOWEVENT_FOCUS_LOST, true}, Step{1, SDL_WINDOWEVENT_FOCUS_GAINED, false},
                   Step{1, SDL_WINDOWEVENT_MINIMIZED, true}, Step{0, SDL_WINDOWEVENT_RESTORED, false},
                   Step{0, SDL_WINDOWEVENT_FOCUS_LOST, false}, Step{0, SDL_WINDOWEVENT_FOCUS_GAINED, false}}) {
        prefs::set(prefs::MuteOnFocusLoss, float(s.setting));
        handleWindowEvent(e, windowEvent(s.event), false);
        EXPECT_EQ(audio.focusMuted(), s.muted) << "setting " << s.setting << ", event " << int(s.event);
    }
    // The setting goes back on, so that only the last argument can keep the sound from being
    // muted.
    prefs::set(prefs::MuteOnFocusLoss, 1);
    handleWindowEvent(e, windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), true);
    EXPECT_FALSE(audio.focusMuted()) << "a screenshot run holds focus";
}

TEST(WindowEvents, KeysAndClosing) {
    Engine e;
    EXPECT_TRUE(handleWindowEvent(e, key(SDLK_F3), false).toggleOverlay);
    EXPECT_TRUE(handleWindowEvent(e, key(SDLK_F12), false).screenshot);
    EXPECT_FALSE(handleWindowEvent(e, key(SDLK_F12, true), false).screenshot);  // held key repeats
    EXPECT_FALSE(handleWindowEvent(e, key(SDLK_a), false).toggleOverlay);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(handleWindowEvent(e, quit, false).quit);
    // A change of size is reported in a screenshot run too, unlike the loss of focus.
    EXPECT_TRUE(handleWindowEvent(e, windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), true).resized);
}

}  // namespace
