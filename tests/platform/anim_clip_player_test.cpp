// The clip player of clip-based models: play by name per layer, cross-fades over a time, clips
// that play once, layered weights, mixing transforms, clip events.
#include "platform/anim_fixture.h"

#include "platform/anim/animation.h"
#include "platform/core/loader.h"
#include "platform/core/scene_object.h"

using namespace pw;
using namespace animtest;

namespace {

// Builds an object with four clips, each given as name, length in seconds, looping and events.
// Only "hurt" plays once, and its 0.35 s falls between two 0.1 s frames, so its end is never a
// matter of rounding.
Animation* clipPlayer(const std::string& name = "Sheep") {
    auto* anim = createObject(name)->add<Animation>();
    anim->clips = {{"idle", 2.0f, true, {}}, {"walk", 1.0f, true, {}}, {"run", 0.5f, true, {}}, {"hurt", 0.35f, false, {}}};
    return anim;
}

}  // namespace

// Clips on one layer replace each other, while a clip on a higher layer covers the lower ones
// without stopping them.
TEST_F(AnimTest, PlayShowsOneClipPerLayerAndOnceClipsEnd) {
    Animation* a = clipPlayer();
    EXPECT_TRUE(a->play("walk"));
    EXPECT_TRUE(a->isPlaying("walk"));
    frames(3, 0.1f);
    EXPECT_NEAR(a->state("walk")->time, 0.3f, 1e-5);
    EXPECT_TRUE(a->play("walk")) << "playing a clip that plays does not rewind it";
    EXPECT_NEAR(a->state("walk")->time, 0.3f, 1e-5);
    a->play("run");
    EXPECT_FALSE(a->isPlaying("walk"));
    // A clip that is replaced is also rewound, so playing it again later starts from its
    // beginning.
    EXPECT_FLOAT_EQ(a->state("walk")->time, 0.0f);

    // "hurt" on a higher layer plays over the run once, then the run shows fully again.
    a->state("hurt")->layer = 5;
    a->play("hurt");
    // Playing and showing are separate: run keeps playing below, but hurt has full weight on layer
    // 5 and leaves nothing for it.
    EXPECT_TRUE(a->isPlaying("run"));
    EXPECT_FLOAT_EQ(a->effectiveWeight("hurt"), 1.0f);
    EXPECT_FLOAT_EQ(a->effectiveWeight("run"), 0.0f);
    frames(3, 0.1f);
    EXPECT_TRUE(a->isPlaying("hurt"));
    // Takes hurt from 0.3 s to 0.4 s, past its 0.35 s. It stops by itself and run gets its full
    // share back without a new call.
    frames(1, 0.1f);
    EXPECT_FALSE(a->isPlaying("hurt"));
    EXPECT_FLOAT_EQ(a->effectiveWeight("run"), 1.0f);

    EXPECT_FALSE(a->play("gallop"));
    EXPECT_FALSE(a->play("gallop"));
    EXPECT_EQ(countLogLines("no clip \"gallop\""), 1);
    a->stop();
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(AnimTest, CrossFadeMovesWeightOverTheFadeTime) {
    Animation* a = clipPlayer();
    a->play("idle");
    a->crossFade("run", 0.4f);
    EXPECT_TRUE(a->isPlaying("run"));
    EXPECT_FLOAT_EQ(a->state("run")->time, 0.0f) << "a clip faded in from rest starts at its beginning";
    struct Step {
        int frames;
        float idle, run;
        bool idlePlaying;
    };
    for (Step s : {Step{1, 0.75f, 0.25f, true}, Step{1, 0.5f, 0.5f, true}, Step{2, 0.0f, 1.0f, false}}) {
        frames(s.frames, 0.1f);
        // Idle's weight is only compared while it plays; after the last step the test asks just
        // that it has stopped.
        if (s.idlePlaying) {
            EXPECT_NEAR(a->state("idle")->weight, s.idle, 1e-4);
        }
        EXPECT_NEAR(a->state("run")->weight, s.run, 1e-4);
        EXPECT_EQ(a->isPlaying("idle"), s.idlePlaying) << "a faded-out clip stops";
    }
    // Blending one clip leaves the others alone.
    a->blend("walk", 0.5f, 0.2f);
    frames(2, 0.1f);
    EXPECT_NEAR(a->state("walk")->weight, 0.5f, 1e-4);
    EXPECT_TRUE(a->isPlaying("run"));
    // Blending walk in does not lower run's own weight of 1. The effective weight shares out the
    // layer's total of 1 + 0.5, so run shows at 1 / 1.5, about 0.67.
    EXPECT_NEAR(a->effectiveWeight("run"), 1.0f / 1.5f, 1e-4);
    // A zero fade time is a plain play.
    a->crossFade("idle", 0.0f);
    EXPECT_FALSE(a->isPlaying("run"));
    EXPECT_FLOAT_EQ(a->state("idle")->weight, 1.0f);
}

TEST_F(AnimTest, ClipSpeedAndEventsAndMixingTransforms) {
    SceneObject* body = createObject("Body");
    SceneObject* spine = createObject("Spine", body);
    SceneObject* neck = createObject("Neck", spine);
    auto* probe = body->add<AnimEventProbe>();
    auto* a = body->add<Animation>();
    a->clips = {{"bite", 0.5f, true, {{0.2f, "Hit", {3}}}}, {"idle", 1.0f, true, {}}};
    a->play("bite");
    a->state("bite")->speed = 2.0f;
    // At speed 2 the event at 0.2 s is passed at 0.2, 0.7, 1.2 and 1.7 s of clip time. The clip
    // ends up 0.3 s into its fourth pass, which is 0.6 of its 0.5 s length.
    frames(9, 0.1f);  // 1.8 s of clip time: four passes of the event
    EXPECT_EQ(probe->ints, (std::vector<int>{3, 3, 3, 3}));
    EXPECT_NEAR(a->state("bite")->normalizedTime(), 0.6f, 1e-3);

    // A transform is turned into a path below the animated object, so "Body" itself is not part of
    // it, and children are included unless the call says otherwise. The next call gives the path
    // directly and leaves the children out.
    a->addMixingTransform("bite", neck->transform());
    a->addMixingTransform("bite", "Spine", false);
    const auto& mix = a->state("bite")->mixingTransforms;
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0].path, "Spine/Neck");
    EXPECT_TRUE(mix[0].recursive);
    EXPECT_EQ(mix[1].path, "Spine");
    EXPECT_FALSE(mix[1].recursive);
}

TEST_F(AnimTest, ClipPlayerFromASceneFilePlaysItsDefaultClip) {
    Loader loader;
    auto staged = loader.stageScene(Json::parse(R"({"objects": [{"name": "Hen", "components": [
        {"type": "AnimEventProbe"},
        {"type": "Animation", "clip": "peck", "clips": [
            {"name": "peck", "length": 0.6, "loop": false, "events": [{"time": 0.3, "op": "Say", "arg": "tock"}]},
            {"name": "flap", "length": 1.0}]}]}]})"), "hen.json");
    ASSERT_TRUE(staged) << loader.errorTexts().front();
    e.activateLoaded(loader.commit(*staged, e.sceneId()));
    SceneObject* hen = e.find("Hen");
    auto* a = hen->get<Animation>();
    // No play call was made: the "clip" field alone starts peck when the scene is activated.
    EXPECT_TRUE(a->isPlaying("peck"));
    frames(10, 0.1f);
    EXPECT_FALSE(a->isPlaying("peck"));
    EXPECT_EQ(hen->get<AnimEventProbe>()->calls, (std::vector<std::string>{"Say(tock)"}));
    // Operations bound by name, as buttons and events call them.
    EXPECT_EQ(hen->sendMessage("CrossFade", std::string("flap")), 1);
    // The count of 1 above is the Animation alone, as the probe on the same object describes no
    // "CrossFade" operation. The call gives only a clip name, so the fade time is left to the
    // operation.
    EXPECT_TRUE(a->isPlaying("flap"));
}
