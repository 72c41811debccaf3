// The kits: the sky's clock, the path follower's spline and end event, the camera shake that
// only drawing sees.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/kits/camera_shake.h"
#include "platform/kits/path_follower.h"
#include "platform/kits/sky.h"
#include "platform/storage/settings.h"
#include "platform/ui/camera.h"

using namespace pw;

namespace {

// Runs a Sky, a PathFollower and a CameraShake inside a real Engine in steps of 1/60 s and checks
// the state they leave behind. Each test constructs its Engine first, because the free functions
// that create objects are given no engine. Game time then advances through e.frame; the helper
// here rounds seconds to whole frames, so 0.9 s is 54 of them. Small helper components record what
// other game code would notice, such as end events or the camera position.
void run(Engine& e, float seconds) {
    int n = int(std::lround(seconds * 60));
    for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
}

TEST(SkyKit, TheClockAdvancesWithGameTimeWrapsAndIsStoredEveryFrame) {
    Engine e;
    auto* sky = createObject("Sky")->add<Sky>();
    // A day of 100 s makes the sums easy: 10 s is 0.1 of a day, so 0.28 becomes 0.38.
    sky->secondsPerDay = 100;
    sky->setTimeOfDay(0.28f);
    run(e, 10);
    EXPECT_NEAR(sky->timeOfDay(), 0.38f, 1e-3);
    EXPECT_NEAR(Settings::getFloat("DayNightTime"), sky->timeOfDay(), 1e-6);
    Time::setTimeScale(0);  // paused: the sky stands still
    run(e, 5);
    EXPECT_NEAR(sky->timeOfDay(), 0.38f, 1e-3);
    // The scale is set on the class, not on this engine, so it has to go back to 1 before the next
    // run.
    Time::setTimeScale(1);
    // 0.38 + 70/100 = 1.08, which wraps to 0.08.
    run(e, 70);
    EXPECT_NEAR(sky->timeOfDay(), 0.08f, 1e-3);  // past midnight
    struct Case {
        float set, expect;
    };
    // The setter wraps into 0 up to but not including 1. Negative values count back from midnight,
    // so -0.25 is 0.75 and not 0.25.
    for (Case c : {Case{1.25f, 0.25f}, Case{-0.25f, 0.75f}, Case{1.0f, 0.0f}, Case{0.5f, 0.5f}}) {
        sky->setTimeOfDay(c.set);
        EXPECT_NEAR(sky->timeOfDay(), c.expect, 1e-6) << c.set;
    }
}

TEST(SkyKit, TheSunRisesInTheEastStandsHighAtNoonAndIsDarkAtNight) {
    Engine e;
    auto* sky = createObject("Sky")->add<Sky>();
    sky->setTimeOfDay(0.25f);
    EXPECT_GT(sky->sunDirection().x, 0.99f);
    EXPECT_NEAR(sky->sunDirection().y, 0, 1e-4);
    sky->setTimeOfDay(0.5f);
    // The noon sun need not stand straight overhead: for a unit vector, 0.85 is about 58 degrees
    // above the horizon.
    EXPECT_GT(sky->sunDirection().y, 0.85f);
    EXPECT_GT(sky->sunIntensity(), 0.99f);
    EXPECT_FALSE(sky->isNight());
    Color noon = sky->skyColor();
    sky->setTimeOfDay(0.0f);
    EXPECT_TRUE(sky->isNight());
    EXPECT_EQ(sky->sunIntensity(), 0.0f);
    EXPECT_LT(sky->skyColor().b, noon.b);
    sky->setTimeOfDay(0.75f);
    EXPECT_LT(sky->sunDirection().x, -0.99f);
}

// Counts the two ways an end reaches a component: EndRace through the onPathEnd binding in the
// scene, OnPathEnd by its name alone, with no binding.
struct Racer : Component {
    int ended = 0, messages = 0;
    void EndRace() { ++ended; }
    void OnPathEnd() { ++messages; }
    static void describe(Describe<Racer>& d) {
        d.op("EndRace", &Racer::EndRace);
        d.op("OnPathEnd", &Racer::OnPathEnd);
    }
};
PW_COMPONENT(Racer)

TEST(PathFollowerKit, FollowsTheSplineAtConstantSpeedAndReportsTheEndOnce) {
    Engine e;
    Loader l;
    auto staged = l.stageScene(Json::parse(R"({"objects": [
        {"id": "route", "name": "Route", "children": [
            {"name": "P0", "position": [0, 0, 0]}, {"name": "P1", "position": [10, 0, 0]}, {"name": "P2", "position": [20, 0, 0]}]},
        {"id": "fox", "name": "Fox", "components": [{"type": "Racer"},
            {"type": "PathFollower", "path": "@route", "speed": 10,
             "onPathEnd": [{"target": "@fox:Racer", "op": "EndRace"}]}]}
    ]})"), "race.json");
    // This must stop the test, as *staged is dereferenced next. The message is built only on
    // failure, so front() is not called on an empty list.
    ASSERT_TRUE(staged) << l.errorTexts().front();
    auto objs = l.commit(*staged, e.sceneId());
    e.activateLoaded(objs);
    SceneObject* fox = e.find("Fox");
    auto* pf = fox->get<PathFollower>();
    auto* racer = fox->get<Racer>();
    int listened = 0;
    pf->addEndListener([&] { ++listened; });
    run(e, 0.5f);
    EXPECT_EQ(fox->transform().position(), Vec3(0));  // not started yet
    pf->startFollowing();
    // The three points lie on one line, so the spline is as long as the straight distance.
    EXPECT_NEAR(pf->length(), 20, 1e-3);
    run(e, 1.0f);
    // One frame moves 10/60, about 0.17, so the tolerance allows for being one step off.
    EXPECT_NEAR(fox->transform().position().x, 10, 0.2f);
    EXPECT_GT(fox->transform().forward().x, 0.99f);  // facing along the path
    // 1.9 s at speed 10 is 19 of 20 units, just short of the end; the next 0.2 s crosses it.
    run(e, 0.9f);
    EXPECT_EQ(racer->ended, 0);
    run(e, 0.2f);
    EXPECT_EQ(racer->ended, 1);
    EXPECT_EQ(racer->messages, 1);
    EXPECT_EQ(listened, 1);
    // Exact on purpose: 2.1 s would reach 21, so the follower has to stop on the last point.
    EXPECT_EQ(fox->transform().position(), Vec3(20, 0, 0));
    run(e, 2);
    EXPECT_EQ(racer->ended, 1);
    // The op name a race start binds to, by name.
    EXPECT_TRUE(pf->call("StartFollowing"));
    EXPECT_TRUE(pf->isFollowing());
}

TEST(PathFollowerKit, TheCurvePassesThroughEveryPointAndALoopNeverEnds) {
    Engine e;
    SceneObject* o = createObject("Bird");
    auto* pf = o->add<PathFollower>();
    auto* racer = o->add<Racer>();
    pf->points = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 10)};
    pf->startFollowing();
    // Each point lies on the curve: some sample comes within a hair of it.
    for (const Vec3& p : pf->points) {
        float best = 1e9f;
        // Samples 0.01 apart leave one within 0.005 of any place on the curve, inside the 0.01
        // bound below.
        for (float d = 0; d <= pf->length(); d += 0.01f) best = std::min(best, glm::length(pf->pointAt(d) - p));
        EXPECT_LT(best, 0.01f);
    }
    // A bend makes the curve longer than the straight legs (30).
    EXPECT_GT(pf->length(), 30.0f);
    pf->loop = true;
    // 5 s at 40 is 200 units, far beyond the open path, so a missed wrap would show as an end.
    pf->speed = 40;
    pf->startFollowing();
    run(e, 5);
    EXPECT_TRUE(pf->isFollowing());
    // No onPathEnd is bound here, so messages is the half that would catch a stray end.
    EXPECT_EQ(racer->ended + racer->messages, 0);
    // No points: a warning and nothing moves.
    log::clear();
    pf->points.clear();
    pf->startFollowing();
    // The follower was still looping, so a start without points also ends the run in progress.
    EXPECT_FALSE(pf->isFollowing());
    EXPECT_TRUE(log::contains("no points to follow"));
}

// Records where game code sees the camera in each update. It dereferences cam unchecked, so cam
// must be set before the first frame.
struct PositionReader : Component {
    std::vector<Vec3> seen;
    Ref<SceneObject> cam;
    void update() override { seen.push_back(cam->transform().localPosition()); }
};
PW_COMPONENT(PositionReader)

TEST(CameraShakeKit, ShakesOnlyWhatIsDrawnAndSettlesExactly) {
    Engine e;
    SceneObject* cam = createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->add<Camera>();
    cam->transform().setLocalPosition(Vec3(1, 2, 3));
    auto* reader = createObject("Reader")->add<PositionReader>();
    reader->cam = Ref<SceneObject>(cam);
    e.frame(1.0f / 60);
    CameraShake::shakeMain(0.5f, 0.5f);
    // The test never adds a CameraShake itself; shakeMain has to put it on the main camera.
    auto* shake = cam->get<CameraShake>();
    ASSERT_TRUE(shake);
    float maxOffset = 0;
    for (int i = 0; i < 20; ++i) {
        e.frame(1.0f / 60);
        // Between frames (as drawn), the camera is off its place by at most the amplitude.
        float off = glm::length(cam->transform().localPosition() - Vec3(1, 2, 3));
        EXPECT_LE(off, 0.5f + 1e-5f);
        maxOffset = std::max(maxOffset, off);
    }
    EXPECT_GT(maxOffset, 0.01f);
    EXPECT_LT(shake->amplitude(), 0.5f);  // decaying
    // Game code during the frame always saw the camera where it stands.
    for (const Vec3& p : reader->seen) EXPECT_EQ(p, Vec3(1, 2, 3));
    // 50 frames in all, about 0.83 s, by which time the shake must be over.
    for (int i = 0; i < 30; ++i) e.frame(1.0f / 60);
    EXPECT_FALSE(shake->isShaking());
    // Exact equality, so no remnant of an offset may stay in the stored position.
    EXPECT_EQ(cam->transform().localPosition(), Vec3(1, 2, 3));
}

}  // namespace
