// Obstacle probe: a creature walking at a rock hears of it by the time the rock is within reach,
// whichever steps its ray falls on, and not long before.
#include "creatures/obstacle_probe.h"

#include <string>

#include "creature_fixture.h"
#include "platform/physics/box_collider.h"

using namespace pw;
using namespace creaturetest;

namespace {

// Walks straight ahead (+z) at `speed`, and notes how far ahead the rock's face was when the
// probe first passed it on.
struct ProbeWalker : Component {
    float speed = 0;
    float rockFace = 0;
    float gapAtHit = -1;
    std::string what;
    void fixedUpdate() override {
        transform().setPosition(transform().position() + Vec3(0, 0, speed * Time::fixedDeltaTime()));
    }
    void checkHit(std::string name) {
        if (gapAtHit >= 0) return;
        gapAtHit = rockFace - transform().position().z;
        what = name;
    }
    static void describe(Describe<ProbeWalker>& d) { d.op("checkHit", &ProbeWalker::checkHit); }
};

TEST_F(CreatureTest, ProbeSeesTheRockByTheTimeItIsWithinReachAtAnySpeedAndStep) {
    constexpr float kRockFace = 10.0f;
    SceneObject* rock = createObject("Rock");
    rock->transform().setPosition({0, 0.5f, kRockFace + 1.0f});
    rock->add<BoxCollider>()->size = {40, 1, 2};
    // Walkers side by side: speeds from standing to a bolting rabbit, each on both ray steps
    // (the probes take turns by where they stand).
    struct Case {
        float speed, x;
    };
    const Case cases[] = {{0, 0}, {0, 3.5f}, {2, 6}, {2, 9.5f}, {7, 12}, {7, 15.5f}};
    std::vector<ProbeWalker*> walkers;
    for (const Case& c : cases) {
        SceneObject* o = createObject("Rabbit");
        // Standing walkers start within reach of the rock; the others well away.
        o->transform().setPosition({c.x, 0, c.speed == 0 ? kRockFace - 1.2f : 4.0f});
        ProbeWalker* w = o->add<ProbeWalker>();
        w->speed = c.speed;
        w->rockFace = kRockFace;
        ObstacleProbe* p = o->add<ObstacleProbe>();
        p->reach = 1.5f;
        p->height = 0.25f;
        walkers.push_back(w);
    }
    seconds(4.0f);
    for (std::size_t i = 0; i < walkers.size(); ++i) {
        SCOPED_TRACE("speed " + std::to_string(cases[i].speed) + " at x " + std::to_string(cases[i].x));
        const ProbeWalker* w = walkers[i];
        ASSERT_GE(w->gapAtHit, 0.0f) << "the rock was never reported";
        EXPECT_EQ(w->what, "Rock");
        const float step = w->speed * Time::fixedDeltaTime();
        if (w->speed == 0) continue;  // it stood within reach from the start
        // A ray every step would have seen it no closer than one step inside its reach...
        EXPECT_GE(w->gapAtHit, 1.5f - step - 1e-3f);
        // ...and a ray every other step sees it at most two steps sooner.
        EXPECT_LE(w->gapAtHit, 1.5f + 2 * step + 1e-3f);
    }
}

}  // namespace
PW_COMPONENT(ProbeWalker)
