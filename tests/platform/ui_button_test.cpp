// Buttons: bound operations checked at load, the pressed object during a press, clicks and taps
// routed to the topmost screen object, listeners added by code.
#include <gtest/gtest.h>

#include "platform/audio/audio_service.h"
#include "platform/audio/sound_clip.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

using namespace pw;

namespace {

// Records what the bound operations did, so a test can see which ran, in what order and with which
// argument.
struct PressLog : Component {
    std::vector<std::string> picked;
    int given = 0;
    std::string said;
    void Pick() {
        // No object may have been pressed yet, so null is recorded as "(none)" and not followed.
        SceneObject* o = Ui::pressedObject();
        picked.push_back(o ? o->name() : "(none)");
    }
    // Adds up instead of storing, so an operation that ran twice would show as 10 and not 5.
    void Give(int n) { given += n; }
    void Say(std::string s) { said = std::move(s); }
    // The names given here are the ones a binding's "op" refers to, and each method's parameter
    // decides which "arg" is accepted: none for Pick, an integer for Give, text for Say.
    static void describe(Describe<PressLog>& d) {
        d.op("Pick", &PressLog::Pick);
        d.op("Give", &PressLog::Give);
        d.op("Say", &PressLog::Say);
    }
};
PW_COMPONENT(PressLog)

std::vector<SceneObject*> load(const std::string& json, std::vector<std::string>* errors = nullptr) {
    Loader l;
    // The JSON comes from memory, and "hud.json" is only the file name that load errors show.
    // Staging gives nothing when the scene has errors, in which case nothing is committed and the
    // caller gets an empty list.
    auto staged = l.stageScene(Json::parse(json), "hud.json");
    if (!staged) {
        if (errors) *errors = l.errorTexts();
        return {};
    }
    // Objects are committed first and activated second, both on the current engine, so an Engine
    // has to exist before load is called.
    auto objs = l.commit(*staged, Engine::current().sceneId());
    Engine::current().activateLoaded(objs);
    return objs;
}

// The three buttons are 200 wide and 300 apart, so no point lies on two of them. "Cover" starts
// inactive, comes last among the children and stretches over its whole parent. A target such as
// "@hud:PressLog" names the component, while "@hud" alone leaves it to be found by the operation.
const char* kHud = R"({"objects": [
  {"id": "hud", "name": "HUD", "components": [{"type": "Canvas"}, {"type": "PressLog"}], "children": [
    {"name": "0", "components": [{"type": "UiRect", "position": [-300, 0], "size": [200, 100]}, {"type": "Image"},
       {"type": "Button", "onClick": [{"target": "@hud:PressLog", "op": "Pick"}]}]},
    {"name": "1", "components": [{"type": "UiRect", "position": [0, 0], "size": [200, 100]}, {"type": "Image"},
       {"type": "Button", "onClick": [{"target": "@hud:PressLog", "op": "Pick"},
                                      {"target": "@hud", "op": "Give", "arg": 5},
                                      {"target": "@hud:PressLog", "op": "Say", "arg": "hi"}]}]},
    {"name": "Locked", "components": [{"type": "UiRect", "position": [300, 0], "size": [200, 100]}, {"type": "Image"},
       {"type": "Button", "interactable": false, "onClick": [{"target": "@hud:PressLog", "op": "Pick"}]}]},
    {"name": "Cover", "active": false, "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
       {"type": "Panel", "color": "#00000080"}]}
  ]}
]})";

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override { objs = load(kHud); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
    }
    // Follows both pointers unchecked, so it may be called only after the HUD has loaded.
    PressLog& log() { return *e.find("HUD")->get<PressLog>(); }
    // Gives screen coordinates, the space in which the touch and mouse calls take their positions.
    Vec2 centerOf(const char* path) { return e.find(path)->get<UiRect>()->screenRect().center(); }
    // As a member it is built before SetUp runs, which load relies on to find a current engine.
    Engine e;
    std::vector<SceneObject*> objs;
};

TEST_F(ButtonTest, PressRunsTheBoundOperationsInOrderWithThePressedObjectReadable) {
    ASSERT_FALSE(objs.empty());
    frames(1);
    InputService& in = Input::service();
    EXPECT_TRUE(in.pressButtonObject(e.find("HUD/1")));
    EXPECT_TRUE(in.pressButtonObject(e.find("HUD/0")));
    // Each press adds the name of the button and not of the HUD that owns the log, in the order of
    // the presses.
    EXPECT_EQ(log().picked, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(log().given, 5);
    EXPECT_EQ(log().said, "hi");
    EXPECT_EQ(Ui::pressedObject(), e.find("HUD/0"));  // the last one pressed afterwards

    std::string why;
    EXPECT_FALSE(in.pressButtonObject(e.find("HUD/Locked"), &why));
    EXPECT_NE(why.find("not clickable"), std::string::npos) << why;
    EXPECT_FALSE(in.pressButtonObject(e.find("HUD"), &why));
    EXPECT_NE(why.find("has no Button"), std::string::npos) << why;
    // Neither refused press ran a binding, so the count is still the two from above.
    EXPECT_EQ(log().picked.size(), 2u);

    // Made clickable by game code, it takes presses.
    e.find("HUD/Locked")->get<Button>()->interactable = true;
    EXPECT_TRUE(in.pressButtonObject(e.find("HUD/Locked")));
    EXPECT_EQ(log().picked.back(), "Locked");
}

TEST_F(ButtonTest, ATapClicksTheButtonUnderItOnReleaseAndACoverBlocksIt) {
    ASSERT_FALSE(objs.empty());
    InputService& in = Input::service();
    // One call describes a whole tap, which the input service spreads over two frames: down in the
    // first, up in the second.
    in.touchAt(centerOf("HUD/0"));
    frames(1);  // down
    EXPECT_TRUE(log().picked.empty());
    frames(1);  // up: the click
    EXPECT_EQ(log().picked, (std::vector<std::string>{"0"}));

    // Pressed on one button and released over another: no click.
    in.touchDown(7, centerOf("HUD/0"));
    frames(1);
    // The same finger id ties down, move and up together as one touch.
    in.touchMove(7, centerOf("HUD/1"));
    frames(1);
    in.touchUp(7);
    frames(1);
    EXPECT_EQ(log().picked.size(), 1u);

    // A full-screen panel drawn above the buttons catches the tap.
    e.find("HUD")->transform().find("Cover")->object().setActive(true);
    in.touchAt(centerOf("HUD/1"));
    // Two frames cover both halves of the tap, so a click that came late would still be noticed.
    frames(2);
    EXPECT_EQ(log().picked.size(), 1u);
    // Button "1" would have added 5, so zero shows that its bindings never ran.
    EXPECT_EQ(log().given, 0);

    // The mouse clicks like a finger, also while the game is paused (time scale 0).
    e.find("HUD/Cover")->setActive(false);
    Time::setTimeScale(0);
    in.setMousePosition(centerOf("HUD/1"));
    in.setMouseButton(0, true);
    // Press and release each get a frame of their own, because a button set and cleared between
    // two frames would not be seen as held.
    frames(1);
    in.setMouseButton(0, false);
    frames(1);
    EXPECT_EQ(log().picked.back(), "1");
}

TEST_F(ButtonTest, ListenersAddedByCodeRunAfterTheBindingsAndCanBeRemoved) {
    Button* b = e.find("HUD/0")->get<Button>();
    std::vector<std::string> order;
    // The id is the handle for removing this one listener later. The callbacks capture local
    // variables, so they must not run after this test body has ended.
    int id = b->addListener([&] { order.push_back("code:" + Ui::pressedObject()->name()); });
    b->addListener([&] { order.push_back("second"); });
    b->press();
    EXPECT_EQ(log().picked.size(), 1u);
    EXPECT_EQ(order, (std::vector<std::string>{"code:0", "second"}));
    b->removeListener(id);
    b->press();
    // The first press added two entries and the second only "second", which makes three.
    EXPECT_EQ(order.size(), 3u);
    b->removeAllListeners();
    b->press();
    EXPECT_EQ(order.size(), 3u);
    // Three presses ran the scene's Pick three times, even after all code listeners were gone.
    EXPECT_EQ(log().picked.size(), 3u);  // the scene's bindings stay
}

TEST_F(ButtonTest, ARemovedTargetSkipsItsStep) {
    SceneObject* other = createObject("Other");
    auto* pl = other->add<PressLog>();
    Button* b = e.find("HUD/1")->get<Button>();
    // Inserted at the front, so the dead step comes up before the working ones and would block
    // them if it ended the press.
    b->onClick.insert(b->onClick.begin(), BoundCall{Ref<Handled>(pl), "Give", 1});
    destroy(other);
    // Lets the engine finish the removal before the press. From here on only the reference inside
    // the binding may be used, not pl.
    frames(1);
    EXPECT_TRUE(b->press());
    // These values belong to the HUD's log, so they show that the three steps behind the dead one
    // still ran.
    EXPECT_EQ(log().given, 5);
    EXPECT_EQ(log().said, "hi");
}

TEST(ButtonLoad, BadBindingsAreLoadErrorsNamingFilePathAndReason) {
    // This test has no fixture, so it supplies the engine that load needs.
    Engine e;
    struct Case {
        const char* binding;
        // Relative to the Button. The full place of the first row is
        // "/objects/0/components/1/onClick/0/op", as PressLog is component 0 and Button component
        // 1.
        const char* path;
        const char* words;
    };
    const Case cases[] = {
        {R"({"target": "@h:PressLog", "op": "Fly"})", "/onClick/0/op", "PressLog has no operation \"Fly\""},
        {R"({"target": "@h", "op": "Fly"})", "/onClick/0/op", "no component of object \"H\" has an operation \"Fly\""},
        {R"({"target": "@nobody:PressLog", "op": "Pick"})", "/onClick/0/target", "no object with id \"nobody\""},
        {R"({"target": "@h:Text", "op": "Pick"})", "/onClick/0/target", "has no component \"Text\""},
        {R"({"target": "@h:PressLog", "op": "Give", "arg": "five"})", "/onClick/0/arg", "expected an integer"},
        {R"({"target": "@h:PressLog", "op": "Pick", "arg": 3})", "/onClick/0/arg", "takes no argument"},
        {R"({"target": "@h:PressLog", "op": "Give", "argh": 3})", "/onClick/0/argh", "unknown key of a binding"},
        {R"({"op": "Give"})", "/onClick/0/target", "needs a target"},
    };
    for (const Case& c : cases) {
        std::string json = std::string(R"({"objects": [{"id": "h", "name": "H", "components": [{"type": "PressLog"},
            {"type": "Button", "onClick": [)") + c.binding + "]}]}]}";
        std::vector<std::string> errors;
        EXPECT_TRUE(load(json, &errors).empty()) << c.binding;
        // Path and words have to appear in the same message, so two unrelated errors cannot pass
        // as one match.
        bool found = false;
        for (auto& err : errors)
            found |= err.find("hud.json: /objects/0/components/1" + std::string(c.path)) != std::string::npos &&
                     err.find(c.words) != std::string::npos;
        EXPECT_TRUE(found) << c.binding << " gave: " << (errors.empty() ? "(no error)" : errors.front());
    }
}

}  // namespace

TEST_F(ButtonTest, APressTheButtonTakesIsHeardAsOneClick) {
    // The clip has to be short enough to end within the 0.2-second frame below, or it would be
    // counted for the next button too.
    auto click = SoundClip::fromMono(std::vector<std::int16_t>(4410, 500), "click");
    e.service<AssetCache>().put<SoundClip>("click", click);
    // Loaded next to the scene from SetUp, which stays. Both have a "Locked" button that takes no
    // presses, so whichever one a lookup finds, it is silent.
    ASSERT_FALSE(load(R"({"objects": [
      {"id": "hud", "name": "HUD", "components": [{"type": "Canvas"}], "children": [
        {"id": "a", "name": "A", "components": [{"type": "UiRect"}, {"type": "Button", "onClick": [{"target": "@b", "op": "Press"}]}]},
        {"id": "b", "name": "B", "components": [{"type": "UiRect"}, {"type": "Button"}]},
        {"name": "Quiet", "components": [{"type": "UiRect"}, {"type": "Button", "clickSound": false}]},
        {"name": "Locked", "components": [{"type": "UiRect"}, {"type": "Button", "interactable": false}]}]}]})").empty());
    auto& audio = e.service<AudioService>();
    // Counts the clips playing at the moment of the call, so it has to be read before the frame
    // that lets them end.
    auto clicks = [&] { return audio.playingClips(nullptr).size(); };
    struct Case {
        const char* button;
        std::size_t clicks;  // heard after the press
    };
    // A press that presses another button is one click; a quiet or locked button makes none.
    for (Case c : {Case{"A", 1}, Case{"B", 1}, Case{"Quiet", 0}, Case{"Locked", 0}}) {
        SCOPED_TRACE(c.button);
        Ui::press(e.find(c.button));
        EXPECT_EQ(clicks(), c.clicks);
        e.frame(0.2f);  // the click ends
        EXPECT_EQ(clicks(), 0u);
    }
    // One press came through the binding of "A" and one directly, so the silent inner press still
    // counts as a press.
    EXPECT_EQ(e.find("B")->get<Button>()->pressCount(), 2);
}
