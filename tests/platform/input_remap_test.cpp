// Run-time bindings: the default table has no conflicts, a remap moves the input, a remap that
// would leave an action with nothing is refused, the stored text reads back (or is refused whole),
// and the look tuning changes what the axes read.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"

using namespace pw;

namespace {

class RemapTest : public ::testing::Test {
protected:
    void frame() { e.frame(1.0f / 60); }
    void hold(Key k, bool down) {
        in().setKey(k, down);
        frame();
    }
    InputService& in() { return Input::service(); }
    Engine e;
};

TEST_F(RemapTest, DefaultsGiveNoActionAnInputAnotherOfItsGroupUses) {
    for (const auto& a : in().actions()) {
        EXPECT_TRUE(in().conflicts(a.name).empty()) << a.name << " shares an input with " << in().conflicts(a.name).front();
        const bool anyKey = std::any_of(a.keys.begin(), a.keys.end(), [](Key k) { return k != Key::None; });
        EXPECT_TRUE(anyKey || a.pad != PadButton::None) << a.name << " has no binding";
    }
}

TEST_F(RemapTest, RemappedKeyDrivesTheButtonAndTheAxis) {
    ASSERT_TRUE(in().bindKey("Jump", 0, Key::J));
    hold(Key::Space, true);
    EXPECT_FALSE(in().button("Jump"));
    hold(Key::Space, false);
    hold(Key::J, true);
    EXPECT_TRUE(in().button("Jump"));
    hold(Key::J, false);

    // Forward moves to I; the arrow (the second slot) still works.
    ASSERT_TRUE(in().bindKey("Vertical+", 0, Key::I));
    hold(Key::W, true);
    EXPECT_EQ(in().axis("Vertical", true), 0.0f);
    hold(Key::W, false);
    hold(Key::I, true);
    EXPECT_EQ(in().axis("Vertical", true), 1.0f);
    hold(Key::I, false);
    hold(Key::UpArrow, true);
    EXPECT_EQ(in().axis("Vertical", true), 1.0f);
}

TEST_F(RemapTest, ConflictsAreWithinAGroupOnly) {
    ASSERT_TRUE(in().bindKey("Fire1", 0, Key::Space));
    const auto c = in().conflicts("Fire1");
    EXPECT_EQ(c, std::vector<std::string>{"Jump"});  // not the snake's "Jump1", also on Space
    ASSERT_TRUE(in().bindPad("Pause", PadButton::South));
    EXPECT_EQ(in().conflicts("Pause"), std::vector<std::string>{"Jump"});
}

TEST_F(RemapTest, RemapThatLeavesNoBindingIsRefused) {
    // The snake's slide has one key and no controller button.
    std::string why;
    EXPECT_FALSE(in().bindKey("StrifeL", 0, Key::None, &why));
    EXPECT_NE(why.find("needs at least one key or button"), std::string::npos) << why;
    EXPECT_EQ(in().action("StrifeL")->keys[0], Key::Q);
    // Jump keeps its controller button, so its key may go; then the button may not.
    EXPECT_TRUE(in().bindKey("Jump", 0, Key::None));
    EXPECT_FALSE(in().bindPad("Jump", PadButton::None, &why));
    EXPECT_EQ(in().action("Jump")->pad, PadButton::South);
    EXPECT_FALSE(in().bindKey("Jump", 7, Key::J, &why));
    EXPECT_FALSE(in().bindKey("NoSuchAction", 0, Key::J, &why));
}

TEST_F(RemapTest, BindingsTextRoundTripsAndBadTextChangesNothing) {
    EXPECT_EQ(in().bindingsText(), "");
    ASSERT_TRUE(in().bindKey("Jump", 0, Key::J));
    ASSERT_TRUE(in().bindPad("Horizontal-", PadButton::LeftShoulder));
    const std::string text = in().bindingsText();
    EXPECT_EQ(text, "Horizontal-=A,LeftArrow/LeftShoulder;Jump=J,None,None/South");

    in().resetBindings();
    ASSERT_TRUE(in().readBindings(text));
    EXPECT_EQ(in().bindingsText(), text);

    const char* bad[] = {
        "Jump",                         // no '='
        "Jump=J,None,None",             // no button part
        "Jump=J/South",                 // wrong number of key slots
        "Jump=Nope,None,None/South",    // unknown key
        "Jump=J,None,None/Paddle",      // unknown button
        "Fly=J,None,None/South",        // unknown action
        "StrifeL=None,None,None/None",  // nothing left
        "Jump=K,None,None/South;Run=",  // a good entry, then a bad one
    };
    for (const char* t : bad) {
        std::string why;
        EXPECT_FALSE(in().readBindings(t, &why)) << t;
        EXPECT_FALSE(why.empty()) << t;
        EXPECT_EQ(in().bindingsText(), text) << t << " changed the bindings";
    }
}

TEST_F(RemapTest, TuningScalesInvertsAndCutsTheSticks) {
    in().addMouseMotion(Vec2(0, 10));
    frame();
    EXPECT_FLOAT_EQ(in().axis("Mouse Y", false), 10 * kMouseAxisPerPixel);
    in().tuning.invertLookY = true;
    in().tuning.mouseSensitivity = 2;
    in().addMouseMotion(Vec2(0, 10));
    frame();
    EXPECT_FLOAT_EQ(in().axis("Mouse Y", false), -20 * kMouseAxisPerPixel);

    in().setPadAxis(PadAxis::LeftX, 0.3f);
    frame();
    EXPECT_GT(in().axis("Horizontal", true), 0.0f);
    in().tuning.deadZone = 0.4f;
    EXPECT_EQ(in().axis("Horizontal", true), 0.0f);
}

}  // namespace
