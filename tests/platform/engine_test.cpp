// The engine model: lifecycle and frame order, references, removal, messages, routines.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scheduler.h"

using namespace pw;

namespace {

// One list for all components, so that the order of calls between different objects can be
// compared as well as the order within one.
std::vector<std::string> g_trace;

struct Tracer : Component {
    // awake and onEnable run inside add(), before the caller can set a label, so they are logged
    // under this default.
    std::string label = "t";
    int hits = 0;
    float speed = 1.0f;
    Ref<SceneObject> target;
    void awake() override { g_trace.push_back(label + ".awake"); }
    void onEnable() override { g_trace.push_back(label + ".onEnable"); }
    void start() override { g_trace.push_back(label + ".start"); }
    void fixedUpdate() override { g_trace.push_back(label + ".fixedUpdate"); }
    void update() override { g_trace.push_back(label + ".update"); }
    void lateUpdate() override { g_trace.push_back(label + ".lateUpdate"); }
    void onDisable() override { g_trace.push_back(label + ".onDisable"); }
    void onDestroy() override { g_trace.push_back(label + ".onDestroy"); }
    void Hit(int n) { hits += n; }
    void Ping() { g_trace.push_back(label + ".Ping"); }
    static void describe(Describe<Tracer>& d) {
        d.field("label", &Tracer::label);
        d.field("speed", &Tracer::speed).range(0, 10);
        d.field("target", &Tracer::target);
        d.op("Hit", &Tracer::Hit);
        d.op("Ping", &Tracer::Ping);
    }
};
PW_COMPONENT(Tracer)

struct Waiter : Component {
    std::vector<double> resumedAt;
    bool done = false;
    // Adds three entries: its own first wait, the child's wait, and its own return from the child.
    // Sequence(2.0, 1.0) started at time 0 gives 2, 3 and 3.
    Routine Sequence(double a, double b) {
        co_await wait(a);
        resumedAt.push_back(Time::time());
        // Suspends this routine until Child has run to its end, so the child's entry comes before
        // the next one here.
        co_await Child(b);
        resumedAt.push_back(Time::time());
        done = true;
    }
    Routine Child(double b) {
        co_await wait(b);
        resumedAt.push_back(Time::time());
    }
    Routine Frames() {
        for (int i = 0; i < 3; ++i) {
            co_await nextFrame();
            // Stores frame numbers, not seconds, in the same list; tests that mix this with the
            // timed routines have to check sizes rather than values.
            resumedAt.push_back(double(Time::frameCount()));
        }
    }
    Routine StopsItself() {
        // Called while this very routine is running: the body still carries on to the next wait,
        // and it is there that it ends for good.
        stopAllRoutines();
        co_await wait(0.1);
        resumedAt.push_back(-1);  // never reached
    }
};
PW_COMPONENT(Waiter)

// Shares the name "Ping" with Tracer and has a "Hit" of another argument kind.
struct Echo : Component {
    std::string heard;
    void Ping() { g_trace.push_back("echo.Ping"); }
    void Hit(std::string s) { heard += s; }
    static void describe(Describe<Echo>& d) {
        d.op("Ping", &Echo::Ping);
        d.op("Hit", &Echo::Hit);
    }
};
PW_COMPONENT(Echo)

// Tracer's operations through base(), and one of its own.
struct LoudTracer : Tracer {
    void Shout() { g_trace.push_back(label + ".Shout"); }
    static void describe(Describe<LoudTracer>& d) {
        // Brings in Hit and Ping from Tracer; the message tests count on this class answering to
        // them without declaring them again.
        d.base<Tracer>();
        d.op("Shout", &LoudTracer::Shout);
    }
};
PW_COMPONENT(LoudTracer)

// Never registered: its class table is built on first use, after every registered class, so its
// operation names are interned last.
struct Latecomer : Component {
    int calls = 0;
    void LatecomerOnly() { ++calls; }
    void Ping() { g_trace.push_back("late.Ping"); }
    static void describe(Describe<Latecomer>& d) {
        d.op("LatecomerOnly", &Latecomer::LatecomerOnly);
        d.op("Ping", &Latecomer::Ping);
    }
};

// The engine is a member, so each test gets a fresh one, with time and frame count starting over.
// The trace is global and has to be cleared by hand.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace.clear(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    Engine e;
};

TEST_F(EngineTest, LifecycleFollowsTheFrameOrder) {
    SceneObject* o = createObject("A");
    auto* t = o->add<Tracer>();
    t->label = "a";
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.awake", "t.onEnable"}));
    g_trace.clear();
    // A step of 0.02 s is exactly one fixed step, so each callback shows up once.
    e.frame(0.02f);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.start", "a.fixedUpdate", "a.update", "a.lateUpdate"}));
    g_trace.clear();
    t->setEnabled(false);
    e.frame(0.02f);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.onDisable"}));
    g_trace.clear();
    t->setEnabled(true);
    // Removal waits for the end of the frame: the object still gets a whole round of updates
    // before onDisable and onDestroy. start is missing from the expected list because it ran in
    // the first frame and does not run again on re-enabling.
    destroy(o);
    EXPECT_TRUE(Ref<Tracer>(t));  // still there until the end of the frame
    e.frame(0.02f);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.onEnable", "a.fixedUpdate", "a.update", "a.lateUpdate",
                                                 "a.onDisable", "a.onDestroy"}));
}

TEST_F(EngineTest, InactiveObjectsWakeOnFirstActivationAndChildrenFollowParents) {
    SceneObject* parent = createObject("P");
    SceneObject* child = createObject("C", parent);
    // Must precede add(), which would otherwise wake the component at once.
    parent->setActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    auto* t = child->add<Tracer>();
    EXPECT_TRUE(g_trace.empty());
    frames(1);
    EXPECT_TRUE(g_trace.empty());
    // Waking happens inside this call; no frame runs before the check.
    parent->setActive(true);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.awake", "t.onEnable"}));
    EXPECT_EQ(e.find("P/C"), child);
    parent->setActive(false);
    // A path through an inactive parent finds nothing, though the child itself was never switched
    // off.
    EXPECT_EQ(e.find("P/C"), nullptr);
    (void)t;
}

TEST_F(EngineTest, RefsReadEmptyAfterRemovalAndDelayedRemovalWaitsForGameTime) {
    SceneObject* a = createObject("A");
    Ref<SceneObject> ra(a);
    Ref<Tracer> rt(a->add<Tracer>());
    // Half a second is 30 frames of 1/60 s. After 29 the object must still be there; the check
    // after 31 leaves one frame of slack for rounding.
    destroy(a, 0.5f);
    frames(29);
    EXPECT_TRUE(ra);
    frames(2);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rt);
    // A new object reusing the slot is not the old one.
    SceneObject* b = createObject("B");
    EXPECT_FALSE(ra);
    EXPECT_NE(ra.get(), b);
}

TEST_F(EngineTest, MessagesNeedNoReceiverAndCarryTheirArgument) {
    SceneObject* o = createObject("O");
    auto* t = o->add<Tracer>();
    // The result is the number of components whose operation was called, not whether the object
    // exists.
    EXPECT_EQ(o->sendMessage("Hit", 3), 1);
    EXPECT_EQ(t->hits, 3);
    EXPECT_EQ(o->sendMessage("NobodyHasThis"), 0);
    EXPECT_EQ(o->sendMessage("Hit", std::string("x")), 0);  // wrong kind: not called
    EXPECT_EQ(t->hits, 3);
    SceneObject* child = createObject("Child", o);
    child->add<Tracer>();
    EXPECT_EQ(o->broadcastMessage("Hit", 1), 2);
}

TEST_F(EngineTest, MessagesReachEveryComponentWithTheOperationInOrder) {
    SceneObject* o = createObject("O");
    auto* a = o->add<Tracer>();
    a->label = "a";
    auto* echo = o->add<Echo>();
    auto* loud = o->add<LoudTracer>();
    loud->label = "loud";
    auto* late = o->add<Latecomer>();
    g_trace.clear();
    // Receivers answer in the order they were added, whether the operation is their own, inherited
    // through base() or from a class that was never registered.
    EXPECT_EQ(o->sendMessage("Ping"), 4);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.Ping", "echo.Ping", "loud.Ping", "late.Ping"}));
    // Each receiver checks the argument against its own operation.
    EXPECT_EQ(o->sendMessage("Hit", 2), 2);
    // Both Tracers have a Hit too, but theirs takes an int, so only Echo counts.
    EXPECT_EQ(o->sendMessage("Hit", std::string("x")), 1);
    EXPECT_EQ(a->hits, 2);
    EXPECT_EQ(loud->hits, 2);
    EXPECT_EQ(echo->heard, "x");
    // Names only a later class declares, or only some receivers have.
    EXPECT_EQ(o->sendMessage("LatecomerOnly"), 1);
    EXPECT_EQ(late->calls, 1);
    g_trace.clear();
    EXPECT_EQ(o->sendMessage("Shout"), 1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"loud.Shout"}));
    // A name pre-resolved to its id sends the same; an unknown name has no id.
    EXPECT_EQ(o->sendMessage(findOpName("Hit"), 1), 2);
    EXPECT_EQ(a->hits, 3);
    EXPECT_EQ(findOpName("NoClassDeclaresThis"), kNoOp);
    EXPECT_EQ(o->sendMessage(kNoOp), 0);
    // A removed component no longer receives.
    destroy(echo);
    frames(1);
    // Echo was the only receiver of a string Hit, so the count drops to 0, while Ping still
    // reaches the other three.
    EXPECT_EQ(o->sendMessage("Hit", std::string("y")), 0);
    EXPECT_EQ(o->sendMessage("Ping"), 3);
}

TEST_F(EngineTest, MessagesUpwardsAndBroadcastVisitEachObjectOnce) {
    SceneObject* top = createObject("Top");
    SceneObject* mid = createObject("Mid", top);
    SceneObject* leaf = createObject("Leaf", mid);
    SceneObject* side = createObject("Side", top);
    top->add<Tracer>()->label = "top";
    mid->add<Echo>();
    leaf->add<Tracer>()->label = "leaf";
    side->add<Tracer>()->label = "side";
    g_trace.clear();
    // Goes from the object itself to the root. Side is not on that path and must not hear it.
    EXPECT_EQ(leaf->sendMessageUpwards("Ping"), 3);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"leaf.Ping", "echo.Ping", "top.Ping"}));
    g_trace.clear();
    // Depth first: everything under Mid comes before its sibling Side.
    EXPECT_EQ(top->broadcastMessage("Ping"), 4);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"top.Ping", "echo.Ping", "leaf.Ping", "side.Ping"}));
    EXPECT_EQ(leaf->sendMessageUpwards("NoClassDeclaresThis"), 0);
}

TEST_F(EngineTest, RoutinesWaitInScaledTimeAndChildRoutinesRunToTheirEnd) {
    auto* w = createObject("W")->add<Waiter>();
    w->startRoutine(w->Sequence(2.0, 1.0));
    // The 2 s wait needs 120 frames, so one fewer must not resume it.
    frames(119);
    EXPECT_TRUE(w->resumedAt.empty());
    frames(1);
    ASSERT_EQ(w->resumedAt.size(), 1u);
    EXPECT_NEAR(w->resumedAt[0], 2.0, 1e-6);
    // Time scale 0 freezes game-time waits.
    Time::setTimeScale(0);
    // More than three seconds of frames pass, longer than the child's 1 s wait, yet game time does
    // not move.
    frames(200);
    EXPECT_EQ(w->resumedAt.size(), 1u);
    Time::setTimeScale(1);
    // One more second of game time ends the child at 3.0, and the parent resumes in the same
    // frame, which makes three entries.
    frames(60);
    ASSERT_EQ(w->resumedAt.size(), 3u);
    EXPECT_NEAR(w->resumedAt[1], 3.0, 1e-6);
    EXPECT_TRUE(w->done);
}

TEST_F(EngineTest, RoutinesEndWithTheirOwnerAndNeverResumeIntoIt) {
    SceneObject* o = createObject("W");
    Ref<Waiter> w(o->add<Waiter>());
    w->startRoutine(w->Sequence(0.5, 0.5));
    w->startRoutine(w->Frames());
    frames(1);
    ASSERT_EQ(w->resumedAt.size(), 1u);  // Frames() resumed once
    o->setActive(false);  // deactivation ends them
    o->setActive(true);
    // Over a second and a half of frames, enough for both routines to have gone on if reactivation
    // had revived them.
    frames(100);
    EXPECT_EQ(w->resumedAt.size(), 1u);
    w->resumedAt.clear();
    w->startRoutine(w->Sequence(0.5, 0.5));
    // The routine started just above is still waiting when its owner goes; it must be dropped, not
    // resumed into a removed component.
    destroy(o);
    frames(100);
    EXPECT_FALSE(w);
    EXPECT_EQ(e.scheduler().runningCount(), 0u);
}

TEST_F(EngineTest, NextFrameResumesOncePerFrameAndSelfStopEndsAtTheNextWait) {
    auto* w = createObject("W")->add<Waiter>();
    // Brings the frame count to 1. The routine then runs up to its first wait when started, so its
    // resumes fall in frames 2, 3 and 4.
    e.frame(0.016f);
    w->startRoutine(w->Frames());
    // Two frames more than the routine needs, to show that it stops after the third.
    frames(5);
    EXPECT_EQ(w->resumedAt, (std::vector<double>{2, 3, 4}));
    w->resumedAt.clear();
    w->startRoutine(w->StopsItself());
    frames(30);
    EXPECT_TRUE(w->resumedAt.empty());
    EXPECT_EQ(e.scheduler().runningCount(), 0u);
}

TEST_F(EngineTest, InvokeCallsTheOperationByNameAfterTheDelay) {
    auto* t = createObject("T")->add<Tracer>();
    t->invoke("Ping", 1.0f);
    frames(59);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "t.Ping"), 0);
    frames(1);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "t.Ping"), 1);
    t->invokeRepeating("Ping", 0.5f, 0.5f);
    // Repeats at 0.5 s and 1.0 s add two calls to the one already counted, which makes 3. Left
    // uncancelled, another second would add two more.
    frames(60);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "t.Ping"), 3);
    t->cancelInvoke("Ping");
    frames(60);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "t.Ping"), 3);
}

TEST_F(EngineTest, FixedStepsFollowScaledTimeByAccumulator) {
    auto* t = createObject("T")->add<Tracer>();
    (void)t;
    // Gets start out of the way. This frame is shorter than a fixed step, so it runs none and
    // carries about 0.0167 s over.
    frames(1);
    g_trace.clear();
    // 60 frames of 1/60 s = 1 s = 50 fixed steps of 0.02 s.
    frames(60);
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "t.fixedUpdate"), 50);
    g_trace.clear();
    Time::setTimeScale(0.5f);
    frames(60);
    // Half speed turns the second into 0.5 s of game time, which is 25 steps of 0.02 s; the
    // remainder carried over is still too small to add another.
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "t.fixedUpdate"), 25);
}

TEST_F(EngineTest, TagsFindActiveObjectsOnly) {
    SceneObject* a = createObject("A");
    a->setTag("Player");
    EXPECT_EQ(e.findWithTag("Player"), a);
    // Retagging must also take the object out of the lookup for its old tag.
    a->setTag("Untagged");
    EXPECT_EQ(e.findWithTag("Player"), nullptr);
    a->setTag("Enemy");
    SceneObject* b = createObject("B");
    b->setTag("Enemy");
    b->setActive(false);
    EXPECT_EQ(e.findAllWithTag("Enemy").size(), 1u);
    destroy(a);
    frames(1);
    // B still carries the tag but is inactive, so with A gone nothing is found.
    EXPECT_EQ(e.findWithTag("Enemy"), nullptr);
}

TEST_F(EngineTest, TransformHierarchyKeepsWorldPose) {
    SceneObject* p = createObject("P");
    p->transform().setPosition({10, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    SceneObject* c = createObject("C");
    c->transform().setPosition({10, 0, 5});
    // Keeps the world position and works out a new local one. The offset from the parent is (0, 0,
    // 5) in the world, and the parent's yaw of 90 turns that into local x = -5.
    c->setParent(p);
    EXPECT_NEAR(c->transform().position().z, 5.0f, 1e-4);
    EXPECT_NEAR(c->transform().localPosition().x, -5.0f, 1e-4);  // +Z of the world is -X of the parent
    Vec3 fwd = p->transform().forward();
    EXPECT_NEAR(fwd.x, 1.0f, 1e-5);  // yaw +90 turns forward to the right
    // Same reasoning for a bare point: 7 along world +Z from the parent becomes local x = -7.
    Vec3 local = p->transform().inverseTransformPoint({10, 0, 7});
    EXPECT_NEAR(local.x, -7.0f, 1e-4);
    // Rotated vectors are compared instead of angles, because different Euler angles can describe
    // the same rotation.
    Vec3 e1 = quatFromEuler({30, 45, 10}) * Vec3(1, 2, 3);
    Vec3 e2 = quatFromEuler(eulerFromQuat(quatFromEuler({30, 45, 10}))) * Vec3(1, 2, 3);
    EXPECT_NEAR(glm::distance(e1, e2), 0.0f, 1e-4);
}

}  // namespace
