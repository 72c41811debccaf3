// The obstruction probe: forward motion stops in front of tagged obstacles only, backing away is
// free, and the probe never hands back control that something else took away.
#include <gtest/gtest.h>

#include "player/character_motor_c.h"
#include "player/obstruction_detector.h"
#include "player_fixture.h"

using namespace pw;
using namespace player_test;

namespace {

class ObstructionTest : public PlayerTest {
protected:
    // The dog with the probe (one detection point at chest height) and a rock 1.5 ahead.
    CharacterMotorC* dog(const char* rockTag) {
        const std::string probe =
            R"(, "children": [{"name": "Probe", "components": [{"type": "ObstructionDetector", "obstacleTags": ["Rock", "Tree"]}],
                                "children": [{"name": "Point", "position": [0, 0.6, 0.45]}]}])";
        const std::string rock = std::string(R"(, {"name": "Boulder", "tag": ")") + rockTag +
                                 R"(", "static": true, "position": [0, 1, 2.2], "components": [{"type": "BoxCollider", "size": [6, 2, 1]}]})";
        if (!load(kFloor + "," + dogObject("[0, 0.1, 0]", R"(, {"type": "PlayerInputControllerC"})", "", probe) + rock))
            return nullptr;
        frames(5);
        return get<CharacterMotorC>("Dog");
    }
    float z() { return find("Dog")->transform().position().z; }
};

TEST_F(ObstructionTest, ATaggedObstacleAheadStopsTheWalkAndBackingAwayIsFree) {
    CharacterMotorC* m = dog("Rock");
    ASSERT_TRUE(m);
    EXPECT_TRUE(find("ObstructionPointsParent"));  // the probe renames its object
    EXPECT_FALSE(find("Probe"));
    input().holdAxis("Vertical", 1.0f, 2.0f);
    seconds(2.0f);
    EXPECT_TRUE(m->obstructed);
    EXPECT_TRUE(m->canControl);
    // Stopped once the rock (its face at z = 1.7) came within the probe's reach, short of it.
    EXPECT_GT(z(), 1.7f - 0.45f - 1.0f);
    EXPECT_LT(z(), 1.7f - 0.48f - 0.1f);
    const float stopped = z();
    input().holdAxis("Vertical", -1.0f, 0.5f);
    seconds(0.5f);
    EXPECT_FALSE(m->obstructed);
    EXPECT_LT(z(), stopped - 1.0f);
}

TEST_F(ObstructionTest, AnUntaggedObstacleIsLeftToTheController) {
    CharacterMotorC* m = dog("Untagged");
    ASSERT_TRUE(m);
    input().holdAxis("Vertical", 1.0f, 2.0f);
    seconds(2.0f);
    EXPECT_FALSE(m->obstructed);
    // Walked up to the rock itself.
    EXPECT_NEAR(z(), 1.7f - 0.48f, 0.05f);
}

TEST_F(ObstructionTest, TheProbeNeverGivesBackControlTakenByAnEmote) {
    CharacterMotorC* m = dog("Rock");
    ASSERT_TRUE(m);
    m->canControl = false;  // an emote, an attack or a tutorial took it
    input().holdAxis("Vertical", -1.0f, 1.0f);
    seconds(1.0f);
    EXPECT_FALSE(m->canControl);
    EXPECT_NEAR(z(), 0.0f, 0.01f);
    // Switched off, the probe leaves no block behind.
    m->obstructed = true;
    find("ObstructionPointsParent")->get<ObstructionDetector>()->setEnabled(false);
    EXPECT_FALSE(m->obstructed);
}

}  // namespace
