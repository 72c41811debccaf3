// Parameter handles (Animator::param): resolved once, they drive the state machine as the calls
// by name do, keep the same kind rules and warnings, follow a change of controller, and outlive
// their animator safely.
#include "platform/anim_fixture.h"

#include <functional>

#include "platform/core/scene_object.h"

using namespace pw;
using namespace animtest;

namespace {

// All durations are 0, so a switch is complete in the frame that takes it and a single frame after
// each write is enough to see its effect.
const char* kDog = R"({
  "parameters": [
    {"name": "Jump", "type": "Trigger"},
    {"name": "speed", "type": "Float"},
    {"name": "go", "type": "Bool"},
    {"name": "weapon", "type": "Int", "default": 2}
  ],
  "layers": [{
    "name": "Base", "defaultState": "idle",
    "states": [
      {"name": "idle", "length": 1.0, "loop": true},
      {"name": "jump", "length": 1.0},
      {"name": "walk", "length": 0.8, "loop": true},
      {"name": "armed", "length": 1.0, "loop": true}
    ],
    "transitions": [
      {"from": "idle", "to": "jump", "conditions": [{"param": "Jump", "mode": "If"}], "duration": 0},
      {"from": "jump", "to": "idle", "hasExitTime": true, "exitTime": 0.55, "duration": 0},
      {"from": "idle", "to": "walk", "conditions": [{"param": "speed", "mode": "Greater", "threshold": 0.1}], "duration": 0},
      {"from": "walk", "to": "idle", "conditions": [{"param": "speed", "mode": "Less", "threshold": 0.1}], "duration": 0},
      {"from": "idle", "to": "armed", "conditions": [{"param": "weapon", "mode": "Equals", "threshold": 3}], "duration": 0}
    ]
  }]
})";

// Same names, other order and kinds: "speed" is not where it was, "go" is an Int.
const char* kCat = R"({
  "parameters": [{"name": "go", "type": "Int"}, {"name": "weapon", "type": "Int"}, {"name": "speed", "type": "Float"}],
  "layers": [{"states": [{"name": "sit", "length": 1.0, "loop": true}]}]
})";

std::string stateOf(Animator* a) { return a->getCurrentState(0).name; }

// Counts every line of the "anim" category whatever its text, so a count of 0 also rules out
// warnings that the test did not foresee.
int animWarnings() {
    int n = 0;
    for (auto& l : log::lines()) n += l.category == "anim";
    return n;
}

}  // namespace

TEST_F(AnimTest, ParamRefsDriveTheStateMachineAsCallsByName) {
    Animator* a = animated(controller(kDog));
    Animator::ParamRef speed = a->param("speed");
    Animator::ParamRef jump = a->param("Jump");
    // A handle can be made from a name or from its hash; both lead to the same parameter.
    Animator::ParamRef weapon = a->param(Animator::stringToHash("weapon"));
    ASSERT_TRUE(speed && jump && weapon);
    EXPECT_EQ(weapon.getInteger(), 2) << "handles read the defaults";

    jump.setTrigger();
    EXPECT_TRUE(a->getBool("Jump"));
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "jump");
    EXPECT_FALSE(jump.getBool()) << "the transition used the trigger";
    // Six frames reach 0.6 s and so pass the exit time of 0.55, which brings jump back to idle for
    // the next checks.
    frames(6, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");

    speed.setFloat(0.5f);
    EXPECT_FLOAT_EQ(a->getFloat("speed"), 0.5f);
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "walk");
    speed.setFloat(0.0f);
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");
    weapon.setInteger(3);
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "armed");
    EXPECT_EQ(animWarnings(), 0) << "nothing to warn about";
}

TEST_F(AnimTest, ParamRefsKeepTheKindRulesOfTheCallsByName) {
    Animator* a = animated(controller(kDog));
    Animator::ParamRef go = a->param("go");
    Animator::ParamRef speed = a->param("speed");
    Animator::ParamRef jump = a->param("Jump");

    // A Bool takes the trigger calls and a Trigger the Bool calls, as by name.
    go.setTrigger();
    EXPECT_TRUE(a->getBool("go"));
    go.resetTrigger();
    EXPECT_FALSE(a->getBool("go"));
    jump.setBool(true);
    EXPECT_TRUE(a->getBool("Jump"));
    // Lowers the trigger again. Left up, it would take idle -> jump in the frames at the end,
    // where the state must still be idle.
    jump.resetTrigger();

    struct Case {
        const char* call;
        std::function<void()> run;
        const char* warning;
    };
    // "test" in the messages is the default name that controller() gives, so passing another name
    // there changes these texts.
    const std::vector<Case> cases = {
        {"setFloat on a Bool", [&] { go.setFloat(1.0f); }, "parameter \"go\" of \"test\" is a Bool, not a Float (setFloat)"},
        {"setInteger on a Float", [&] { speed.setInteger(4); }, "parameter \"speed\" of \"test\" is a Float, not a Int (setInteger)"},
        {"setBool on a Float", [&] { speed.setBool(true); }, "parameter \"speed\" of \"test\" is a Float, not a Bool (setBool)"},
        {"getFloat of a Trigger", [&] { EXPECT_EQ(jump.getFloat(), 0.0f); }, "parameter \"Jump\" of \"test\" is a Trigger, not a Float (getFloat)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Three calls per case: the refusal happens each time, the log line only once.
        for (int i = 0; i < 3; ++i) c.run();
        EXPECT_EQ(countLogLines(c.warning), 1) << "warned once";
    }
    EXPECT_FALSE(a->getBool("go"));
    EXPECT_FLOAT_EQ(a->getFloat("speed"), 0.0f) << "a refused call changes nothing";
    frames(2, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");
}

// Looking up a missing name still returns a handle, one that tests false. Two lookups, two writes
// and a read add up to a single warning, and reads give 0.
TEST_F(AnimTest, ParamRefsToUnknownNamesWarnOnceAndDoNothing) {
    Animator* a = animated(controller(kDog));
    Animator::ParamRef p = a->param("Attack7");
    Animator::ParamRef again = a->param("Attack7");
    EXPECT_FALSE(p);
    p.setFloat(1.0f);
    p.setTrigger();
    EXPECT_EQ(p.getFloat(), 0.0f);
    EXPECT_EQ(countLogLines("no parameter \"Attack7\""), 1);
    Animator::ParamRef none;
    EXPECT_FALSE(none);
    none.setFloat(1.0f);  // an empty handle is harmless
    EXPECT_EQ(none.getInteger(), 0);
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");
}

TEST_F(AnimTest, ParamRefsFollowTheControllerAndRebinding) {
    // The two controllers get names of their own, as both would otherwise be registered as "test".
    auto dog = controller(kDog, "dog");
    auto cat = controller(kCat, "cat");
    Animator* a = animated(dog);
    Animator::ParamRef speed = a->param("speed");
    Animator::ParamRef go = a->param("go");
    speed.setFloat(0.5f);

    // A write right after the controller changes lands in the new controller's parameter.
    a->controller = cat;
    // No frame separates this from the assignment, so the write itself has to find the new
    // controller. "speed" moves from index 1 to index 2; an index kept from the dog would point at
    // the cat's "weapon".
    speed.setFloat(0.7f);
    EXPECT_FLOAT_EQ(a->getFloat("speed"), 0.7f);
    EXPECT_EQ(stateOf(a), "sit");
    // The kind is checked against the controller in use now: "go" was a Bool in the dog and is
    // refused as an Int here.
    go.setBool(true);
    EXPECT_EQ(countLogLines("is a Int, not a Bool (setBool)"), 1) << "the cat's \"go\" is an Int";
    EXPECT_EQ(a->getInteger("go"), 0);

    a->controller = dog;
    // Neither the 0.5 written to the first binding nor the cat's 0.7 comes back when the dog's
    // controller is assigned again.
    EXPECT_FLOAT_EQ(speed.getFloat(), 0.0f) << "a new binding starts from the defaults";
    speed.setFloat(0.5f);
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "walk");

    // Re-enabling starts afresh; the handle still reaches the parameter.
    a->setEnabled(false);
    a->setEnabled(true);
    EXPECT_EQ(stateOf(a), "idle");
    EXPECT_FLOAT_EQ(speed.getFloat(), 0.0f);
    speed.setFloat(0.5f);
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "walk");

    // Without a controller the handle does nothing and says so once.
    a->controller = {};
    // The animator is alive, but there is no parameter to reach, so the handle tests false until a
    // controller is assigned again.
    EXPECT_FALSE(speed);
    speed.setFloat(1.0f);
    speed.setFloat(1.0f);
    EXPECT_EQ(countLogLines("has no controller (setFloat"), 1);
}

TEST_F(AnimTest, ParamRefsOutliveTheirAnimator) {
    Animator* a = animated(controller(kDog));
    Animator::ParamRef speed = a->param("speed");
    Animator::ParamRef copy = speed;
    // Destruction is put off to the end of the frame, so the frame below is needed before the
    // handles can be tested. The pointer a must not be used after it.
    destroy(&a->object());
    frames(1, 0.1f);  // removed at the end of the frame
    EXPECT_FALSE(speed);
    speed.setFloat(1.0f);
    // Copies notice the loss on their own, without the first handle being asked.
    copy.setTrigger();
    EXPECT_EQ(speed.getFloat(), 0.0f);
    // Unlike a missing controller, a destroyed animator is not worth a warning: the calls do
    // nothing and reads give 0.
    EXPECT_EQ(animWarnings(), 0);
}
