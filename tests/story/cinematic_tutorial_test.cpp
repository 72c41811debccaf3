// The cinematic tutorial: scene timing with and without walking, the hand-over to the lesson,
// the lesson's steps and its end, and the scenes and hints that are missing.
#include "story/cinematic_tutorial.h"

#include "game/stored_keys.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_build_settings.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/nav_test_scene.h"
#include "player/character_motor_c.h"
#include "story_fixture.h"

using namespace pw;
using namespace storytest;
using Hud = GameEvents::StoryHud;

namespace {

class CinematicTest : public StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        navtest::Soup s = navtest::wallAndIsland();
        // Built before scene() adds a NavAgent, so walkers find a mesh to stand on.
        ASSERT_TRUE(e.service<NavMeshService>().buildFrom(s.verts, s.tris, NavBuildSettings{}));
        motor = quest.theDog->add<CharacterMotorC>();
        holder = obj("Tutorial");
        t = holder->add<CinematicTutorial>();
        // The objects start in the state opposite to the one the lesson leaves, for example Sheep1
        // on and Sheep2 off, so a switch that is missed shows up in the checks.
        t->PlayerPos = obj("PlayerPos", true, {-15, 0, 15});
        t->InfoPnl = obj("InfoPnl", false);
        t->Sheep1 = obj("Sheep1");
        t->Sheep2 = obj("Sheep2", false, {10, 0, 10});
        t->ForQuest = obj("ForQuest", false);
        t->MainCam = obj("PlayCam");
        t->CinematicCam = obj("CinematicCam", false);
        t->BtnsToDeactivate = {obj("JumpBtn")};
        // Both hints start switched on, so start-up has to hide them.
        for (int i = 0; i < 2; ++i)
            t->Info.push_back({{}, obj("Hand" + std::to_string(i)), obj("HintText" + std::to_string(i))});
    }
    // A scene whose character walks `points` (none: it stands), one camera per point.
    MoverData scene(std::vector<Vec3> points, bool guide, const std::string& name = "S") {
        MoverData m;
        m.Character = obj(name + "Dog", false, {-10, 0, -10});
        // An empty list makes a standing scene: no agent and no target.
        m.useMove = !points.empty();
        m.Guide = guide;
        if (m.useMove) m.Character->add<NavAgent>();
        // Runs at least once, so a standing scene still gets one camera. Three points give three
        // targets and three cameras, no points give one camera and no target.
        for (std::size_t i = 0; i < std::max<std::size_t>(points.size(), 1); ++i) {
            if (i < points.size()) m.TargetPosition.emplace_back(obj(name + "Point" + std::to_string(i), true, points[i]));
            m.Cams.emplace_back(obj(name + "Cam" + std::to_string(i), false));
        }
        m.EndCam = obj(name + "EndCam", false);
        m.Dialogue = obj(name + "Line", false);
        return m;
    }
    // The lesson started from a one-scene cinematic that stands still.
    void toLesson() {
        // Marked as the guide's scene, so one NextScene() is enough to start the lesson. The 4.6 s
        // run just past the dialogue, which a standing scene shows at 4.5 s.
        t->MoveInfo = {scene({}, true)};
        frames(1);
        seconds(4.6);
        t->NextScene();
    }
    // A new tutorial for the next case of a table; the one before stops.
    void fresh() {
        // The old tutorial is switched off while holder still points to it; SetUp replaces the
        // pointer. The settings go as well, since a Guide key stored by the case before would make
        // the next one skip its cinematic.
        holder->setActive(false);
        Settings::deleteAll();
        SetUp();
    }
    CharacterMotorC* motor = nullptr;
    SceneObject* holder = nullptr;
    CinematicTutorial* t = nullptr;
};

TEST_F(CinematicTest, StoredGuideSkipsTheCinematicAndLeavesTheLessonsEndState) {
    // Set before the first frame, where the tutorial decides whether to play the cinematic.
    keys::Guide.set(1);
    t->MoveInfo = {scene({{-10, 0, 0}}, false)};
    frames(1);
    seconds(3);
    EXPECT_EQ(logCount("Pos = "), 0);
    EXPECT_FALSE(on(t->CinematicCam));
    EXPECT_TRUE(on(t->MoveInfo[0].Cams[0]) == false);
    EXPECT_TRUE(hudOn(Hud::MainCanvas)) << "the quest's screen is left alone";
    EXPECT_TRUE(on(t->ForQuest));
    EXPECT_FALSE(on(t->Sheep1));
    EXPECT_TRUE(on(t->Sheep2));
    EXPECT_EQ(quest.theDog->tag(), "Player");
    EXPECT_TRUE(motor->canControl);
}

TEST_F(CinematicTest, StartUpTakesTheDogOutAndStartsSceneZero) {
    t->MoveInfo = {scene({}, false)};
    // Start-up happens in this one frame. The dog loses its tag and its control and is moved to
    // PlayerPos, so it can't act as the player while the scene's own character is filmed.
    frames(1);
    EXPECT_FALSE(hudOn(Hud::MainCanvas));
    EXPECT_FALSE(hudOn(Hud::mapPnl));
    EXPECT_FALSE(on(t->MainCam));
    EXPECT_FALSE(on(t->BtnsToDeactivate[0]));
    EXPECT_FALSE(on(t->Info[0].animatedHand));
    EXPECT_EQ(quest.theDog->tag(), "Untagged");
    EXPECT_FALSE(motor->canControl);
    EXPECT_EQ(quest.theDog->transform().position(), Vec3(-15, 0, 15));
    EXPECT_TRUE(on(t->CinematicCam));
    EXPECT_TRUE(on(t->MoveInfo[0].Character));
    EXPECT_TRUE(on(t->MoveInfo[0].Cams[0]));
}

TEST_F(CinematicTest, WalkingSceneCutsCamerasPerPointThenClosesWithTheDialogue) {
    // The character starts at z -10 and the points lie 4 units apart in a straight line, so each
    // leg is a short walk with a stop.
    t->MoveInfo = {scene({{-10, 0, -6}, {-10, 0, -2}, {-10, 0, 2}}, false)};
    frames(1);
    MoverData& m = t->MoveInfo[0];
    ASSERT_TRUE(t->isMoving);
    // secondsUntil gives a negative value when the time runs out, hence the check against 0.
    ASSERT_GE(secondsUntil(10, [] { return log::contains("Pos = 1"); }), 0);
    EXPECT_TRUE(on(m.Cams[1]));
    EXPECT_FALSE(on(m.Cams[0]));
    EXPECT_FALSE(t->isMoving);
    EXPECT_NEAR(secondsUntil(3, [&] { return t->isMoving; }), 1.0, 0.04) << "walks on after 1 s";
    // The counter is already 2 when the second leg starts, before the second point is reached.
    EXPECT_EQ(t->c_pos, 2);
    ASSERT_GE(secondsUntil(10, [] { return log::contains("Pos = 3"); }), 0);
    EXPECT_EQ(logCount("Pos = "), 3);
    // Both times count from the arrival at the last point: the end camera after 2.5 s and the
    // dialogue 1 s later, at 3.5 s.
    const double t0 = Time::time();
    EXPECT_NEAR(secondsUntil(5, [&] { return on(m.EndCam); }), 2.5, 0.04);
    EXPECT_FALSE(on(m.Cams[2]));
    EXPECT_FALSE(on(m.Dialogue));
    secondsUntil(5, [&] { return on(m.Dialogue); });
    EXPECT_NEAR(Time::time() - t0, 3.5, 0.04);
    EXPECT_TRUE(on(t->InfoPnl));
    EXPECT_TRUE(log::contains("Final State"));
}

TEST_F(CinematicTest, StandingSceneShowsItsEndCameraAt2_5AndDialogueAt4_5) {
    t->MoveInfo = {scene({}, false)};
    frames(1);
    MoverData& m = t->MoveInfo[0];
    EXPECT_TRUE(on(m.Cams[0]));
    EXPECT_NEAR(secondsUntil(5, [&] { return on(m.EndCam); }), 2.5, 0.04);
    EXPECT_FALSE(on(m.Cams[0]));
    // Counted from the end camera, so 2.5 + 2.0 gives the 4.5 s of the dialogue.
    EXPECT_NEAR(secondsUntil(5, [&] { return on(m.Dialogue); }), 2.0, 0.04);
    // A standing scene counts as one point reached, though it has no target.
    EXPECT_EQ(logCount("Pos = 1"), 1);
}

TEST_F(CinematicTest, AnUnreachableTargetCountsAsReachedAfterTenSeconds) {
    // The island is not joined to the ground the character stands on, so no path gets there and
    // the scene can go on by the time limit alone.
    t->MoveInfo = {scene({{35, 0, 35}}, false)};  // the island
    frames(1);
    const double took = secondsUntil(15, [] { return log::contains("Pos = 1"); });
    EXPECT_NEAR(took, CinematicTutorial::kUnreachableSeconds, 0.1);
}

TEST_F(CinematicTest, NextMovesSceneBySceneAndTheLastOneStartsTheLesson) {
    struct Case {
        const char* name;
        bool guideFirst;   // the first of two scenes is marked as the guide's
        int nextPresses;   // until the lesson starts
    };
    for (const Case c : {Case{"guide scene", true, 1}, Case{"no guide scene", false, 2}}) {
        SCOPED_TRACE(c.name);
        fresh();
        // With the guide scene first, one press starts the lesson and scene B is not played.
        // Without it the first press leads to scene B, with c_val at 1, and the second press,
        // after the last scene, starts the lesson.
        t->MoveInfo = {scene({}, c.guideFirst, "A"), scene({}, false, "B")};
        frames(1);
        seconds(4.6);
        ASSERT_TRUE(on(t->MoveInfo[0].Dialogue));
        t->NextScene();
        EXPECT_EQ(on(t->InfoPnl), c.guideFirst) << "the lesson's first hint shows on it";
        EXPECT_FALSE(on(t->MoveInfo[0].Dialogue));
        EXPECT_FALSE(on(t->MoveInfo[0].EndCam));
        if (c.nextPresses == 2) {
            EXPECT_FALSE(t->inTutorial);
            EXPECT_EQ(t->c_val, 1);
            EXPECT_TRUE(on(t->MoveInfo[1].Cams[0]));
            seconds(4.6);
            t->NextScene();
        }
        EXPECT_TRUE(t->inTutorial);
    }
}

TEST_F(CinematicTest, LessonStartGivesPlayBackAndShowsTheFirstHint) {
    toLesson();
    EXPECT_TRUE(t->inTutorial);
    for (Hud h : {Hud::MainCanvas, Hud::GameBtns, Hud::mapPnl, Hud::TargetPnl}) EXPECT_TRUE(hudOn(h)) << int(h);
    EXPECT_TRUE(on(t->MainCam));
    EXPECT_FALSE(on(t->CinematicCam));
    EXPECT_TRUE(on(t->ForQuest));
    EXPECT_FALSE(on(t->Sheep1));
    EXPECT_TRUE(on(t->Sheep2));
    EXPECT_TRUE(on(t->BtnsToDeactivate[0])) << "the controls hidden for the cinematic come back";
    EXPECT_TRUE(on(t->InfoPnl));
    EXPECT_TRUE(on(t->Info[0].animatedHand));
    EXPECT_TRUE(on(t->Info[0].Dialogue));
    EXPECT_EQ(quest.theDog->tag(), "Player");
    EXPECT_TRUE(motor->canControl);
    // The lesson's start asks the quest for one progress check.
    EXPECT_EQ(quest.progressChecks, 1);
    EXPECT_EQ(t->c_state, 1);

    const int scenes = t->c_val;
    t->NextScene();
    EXPECT_EQ(t->c_val, scenes) << "next is ignored during the lesson";
}

TEST_F(CinematicTest, ReachingTheSheepMovesToTheSecondHintOnce) {
    toLesson();
    struct Step {
        Vec3 dog;
        int state;
    };
    // 5.1 units away, then 4.9, then away and back again.
    for (const Step s : {Step{{10, 0, 15.1f}, 1}, Step{{10, 0, 14.9f}, 2}, Step{{-10, 0, -10}, 2}, Step{{10, 0, 12}, 2}}) {
        // The dog is placed directly and the distance to Sheep2 at (10, 0, 10) is looked at in the
        // next frame. The state goes from 1 to 2 between 5.1 and 4.9 units and does not go back
        // when the dog leaves.
        quest.theDog->transform().setPosition(s.dog);
        frames(1);
        EXPECT_EQ(t->c_state, s.state) << s.dog.z;
    }
    EXPECT_FALSE(on(t->Info[0].animatedHand));
    EXPECT_FALSE(on(t->Info[0].Dialogue));
    EXPECT_TRUE(on(t->Info[1].animatedHand));
    EXPECT_TRUE(on(t->Info[1].Dialogue));
}

TEST_F(CinematicTest, HerdedEndsTheLessonOnceAndStoresBothKeys) {
    toLesson();
    // Called in state 1, with the dog still far from the sheep: the lesson goes straight to state
    // 3 without the second hint. The repeat must not log or store again.
    t->Herded();
    t->Herded();
    EXPECT_EQ(logCount("Tutorial Completed"), 1);
    EXPECT_EQ(keys::Tutorial.get(), 1);
    EXPECT_EQ(keys::Guide.get(), 1);
    EXPECT_EQ(t->c_state, 3);
    EXPECT_FALSE(on(t->InfoPnl));
    EXPECT_FALSE(on(t->Info[1].animatedHand));
}

TEST_F(CinematicTest, TheLessonsQuestSucceedingEndsTheLesson) {
    toLesson();
    // Herded() is not called here; the tutorial notices the met quest by itself in its next frame.
    quest.met = true;
    frames(1);
    EXPECT_EQ(t->c_state, 3);
    EXPECT_EQ(keys::Tutorial.get(), 1);
    EXPECT_EQ(keys::Guide.get(), 1);
}

TEST_F(CinematicTest, MissingCamerasHintsAndCharactersAreSkippedWithALine) {
    struct Case {
        const char* name;
        int cams;       // cameras the standing scene keeps
        int hints;      // lesson hints kept
        bool character;
        const char* line;
    };
    for (const Case c : {Case{"no camera", 0, 2, true, "has no camera 0"},
                         Case{"one hint", 1, 1, true, "no hint 1"},
                         Case{"no character", 1, 2, false, ""}}) {
        SCOPED_TRACE(c.name);
        fresh();
        MoverData m = scene({}, true);
        // scene() made one camera for the standing scene, so 0 leaves none and 1 changes nothing.
        m.Cams.resize(std::size_t(c.cams));
        if (!c.character) m.Character = {};
        t->MoveInfo = {m};
        // With one hint left the lesson starts normally, and the gap shows when the second step
        // asks for hint 1.
        t->Info.resize(std::size_t(c.hints));
        frames(1);
        seconds(4.6);
        if (!c.character) {
            EXPECT_EQ(logCount("Pos = "), 0) << "a scene without a character waits for next";
        }
        t->NextScene();
        // Distance 0 to the sheep, which brings on the second step and with it the hint that may
        // be missing.
        quest.theDog->transform().setPosition(t->Sheep2->transform().position());
        frames(2);
        t->Herded();
        EXPECT_EQ(t->c_state, 3);
        if (*c.line) {
            EXPECT_TRUE(log::contains(c.line));
        }
    }
}

}  // namespace
