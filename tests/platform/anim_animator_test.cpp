// The state machine at run time: triggers, conditions, exit times, blends, layers, clip events,
// play by name, and what happens with names the controller does not have.
#include "platform/anim_fixture.h"

#include <cmath>

#include "platform/core/loader.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"

using namespace pw;
using namespace animtest;

// Scene tests here and in the clip player tests name this type as "AnimEventProbe" in JSON.
// Spawner further down is only added from code and does without the macro.
PW_COMPONENT(AnimEventProbe)

namespace {

// idle <-> jump by trigger and exit time; idle -> walk by a float; walk -> idle back.
const char* kLocomotion = R"({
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
      {"name": "walk", "clip": "walk_cycle", "length": 0.8, "loop": true},
      {"name": "armed", "length": 1.0, "loop": true}
    ],
    "transitions": [
      {"from": "idle", "to": "jump", "conditions": [{"param": "Jump", "mode": "If"}], "duration": 0},
      {"from": "jump", "to": "idle", "hasExitTime": true, "exitTime": 0.55, "duration": 0},
      {"from": "idle", "to": "walk", "conditions": [{"param": "speed", "mode": "Greater", "threshold": 0.1}], "duration": 0.25},
      {"from": "walk", "to": "idle", "conditions": [{"param": "speed", "mode": "Less", "threshold": 0.1}], "duration": 0.25},
      {"from": "idle", "to": "armed", "conditions": [{"param": "weapon", "mode": "Equals", "threshold": 3}], "duration": 0}
    ]
  }]
})";

// Names the state being left while a blend runs: halfway from walk to jump it still returns
// "walk". Tests that expect the target therefore have to step past the blend's duration first.
std::string stateOf(Animator* a, int layer = 0) { return a->getCurrentState(layer).name; }

}  // namespace

// Relies on the duration 0 of idle -> jump and jump -> idle: each switch is complete in the frame
// that takes it, so the state can be read after every step without waiting for a blend.
TEST_F(AnimTest, TriggerIsConsumedOnceByTheTransitionThatTestsIt) {
    Animator* a = animated(controller(kLocomotion));
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");

    a->setTrigger("Jump");
    // Setting a trigger only raises a flag, readable through getBool. The state changes in the
    // next frame, when the transitions are tested.
    EXPECT_TRUE(a->getBool("Jump"));
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "jump");
    EXPECT_FALSE(a->getBool("Jump")) << "taking the transition clears its trigger";

    // Set while jumping: nothing from "jump" tests it, so it waits and fires once back in idle.
    a->setTrigger("Jump");
    frames(6, 0.1f);  // exit time 0.55 of a 1 s clip passes at 0.6 s
    // The frame that entered jump added no time to it, so the six frames run from 0.1 to 0.6 s.
    // Had jump started with 0.1 s on it, the fifth frame would have left it and the sixth would
    // have used the waiting trigger.
    EXPECT_EQ(stateOf(a), "idle");
    // At most one switch happens here per frame: the frame that returns to idle does not go on to
    // take idle -> jump, so the trigger is still up.
    EXPECT_TRUE(a->getBool("Jump"));
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "jump");
    EXPECT_FALSE(a->getBool("Jump"));
    frames(6, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");
    frames(10, 0.1f);
    EXPECT_EQ(stateOf(a), "idle") << "a consumed trigger does not fire again";

    // resetTrigger withdraws a trigger before it is used.
    a->setTrigger("Jump");
    // Both calls come before any frame, so no transition ever sees the trigger raised.
    a->resetTrigger("Jump");
    frames(3, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");
}

// The exit time is a fraction of the clip: 0.55 of a 1 s clip lies between the frames that end at
// 0.5 s and 0.6 s. Keeping it between two frame ends means float rounding in the summed time
// cannot change the result.
TEST_F(AnimTest, ExitTimeOfAOnceClipIsReachedAtItsNormalisedTime) {
    Animator* a = animated(controller(kLocomotion));
    // Takes effect at once, outside any frame, so jump begins at time 0 and all the frames that
    // follow count towards it.
    a->play("jump");
    frames(5, 0.1f);  // 0.5 s: before the exit time
    EXPECT_EQ(stateOf(a), "jump");
    EXPECT_NEAR(a->getCurrentState(0).normalizedTime, 0.5f, 1e-4);
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");
    // The 0.05 s by which the frame overshot the exit time is not handed on: idle begins at
    // exactly 0.
    EXPECT_NEAR(a->getCurrentState(0).normalizedTime, 0.0f, 1e-6);
}

// An exit time below 1 on a loop recurs at 0.45, 1.45 and so on. It is a moment that a frame has
// to cross while the conditions hold, not a threshold that stays met once the time is beyond it.
TEST_F(AnimTest, LoopingExitTimeBelowOneIsTestedOncePerLoop) {
    Animator* a = animated(controller(R"({
      "parameters": [{"name": "go", "type": "Bool"}],
      "layers": [{"states": [{"name": "loop", "length": 1.0, "loop": true}, {"name": "done", "length": 1.0}],
        "transitions": [{"from": "loop", "to": "done", "hasExitTime": true, "exitTime": 0.45, "duration": 0,
                         "conditions": [{"param": "go", "mode": "If"}]}]}]})"));
    frames(7, 0.1f);  // 0.7 s: this loop's exit time went by while "go" was false
    // If "past 0.45" were enough, the next frame would leave the loop at 0.8 s. Instead the state
    // must run through 1.0 and reach 1.45.
    a->setBool("go", true);
    frames(7, 0.1f);  // 1.4 s
    EXPECT_EQ(stateOf(a), "loop") << "waits for the next pass of the exit time";
    frames(1, 0.1f);  // 1.5 s: passes 1.45
    EXPECT_EQ(stateOf(a), "done");
}

// Follows one 0.25 s blend frame by frame. The frame that takes the transition starts it at 0, and
// later frames add 0.1 s each: 0.1 / 0.25 = 0.4, then 0.8, then 0.3 s, which ends it.
TEST_F(AnimTest, ConditionsCompareFloatsAndIntegersAndBlendOverTheDuration) {
    Animator* a = animated(controller(kLocomotion));
    EXPECT_EQ(a->getInteger("weapon"), 2) << "parameters start at their defaults";
    a->setFloat("speed", 0.05f);
    // 0.05 is not greater than the threshold 0.1, and weapon is still 2 where idle -> armed wants
    // 3, so neither way out of idle opens.
    frames(2, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");

    a->setFloat("speed", 0.5f);
    frames(1, 0.1f);
    ASSERT_TRUE(a->isInTransition(0));
    EXPECT_EQ(a->getNextState(0).name, "walk");
    // Clips are listed with the state being left first. The walk state has a "clip" field, so its
    // entry is "walk_cycle" and not the state's name; idle has none and goes by its own name.
    EXPECT_EQ(a->currentClips(0), (std::vector<std::string>{"idle", "walk_cycle"}));
    frames(1, 0.1f);
    EXPECT_NEAR(a->layerInfo(0).blend, 0.4f, 1e-4);
    EXPECT_EQ(a->layerInfo(0).nextState, "walk");
    frames(1, 0.1f);
    EXPECT_TRUE(a->isInTransition(0));
    frames(1, 0.1f);  // 0.3 s >= 0.25 s
    EXPECT_FALSE(a->isInTransition(0));
    EXPECT_EQ(stateOf(a), "walk");
    EXPECT_EQ(a->currentClips(0), (std::vector<std::string>{"walk_cycle"}));
    // The next state ran during the blend: 0.3 s into a 0.8 s loop.
    EXPECT_NEAR(a->getCurrentState(0).normalizedTime, 0.3f / 0.8f, 1e-4);

    a->setFloat("speed", 0.0f);
    // One frame takes walk -> idle, three more carry the blend to 0.3 s and so past its 0.25 s,
    // and the fifth runs in idle alone. With fewer than four frames the current state would still
    // be walk.
    frames(5, 0.1f);
    EXPECT_EQ(stateOf(a), "idle");
    a->setInteger("weapon", 3);
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a), "armed");
}

// Both calls act immediately, so the state and the transition flag are checked before any frame
// has run.
TEST_F(AnimTest, PlayAndCrossFadeSwitchByName) {
    Animator* a = animated(controller(kLocomotion));
    // The -1 names no particular layer, and 0.5 is the normalised start time: walk begins halfway
    // through its clip.
    a->play("walk", -1, 0.5f);
    EXPECT_EQ(stateOf(a), "walk");
    EXPECT_NEAR(a->getCurrentState(0).normalizedTime, 0.5f, 1e-6);
    EXPECT_FALSE(a->isInTransition(0));

    // The "speed" parameter is still 0, so walk -> idle (speed below 0.1) holds in every frame of
    // this blend. That makes the check on interruption below a real one.
    a->crossFade("jump", 0.45f);
    EXPECT_TRUE(a->isInTransition(0));
    EXPECT_EQ(a->getNextState(0).name, "jump");
    frames(3, 0.1f);
    EXPECT_EQ(stateOf(a), "walk") << "the blend is not interrupted by walk -> idle";
    EXPECT_NEAR(a->layerInfo(0).blend, 0.3f / 0.45f, 1e-4);
    // Five frames give 0.5 s, beyond the 0.45 s blend yet short of jump's exit time of 0.55. One
    // more frame would send jump back to idle.
    frames(2, 0.1f);
    EXPECT_EQ(stateOf(a), "jump");
    EXPECT_NEAR(a->getCurrentState(0).normalizedTime, 0.5f, 1e-4) << "the target ran during the blend";

    EXPECT_TRUE(a->hasState("armed"));
    EXPECT_FALSE(a->hasState("fly"));
}

// Warnings are counted in the log, which the fixture clears before each test, so an exact count of
// 1 is meaningful.
TEST_F(AnimTest, UnknownNamesWarnOncePerNameAndChangeNothing) {
    Animator* a = animated(controller(kLocomotion));
    // Two different calls use "Attack7", three times over, and still leave one line: the warning
    // is held back per name, not per call.
    for (int i = 0; i < 3; ++i) {
        a->setFloat("Attack7", 1.0f);
        a->setTrigger("Attack7");
        a->play("fly");
    }
    EXPECT_EQ(countLogLines("no parameter \"Attack7\""), 1);
    EXPECT_EQ(countLogLines("no state \"fly\""), 1);
    EXPECT_EQ(stateOf(a), "idle");
    // The wrong kind of parameter is refused too.
    a->setFloat("go", 1.0f);
    // "go" is a Bool, so the Float call must leave it alone and not turn 1.0 into true.
    EXPECT_FALSE(a->getBool("go"));
    EXPECT_EQ(countLogLines("is a Bool, not a Float"), 1);
    // By id, as precomputed ids are used.
    const int id = Animator::stringToHash("speed");
    a->setFloat(id, 0.75f);
    EXPECT_FLOAT_EQ(a->getFloat("speed"), 0.75f);
    a->setFloat(Animator::stringToHash("nothing"), 1.0f);
    // An id that matches no parameter has no name to print, so this warning has a wording of its
    // own.
    EXPECT_EQ(countLogLines("has no parameter id"), 1);
    frames(1, 0.1f);
}

// Events are found by the span of clip time a frame covers, not by where the frame happens to
// land, so long frames must deliver every event they step over, in order.
TEST_F(AnimTest, ClipEventsFireOncePerPassWhateverTheFrameLength) {
    const char* kEvents = R"({
      "layers": [{"states": [{"name": "trot", "length": 1.0, "loop": true,
        "events": [{"time": 0.25, "op": "Hit", "arg": 1}, {"time": 0.75, "op": "Hit", "arg": 2}]}]}]})";
    struct Case {
        float dt;
        int frames;
        float speed;
    };
    // Each case covers 2.4 s of clip time: passes at 0.25, 0.75, 1.25, 1.75, 2.25.
    for (Case c : {Case{1.0f / 60, 144, 1.0f}, Case{0.1f, 24, 1.0f}, Case{0.3f, 8, 1.0f}, Case{0.3f, 2, 4.0f}}) {
        SCOPED_TRACE("dt " + std::to_string(c.dt) + " speed " + std::to_string(c.speed));
        // A new engine for each case, so the animator and probe of one case are not stepped in the
        // next. It is advanced through local.frame, since frames() steps the fixture's own engine.
        Engine local;
        std::vector<LoadError> errors;
        auto ctl = AnimatorController::fromJson(Json::parse(kEvents), "events.json", "events", errors);
        ASSERT_TRUE(ctl);
        SceneObject* o = createObject("Trotter");
        auto* probe = o->add<AnimEventProbe>();
        auto* a = o->add<Animator>();
        a->controller = Asset<AnimatorController>("events", ctl);
        a->speed = c.speed;
        for (int i = 0; i < c.frames; ++i) local.frame(c.dt);
        EXPECT_EQ(probe->ints, (std::vector<int>{1, 2, 1, 2, 1}));
    }
}

// Covers the two ends of a clip: an event at 0 must not be lost because time starts exactly on it,
// and one at the full length must not repeat while the finished state stays at its end.
TEST_F(AnimTest, EventsAtTheStartAndEndOfAOnceClipFireOnceAndHiddenLayersFireNone) {
    Animator* a = animated(controller(R"({
      "layers": [
        {"states": [{"name": "idle", "length": 1, "loop": true},
                    {"name": "bark", "length": 0.5, "events": [{"time": 0, "op": "Say", "arg": "start"},
                                                               {"time": 0.5, "op": "Say", "arg": "end"}]}]},
        {"name": "Tail", "weight": 0, "states": [{"name": "wag", "length": 0.2, "loop": true,
                                                 "events": [{"time": 0.1, "op": "Step"}]}]}
      ]})"));
    auto* probe = a->object().add<AnimEventProbe>();
    a->play("bark");
    // The clip lasts 0.5 s and the frames cover 2 s, so bark sits at its end for about 1.5 s.
    // "Tail" passes its event many times meanwhile, but at weight 0 it delivers nothing.
    frames(20, 0.1f);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Say(start)", "Say(end)"}));
    probe->calls.clear();
    a->setLayerWeight(1, 1.0f);
    // Two frames cover 0.2 s, one full pass of wag, so Step arrives once.
    frames(2, 0.1f);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Step"}));
}

// Uses the shipped "dog" controller, so PAWPRINT_CONTENT must point at the content folder; without
// the controller the staging check fails.
TEST_F(AnimTest, TheDogEmoteCallsItsOperationsFromASceneFile) {
    Loader loader;
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"id": "dog", "name": "Dog", "components": [{"type": "AnimEventProbe"}, {"type": "Animator", "controller": "dog"}]}
    ]})"), "emote scene");
    ASSERT_TRUE(staged) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
    // Staging only prepares the objects. They can be found in the engine once the staged scene has
    // been committed and activated.
    e.activateLoaded(loader.commit(*staged, e.sceneId()));
    SceneObject* dog = e.find("Dog");
    ASSERT_TRUE(dog);
    auto* a = dog->get<Animator>();
    auto* probe = dog->get<AnimEventProbe>();
    frames(1, 1.0f / 60);
    EXPECT_EQ(stateOf(a), "idle");
    // The sit state is expected to deliver its three operations in order and to find its own way
    // back to idle within the 2.5 s stepped next.
    a->play("sit");
    frames(150, 1.0f / 60);  // 2.5 s
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"ControlEffect(1)", "ControlEffect(0)", "EndEmote"}));
    EXPECT_EQ(stateOf(a), "idle");

    // Locomotion from the stick values and the run switch.
    a->setFloat("vertical", 1.0f);
    // Half a second per step leaves room for the controller's blends, because stateOf keeps naming
    // the old state until a blend is over.
    frames(30, 1.0f / 60);
    EXPECT_EQ(stateOf(a), "walk");
    a->setBool("isRunning", true);
    frames(30, 1.0f / 60);
    EXPECT_EQ(stateOf(a), "run");
    a->setTrigger("isDead");
    frames(30, 1.0f / 60);
    EXPECT_EQ(stateOf(a), "death");
}

// Parameters belong to the animator and states to its layers: "wave" is shared, but only "Upper"
// has a transition that tests it, so "Base" stays in idle.
TEST_F(AnimTest, LayersHaveTheirOwnStatesAndWeights) {
    Animator* a = animated(controller(R"({
      "parameters": [{"name": "wave", "type": "Trigger"}],
      "layers": [
        {"name": "Base", "states": [{"name": "idle", "length": 1, "loop": true}]},
        {"name": "Upper", "weight": 0.5, "defaultState": "still",
         "states": [{"name": "still", "length": 1, "loop": true}, {"name": "paw", "length": 0.5}],
         "transitions": [{"from": "still", "to": "paw", "conditions": [{"param": "wave", "mode": "If"}], "duration": 0},
                         {"from": "paw", "to": "still", "hasExitTime": true, "exitTime": 1, "duration": 0}]}
      ]})"));
    EXPECT_EQ(a->layerCount(), 2);
    EXPECT_EQ(a->getLayerIndex("Upper"), 1);
    EXPECT_FLOAT_EQ(a->getLayerWeight(1), 0.5f);
    // Weights are limited to at most 1, so 2.0 is stored as 1.0.
    a->setLayerWeight(1, 2.0f);
    EXPECT_FLOAT_EQ(a->getLayerWeight(1), 1.0f);
    a->setTrigger("wave");
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a, 0), "idle");
    EXPECT_EQ(stateOf(a, 1), "paw");
    a->play("still");  // found on the layer that has it
    EXPECT_EQ(stateOf(a, 1), "still");
    EXPECT_EQ(stateOf(a, 0), "idle");
}

// The animator's own speed field and the Float parameter "speed" of this controller are separate
// things; the test uses both.
TEST_F(AnimTest, SpeedAndTimeScaleDriveStateTimeAndReEnablingStartsAfresh) {
    Animator* a = animated(controller(kLocomotion));
    a->speed = 0.5f;
    a->play("walk");
    // Four frames at half speed give 0.2 s of the 0.8 s clip, a quarter. The parameter "speed" is
    // 0, so walk -> idle starts to blend in the first frame, but at half speed it has reached only
    // 0.15 s of its 0.25 s and walk is still the current state.
    frames(4, 0.1f);
    EXPECT_NEAR(a->getCurrentState(0).normalizedTime, 0.2f / 0.8f, 1e-4);
    Time::setTimeScale(0);
    frames(10, 0.1f);
    EXPECT_NEAR(a->getCurrentState(0).normalizedTime, 0.2f / 0.8f, 1e-4);
    // Time scale is set through Time and not through the animator, so it is put back before the
    // rest of the test.
    Time::setTimeScale(1);

    a->setFloat("speed", 0.4f);
    a->setEnabled(false);
    a->setEnabled(true);
    // No frame has run since the enable: the default state and the parameter defaults are back as
    // soon as setEnabled(true) returns.
    EXPECT_EQ(stateOf(a), "idle");
    EXPECT_FLOAT_EQ(a->getFloat("speed"), 0.0f);
    // From here on a disable keeps the state, so walk survives the same off and on that reset the
    // animator above.
    a->keepStateOnDisable = true;
    a->play("walk");
    a->setEnabled(false);
    a->setEnabled(true);
    EXPECT_EQ(stateOf(a), "walk");
}

TEST_F(AnimTest, EventReceiversMayPlayStatesAndSpawnAnimatorsDuringDelivery) {
    // A receiver that reacts to its event by playing another state and making a new animated
    // object: the advance must not see half-changed lists.
    struct Spawner : Component {
        Animator* self = nullptr;
        Asset<AnimatorController> ctl;
        int spawned = 0;
        // Runs in the middle of the animation step. It changes the state of the animator whose
        // event is being delivered and adds another animator to the service.
        void Hit(int) {
            self->play("idle");
            auto* o = createObject("Spawned" + std::to_string(spawned++));
            o->add<Animator>()->controller = ctl;
        }
        static void describe(Describe<Spawner>& d) { d.op("Hit", &Spawner::Hit); }
    };
    auto ctl = controller(R"({"layers": [{"states": [
        {"name": "idle", "length": 1, "loop": true},
        {"name": "strike", "length": 1, "events": [{"time": 0.05, "op": "Hit", "arg": 0}]}]}]})");
    std::vector<Animator*> animators;
    for (int i = 0; i < 20; ++i) {
        Animator* a = animated(ctl, "A" + std::to_string(i));
        auto* s = a->object().add<Spawner>();
        s->self = a;
        s->ctl = ctl;
        a->play("strike");
        animators.push_back(a);
    }
    // The 0.1 s frame passes the event at 0.05 s in all twenty strike states, so twenty receivers
    // make their changes within one step.
    frames(1, 0.1f);
    for (Animator* a : animators) EXPECT_EQ(stateOf(a), "idle");
    // Twenty originals and one spawned by each. The spawned ones start in idle, which has no
    // events, so the count must still be 40 three frames later.
    EXPECT_EQ(e.service<AnimationService>().animatorCount(), 40u);
    frames(3, 0.1f);
    EXPECT_EQ(e.service<AnimationService>().animatorCount(), 40u);
}

TEST_F(AnimTest, ATriggerClearedByAnotherLayerLetsIfNotTransitionsThrough) {
    // "Base" waits for go && !wave; "Paw" takes the trigger. Set together, Base sees the trigger
    // still up in that frame; once Paw has used it, Base must go on the next frame.
    Animator* a = animated(controller(R"({
      "parameters": [{"name": "wave", "type": "Trigger"}, {"name": "go", "type": "Bool"}],
      "layers": [
        {"name": "Base", "states": [{"name": "wait", "length": 1, "loop": true}, {"name": "done", "length": 1, "loop": true}],
         "transitions": [{"from": "wait", "to": "done", "duration": 0,
                          "conditions": [{"param": "go", "mode": "If"}, {"param": "wave", "mode": "IfNot"}]}]},
        {"name": "Paw", "states": [{"name": "still", "length": 1, "loop": true}, {"name": "paw", "length": 1, "loop": true}],
         "transitions": [{"from": "still", "to": "paw", "duration": 0, "conditions": [{"param": "wave", "mode": "If"}]}]}
      ]})"));
    // With both parameters down neither layer may move; this also gives both layers a frame in
    // their first states before anything is set.
    frames(1, 0.1f);
    a->setBool("go", true);
    a->setTrigger("wave");
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a, 1), "paw");
    EXPECT_EQ(stateOf(a, 0), "wait") << "the trigger was still set when Base was tested";
    EXPECT_FALSE(a->getBool("wave"));
    // No setter is called before this frame. The only change is that "Paw" cleared the trigger, so
    // that alone has to make "Base" test its conditions again.
    frames(1, 0.1f);
    EXPECT_EQ(stateOf(a, 0), "done");
}
