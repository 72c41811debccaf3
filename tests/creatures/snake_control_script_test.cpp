// The snake's state machine follows the input axes and buttons at the fixed step.
#include "creatures/snake_control_script.h"

#include <cstdlib>

#include "creature_fixture.h"
#include "platform/anim/animator_controller.h"
#include "platform/input/input.h"

using namespace pw;
using namespace creaturetest;

namespace {

TEST_F(CreatureTest, SnakeParametersFollowTheInputInOneFixedStep) {
    const char* content = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(content) << "PAWPRINT_CONTENT names the content folder";
    e.setContentDir(content);
    std::string why;
    // An absent controller ends the test here with the cache's own reason in `why`, rather than
    // failing later on an animator with nothing to play.
    auto ctl = e.service<AssetCache>().get<AnimatorController>("snake", why);
    ASSERT_TRUE(ctl) << why;
    SceneObject* o = createObject("Snake");
    auto* a = o->add<Animator>();
    a->controller = ctl;
    a->rebind();
    auto* s = o->add<SnakeControlScript>();
    s->animSpeed = 1.5f;
    frames(1);
    EXPECT_FLOAT_EQ(a->getLayerWeight(1), 1.0f) << "a two-layer machine gets its upper layer in full";
    // The two axes get different values so a swap shows up: 0.5 on Vertical must come back as
    // Speed, and -1 on Horizontal as Direction.
    ASSERT_TRUE(Input::service().holdAxis("Vertical", 0.5f, 1.0f));
    ASSERT_TRUE(Input::service().holdAxis("Horizontal", -1.0f, 1.0f));
    ASSERT_TRUE(Input::service().holdButton("Strike", 1.0f));
    // The held input has this single frame to reach the animator; a script that lagged a frame
    // behind would fail the checks below.
    e.frame(0.02f);
    EXPECT_FLOAT_EQ(a->getFloat("Speed"), 0.5f);
    EXPECT_FLOAT_EQ(a->getFloat("Direction"), -1.0f);
    EXPECT_TRUE(a->getBool("Strike"));
    // Flex was never held, so it shows that pressing one button does not set the other's
    // parameter.
    EXPECT_FALSE(a->getBool("Flex"));
    EXPECT_FLOAT_EQ(a->speed, 1.5f);
}

}  // namespace
