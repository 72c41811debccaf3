// The dog's own sounds: a step per stride on the ground, wood or grass by what is underfoot,
// none in the air or on a jump of the transform; a splash into water only; the howl once per
// howl; chewing and lapping while it feeds.
#include "platform/anim/animator.h"
#include "platform/audio/audio_service.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/physics/character_controller.h"
#include "player/game_play.h"
#include "player/player_attack_state.h"
#include "presentation/dog_sounds.h"
#include "presentation/presentation_fixture.h"

using namespace presentation_test;

namespace {

using Names = std::vector<std::string>;

class DogSoundsTest : public PresentationTest {
protected:
    void SetUp() override {
        PresentationTest::SetUp();
        // Long clips, so every sound started stays listed on its source.
        for (const char* name : {"grass", "wood", "splash", "howl", "eat", "drink"})
            e().service<pw::AssetCache>().put<pw::SoundClip>(name, pw::SoundClip::fromMono(std::vector<std::int16_t>(44100 * 30, 500), name));
    }
    // A meadow (z < 0) beside a wooden deck (z > 0), a pond off to the side, and the dog.
    bool yard() {
        return load(R"(
            {"name": "Meadow", "static": true, "position": [0, -0.5, -10], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
            {"name": "WoodDeck", "static": true, "position": [0, -0.5, 10], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
            {"name": "Pond", "tag": "Swim", "position": [8, 0.5, -10], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3]}]},
            {"name": "Bush", "position": [-8, 0.5, -10], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3]}]},
            {"id": "dog", "name": "Dog", "position": [0, 1.1, -10], "components": [
              {"type": "CharacterController"},
              {"type": "AudioSource", "group": "Voices", "playOnAwake": false},
              {"type": "DogSounds", "GrassStep": "grass", "WoodStep": "wood", "Splash": "splash", "HowlSound": "howl",
               "EatSound": "eat", "DrinkSound": "drink", "stride": 1.0, "Voice": "@dog:AudioSource", "Effects": "@feet:AudioSource"}],
             "children": [{"id": "feet", "name": "Feet", "components": [{"type": "AudioSource", "playOnAwake": false}]}]})");
    }
    Names heard(const char* object) {
        Names out;
        for (const pw::SoundClip* c : e().service<pw::AudioService>().playingClips(get<pw::AudioSource>(object))) out.push_back(c->name);
        return out;
    }
    // Walks the dog by `step` a frame for `n` frames, pressed to the ground.
    void walk(pw::Vec3 step, int n) {
        auto* controller = get<pw::CharacterController>("Dog");
        for (int i = 0; i < n; ++i) {
            controller->move(pw::Vec3(step.x, -0.05f, step.z));
            e().frame(kDt);
        }
    }
};

}  // namespace

TEST_F(DogSoundsTest, AStepPerStrideSoundingLikeTheGroundUnderfoot) {
    ASSERT_TRUE(yard());
    frames(2);
    walk(pw::Vec3(0, 0, 0), 10);  // standing still: silence
    EXPECT_EQ(heard("Feet"), Names{});
    // 5 m on the meadow (0.05 m a frame), then onto the deck and 3 m along it.
    walk(pw::Vec3(0, 0, 0.05f), 100);
    EXPECT_EQ(heard("Feet"), Names(5, "grass"));
    get<pw::AudioSource>("Feet")->stop();
    find("Dog")->transform().setPosition(pw::Vec3(0, 1.1f, 5));
    frames(1);
    walk(pw::Vec3(0, 0, 0.05f), 60);
    EXPECT_EQ(heard("Feet"), Names(3, "wood"));
    // Off the edge of the deck into the air: no steps while falling.
    get<pw::AudioSource>("Feet")->stop();
    find("Dog")->transform().setPosition(pw::Vec3(0, 30, 30));
    frames(1);
    const int before = get<DogSounds>("Dog")->steps();
    for (int i = 0; i < 40; ++i) {
        get<pw::CharacterController>("Dog")->move(pw::Vec3(0.2f, -0.01f, 0));
        e().frame(kDt);
    }
    EXPECT_EQ(get<DogSounds>("Dog")->steps(), before);
    EXPECT_EQ(heard("Feet"), Names{});
}

TEST_F(DogSoundsTest, ASplashIntoWaterAndTheHowlOncePerHowl) {
    ASSERT_TRUE(yard());
    frames(2);
    get<DogSounds>("Dog")->GrassStep = {};  // only the splash is of interest here
    walk(pw::Vec3(-0.1f, 0, 0), 80);         // into the bush and through it
    EXPECT_EQ(heard("Feet"), Names{}) << "only water splashes";
    find("Dog")->transform().setPosition(pw::Vec3(0, 1.1f, -10));
    frames(1);
    walk(pw::Vec3(0.1f, 0, 0), 120);  // into the pond and out on the far side
    EXPECT_EQ(heard("Feet"), Names{"splash"});

    auto* attack = find("Dog")->add<PlayerAttackState>();
    for (bool howling : {true, true, true, false, false, true, true}) {
        attack->isHowling = howling;
        frames(1);
    }
    EXPECT_EQ(heard("Dog"), (Names{"howl", "howl"})) << "once as each howl begins, on the voice source";
}

TEST_F(DogSoundsTest, ChewingWhileEatingAndLappingWhileDrinking) {
    ASSERT_TRUE(yard());
    pw::SceneObject* dog = find("Dog");
    auto* anim = dog->add<pw::Animator>();
    std::string why;
    anim->controller = pw::loadAsset<pw::AnimatorController>("dog", why);
    ASSERT_TRUE(anim->controller) << why;
    auto* feeding = dog->add<GamePlay>();
    feeding->Anim = pw::Ref<pw::Animator>(anim);
    frames(2);
    struct Phase {
        bool eating, drinking;
        double seconds;
        Names sounds;
    };
    // Repeats every 0.8 s while it lasts: at once, 0.8, 1.6 (2 s); nothing between meals.
    for (const Phase& p : {Phase{true, false, 2.0, Names(3, "eat")}, Phase{false, false, 2.0, Names{}},
                           Phase{false, true, 1.0, Names(2, "drink")}}) {
        get<pw::AudioSource>("Feet")->stop();
        feeding->inAction = p.eating;
        anim->setBool("isEating", p.eating || p.drinking);
        until(e().time().time + p.seconds);
        EXPECT_EQ(heard("Feet"), p.sounds) << p.eating << p.drinking;
    }
}
