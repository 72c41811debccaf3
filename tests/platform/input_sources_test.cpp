// The input kit: every source feeds the same axes and buttons; edges (down/up) last one frame;
// touches get phases and small finger ids; SDL events arrive as the window sends them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/input/touch_button.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

using namespace pw;

namespace {

// Pushes raw input into the service, steps the engine at 60 frames per second, and checks what the
// game-side readers report. Input handed over between two frames shows up once the next frame has
// run, so the tests run a frame between feeding and reading. Two table-driven tests put different
// sources through the same press, read and release cycle, and the others cover timing, touches,
// SDL events, menus and unknown names. The file ends with a component whose key field is filled
// from scene text by the loader.
class InputTest : public ::testing::Test {
protected:
    void frame() { e.frame(1.0f / 60); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    InputService& in() { return Input::service(); }
    // An on-screen stick at the left bottom and a "Jump" button at the right bottom.
    void addControls() {
        SceneObject* canvas = createObject("Controls");
        canvas->add<Canvas>();
        stick = createObject("Stick", canvas);
        auto* r = stick->add<UiRect>();
        r->anchorMin = r->anchorMax = Vec2(0, 0);
        r->position = Vec2(200, 200);
        r->size = Vec2(200, 200);
        stick->add<Joystick>()->radius = 80;
        jump = createObject("Jump", canvas);
        auto* jr = jump->add<UiRect>();
        jr->anchorMin = jr->anchorMax = Vec2(1, 0);
        jr->position = Vec2(-150, 150);
        jr->size = Vec2(120, 120);
        auto* tb = jump->add<TouchButton>();
        tb->buttonName = "Jump";
        // Callers read screenRect() right after this, so the new controls get one frame first.
        frame();
    }
    Engine e;
    // Both stay null unless the test calls addControls().
    SceneObject* stick = nullptr;
    SceneObject* jump = nullptr;
};

TEST_F(InputTest, EverySourceFeedsTheSameMovementAxes) {
    addControls();
    // The stick's rectangle reaches 100 from its centre but its radius is 80. A touch 95 up is
    // therefore on the stick and clamps to 1, while 40 to the left gives -0.5.
    Vec2 stickCentre = stick->get<UiRect>()->screenRect().center();
    // std::function is needed because the joystick entries capture stickCentre, which a plain
    // function pointer cannot do.
    struct Case {
        const char* name;
        std::function<void(InputService&)> press, release;
        const char* axis;
        float expected;
    };
    const Case cases[] = {
        {"key D", [](InputService& s) { s.setKey(Key::D, true); }, [](InputService& s) { s.setKey(Key::D, false); }, "Horizontal", 1},
        {"key A", [](InputService& s) { s.setKey(Key::A, true); }, [](InputService& s) { s.setKey(Key::A, false); }, "Horizontal", -1},
        {"arrow up", [](InputService& s) { s.setKey(Key::UpArrow, true); }, [](InputService& s) { s.setKey(Key::UpArrow, false); }, "Vertical", 1},
        {"key S", [](InputService& s) { s.setKey(Key::S, true); }, [](InputService& s) { s.setKey(Key::S, false); }, "Vertical", -1},
        {"stick right", [](InputService& s) { s.setPadAxis(PadAxis::LeftX, 1); }, [](InputService& s) { s.setPadAxis(PadAxis::LeftX, 0); }, "Horizontal", 1},
        // SDL's sticks read positive downwards: pushing up is forward.
        {"stick up", [](InputService& s) { s.setPadAxis(PadAxis::LeftY, -1); }, [](InputService& s) { s.setPadAxis(PadAxis::LeftY, 0); }, "Vertical", 1},
        {"d-pad left", [](InputService& s) { s.setPadButton(PadButton::DpadLeft, true); }, [](InputService& s) { s.setPadButton(PadButton::DpadLeft, false); }, "Horizontal", -1},
        {"joystick up", [&](InputService& s) { s.touchDown(1, stickCentre + Vec2(0, 95)); }, [](InputService& s) { s.touchUp(1); }, "Vertical", 1},
        {"joystick half left", [&](InputService& s) { s.touchDown(1, stickCentre + Vec2(-40, 0)); }, [](InputService& s) { s.touchUp(1); }, "Horizontal", -0.5f},
        {"script", [](InputService& s) { s.holdAxis("Horizontal", 0.75f, 10); }, [](InputService& s) {}, "Horizontal", 0.75f},
    };
    for (const Case& c : cases) {
        c.press(in());
        frames(30);  // keyboard axes ease in within a third of a second
        EXPECT_NEAR(Input::getAxis(c.axis), c.expected, 1e-4) << c.name;
        EXPECT_NEAR(Input::getAxisRaw(c.axis), c.expected, 1e-4) << c.name;
        c.release(in());
        // The scripted hold lasts ten seconds and has no release, so the return to zero cannot be
        // checked. It must stay the last case, or it would still be driving the axis in the next
        // one.
        if (std::string(c.name) == "script") break;
        frames(30);
        // Exactly zero: easing back has to land on it, without overshooting or leaving a
        // remainder.
        EXPECT_EQ(Input::getAxis(c.axis), 0.0f) << c.name << " after release";
    }
}

TEST_F(InputTest, KeyboardAxesEaseInWhileRawJumps) {
    in().setKey(Key::RightArrow, true);
    frame();
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), 1.0f);
    EXPECT_NEAR(Input::getAxis("Horizontal"), 3.0f / 60, 1e-5);  // 3 units per second
    frames(9);
    // Ten frames at 0.05 each make 0.5.
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0.5f, 1e-4);
    // Reversing snaps through zero instead of gliding back.
    in().setKey(Key::RightArrow, false);
    // Both changes fall in one frame. Starting from 0.5, a glide would read 0.45 here, while the
    // snap restarts from zero and gives -0.05.
    in().setKey(Key::LeftArrow, true);
    frame();
    EXPECT_NEAR(Input::getAxis("Horizontal"), -3.0f / 60, 1e-5);
    // Both keys of one direction never add beyond 1; opposite keys cancel.
    in().setKey(Key::A, true);
    frames(30);
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), -1.0f);
    // The left arrow and A are both still held, so it is two keys against one. The sum is 0
    // because each direction counts once, however many of its keys are down.
    in().setKey(Key::D, true);
    frame();
    EXPECT_EQ(Input::getAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, EverySourceHoldsTheSameButtonWithOneFrameEdges) {
    addControls();
    Vec2 jumpCentre = jump->get<UiRect>()->screenRect().center();
    struct Case {
        const char* name;
        std::function<void(InputService&)> press, release;
    };
    // Each case ends with two released frames, so the next one starts without a leftover edge.
    const Case cases[] = {
        {"Space", [](InputService& s) { s.setKey(Key::Space, true); }, [](InputService& s) { s.setKey(Key::Space, false); }},
        {"pad A", [](InputService& s) { s.setPadButton(PadButton::South, true); }, [](InputService& s) { s.setPadButton(PadButton::South, false); }},
        {"touch button", [&](InputService& s) { s.touchDown(3, jumpCentre); }, [](InputService& s) { s.touchUp(3); }},
        {"script", [](InputService& s) { s.holdButton("Jump", 5.0f / 60); }, [](InputService& s) {}},
    };
    for (const Case& c : cases) {
        c.press(in());
        frame();
        EXPECT_TRUE(Input::getButton("Jump")) << c.name;
        EXPECT_TRUE(Input::getButtonDown("Jump")) << c.name;
        EXPECT_EQ(Input::getAxis("Jump"), 1.0f) << c.name;  // a button reads as an axis too
        frames(2);
        EXPECT_TRUE(Input::getButton("Jump")) << c.name;
        EXPECT_FALSE(Input::getButtonDown("Jump")) << c.name;
        // One frame, then two, then these two use up the 5/60 s hold, so the frame after the
        // release step is the first with the button up.
        if (std::string(c.name) == "script") frames(2);  // five frames in all
        c.release(in());
        frame();
        EXPECT_FALSE(Input::getButton("Jump")) << c.name;
        EXPECT_TRUE(Input::getButtonUp("Jump")) << c.name;
        frame();
        EXPECT_FALSE(Input::getButtonUp("Jump")) << c.name;
    }
}

TEST_F(InputTest, ATapBetweenTwoFramesIsStillSeen) {
    // Both changes arrive before any frame has run. The press must be kept for one whole frame and
    // the release put off to the next, or a quick tap would be lost.
    in().setKey(Key::P, true);
    in().setKey(Key::P, false);
    in().setPadButton(PadButton::East, true);
    in().setPadButton(PadButton::East, false);
    frame();
    EXPECT_TRUE(Input::getKeyDown(Key::P));
    EXPECT_TRUE(Input::getButtonDown("Fire2"));
    frame();
    EXPECT_FALSE(Input::getKey(Key::P));
    EXPECT_TRUE(Input::getKeyUp(Key::P));
    EXPECT_FALSE(Input::getButton("Fire2"));
}

TEST_F(InputTest, HeldKeysLastTheirTimeInFrames) {
    in().holdKey(Key::A, 0.2f);
    int held = 0;
    // The loop runs well past the expected end, so a hold that lasts too long is counted as surely
    // as one that stops early.
    for (int i = 0; i < 30; ++i) {
        frame();
        held += Input::getKey(Key::A);
    }
    EXPECT_EQ(held, 12);  // 0.2 s at 60 frames per second
    auto k = keyFromName("space");
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, Key::Space);
    // A name need not match the enumerator: letter case is ignored for "space", and "1" and
    // "Enter" are accepted for Alpha1 and Return.
    EXPECT_EQ(*keyFromName("1"), Key::Alpha1);
    EXPECT_EQ(*keyFromName("Enter"), Key::Return);
    EXPECT_FALSE(keyFromName("Hyper"));
}

TEST_F(InputTest, TouchesHavePhasesAndSmallFingerIds) {
    // The ids given by the system can be any number; the game sees the lowest free small id, here
    // 0 and 1 in order of arrival.
    in().touchDown(9001, Vec2(100, 100));
    in().touchDown(4242, Vec2(500, 500));
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    EXPECT_EQ(Input::getTouch(1).fingerId, 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    in().touchMove(9001, Vec2(110, 90));
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    // From (100, 100) to (110, 90) since the last frame.
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(10, -10));
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Stationary);
    // The first finger moves the mouse and holds its button.
    EXPECT_EQ(Input::mousePosition(), Vec2(110, 90));
    EXPECT_TRUE(Input::getMouseButton(0));
    in().touchUp(9001);
    frame();
    // A lifted finger stays listed for one frame as Ended, so the game can react, and is gone in
    // the next.
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 1);
    // A new finger takes the free id 0.
    in().touchDown(77, Vec2(1, 1));
    frame();
    // The index and the finger id are different things: the older finger 1 now sits at index 0,
    // and the newcomer with id 0 comes after it.
    EXPECT_EQ(Input::getTouch(1).fingerId, 0);
    in().touchUp(4242);
    in().touchUp(77);
    // One frame reports both as Ended and the second drops them.
    frames(2);
    EXPECT_EQ(Input::touchCount(), 0);
    // Without fingers, the mouse's left button is finger 0.
    in().setMousePosition(Vec2(300, 200));
    in().setMouseButton(0, true);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    EXPECT_EQ(Input::getTouch(0).position, Vec2(300, 200));
    // The mouse button is still held, so it is the setting alone that removes the touch.
    Input::setMouseAsTouch(false);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, SdlEventsFeedKeysMouseFingersAndControllers) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.scancode = SDL_SCANCODE_W;
    in().handleSdlEvent(ev);
    ev.type = SDL_MOUSEMOTION;
    // SDL_Event is a union, so these bytes may still hold part of the key event. The id also
    // matters because SDL marks mouse events made from touches with SDL_TOUCH_MOUSEID.
    ev.motion.which = 0;
    ev.motion.x = 100;
    ev.motion.y = 80;  // from the top
    ev.motion.xrel = 20;
    ev.motion.yrel = -10;  // upwards
    in().handleSdlEvent(ev);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    in().handleSdlEvent(wheel);
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERAXISMOTION;
    pad.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    pad.caxis.value = -32767;
    in().handleSdlEvent(pad);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 12345;
    // Fractions from the top left: 0.25 * 1920 = 480 across, and (1 - 0.25) * 1080 = 810 up from
    // the bottom.
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.25f;
    in().handleSdlEvent(finger);
    frame();
    EXPECT_TRUE(Input::getKey(Key::W));
    EXPECT_EQ(Input::getAxisRaw("Vertical"), 1.0f);
    // The smoothed reading is already full after one frame, because a controller stick is not
    // eased as keys are.
    EXPECT_EQ(Input::getAxis("Horizontal"), -1.0f);
    // Twenty pixels read as 2.0, so a pixel is worth 0.1; the wheel's two notches below read as
    // 0.2.
    EXPECT_NEAR(Input::getAxis("Mouse X"), 2.0f, 1e-6);
    EXPECT_NEAR(Input::getAxis("Mouse Y"), 1.0f, 1e-6);
    EXPECT_NEAR(Input::getAxis("Mouse ScrollWheel"), 0.2f, 1e-6);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).position, Vec2(480, 810));  // bottom-left origin
    // Mouse motion is a per-frame delta.
    frame();
    EXPECT_EQ(Input::getAxis("Mouse X"), 0.0f);
    // Losing the window's focus lets go of everything held.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in().handleSdlEvent(focus);
    // No key-up or finger-up event was sent. Two frames are run because a touch spends one as
    // Ended before it leaves the list.
    frames(2);
    EXPECT_FALSE(Input::getKey(Key::W));
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, AControllerPressThatAMenuTookIsNotAlsoTheGames) {
    // A dialog's OK button, reached with the d-pad and pressed with A (which is also "Jump").
    SceneObject* canvas = createObject("Dialog");
    canvas->add<Canvas>();
    SceneObject* ok = createObject("OkBtn", canvas);
    ok->add<UiRect>()->size = Vec2(200, 80);
    ok->add<Image>();
    auto* button = ok->add<Button>();
    int clicks = 0;
    button->addListener([&] {
        ++clicks;
        ok->setActive(false);  // the dialog closes
    });
    frame();
    // The d-pad press comes first so that the button is selected by the time South arrives.
    in().setPadButton(PadButton::DpadDown, true);
    frame();
    in().setPadButton(PadButton::DpadDown, false);
    in().setPadButton(PadButton::South, true);
    frame();
    EXPECT_EQ(clicks, 1);
    // South is bound to Jump, so without the menu taking the press this would read true.
    EXPECT_FALSE(in().button("Jump")) << "the press that closed the dialog";
    EXPECT_TRUE(in().padButton(PadButton::South)) << "the controller's own state is as it is";
    // The press stays taken for as long as it is held, not just in the frame of the click;
    // otherwise the dog would jump as soon as the dialog was gone.
    frames(3);
    EXPECT_FALSE(in().button("Jump")) << "held on after the dialog went";
    // Let go and press again, with no menu to take it: the dog jumps.
    in().setPadButton(PadButton::South, false);
    frame();
    in().setPadButton(PadButton::South, true);
    frame();
    EXPECT_TRUE(in().buttonDown("Jump"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, UnknownNamesReadZeroAndAreReportedOnce) {
    // Emptied so that the count below sees only the reports made by this test.
    log::clear();
    frame();
    EXPECT_EQ(Input::getAxis("Sideways"), 0.0f);
    EXPECT_FALSE(Input::getButton("Jumpp"));
    // Asked a second time on purpose: a game polls every frame, and one misspelt name must not
    // fill the log.
    EXPECT_FALSE(Input::getButton("Jumpp"));
    int reports = 0;
    for (auto& l : log::lines()) reports += l.text.find("\"Jumpp\"") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(log::contains("unknown input axis \"Sideways\""));
    std::string why;
    EXPECT_FALSE(in().holdAxis("Sideways", 1, 1, &why));
    EXPECT_FALSE(in().holdButton("Jumpp", 1, &why));
    // The text comes from the holdButton() call, the last one to fail.
    EXPECT_NE(why.find("unknown button"), std::string::npos);
    // The snake's buttons are in the table.
    EXPECT_TRUE(in().knowsButton("StrifeL"));
    EXPECT_TRUE(in().knowsButton("Flex"));
}

}  // namespace

#include "platform/core/loader.h"

namespace {

// The field is described by name, which is how the loader finds it and turns the text in the scene
// into a Key.
struct KeyHolder : Component {
    Key key = Key::None;
    static void describe(Describe<KeyHolder>& d) { d.field("key", &KeyHolder::key); }
};
PW_COMPONENT(KeyHolder)

TEST(KeyField, KeysLoadByNameAndAnUnknownNameIsALoadError) {
    Engine e;
    Loader l;
    auto ok = l.stageScene(Json::parse(R"({"objects": [{"components": [{"type": "KeyHolder", "key": "space"}]}]})"), "k.json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->objects[0]->get<KeyHolder>()->key, Key::Space);
    // A second loader, so that its error list holds only what this scene caused.
    Loader bad;
    EXPECT_FALSE(bad.stageScene(Json::parse(R"({"objects": [{"components": [{"type": "KeyHolder", "key": "Spcae"}]}]})"), "k.json"));
    ASSERT_FALSE(bad.errorTexts().empty());
    // The message gives the file, then the path to the value inside the JSON, then the reason, so
    // the misspelt key can be found without searching.
    EXPECT_NE(bad.errorTexts()[0].find("k.json: /objects/0/components/0/key: unknown key \"Spcae\""), std::string::npos)
        << bad.errorTexts()[0];
}

}  // namespace
