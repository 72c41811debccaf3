// The hit-sound picker: the clip chosen by name, a picker without a source, the shared instance,
// and the dog's controller running into props, characters and the ground.
#include <algorithm>

#include "platform/audio/audio_service.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/physics/character_controller.h"
#include "presentation/presentation_fixture.h"
#include "presentation/sound_manager.h"

using namespace presentation_test;

class SoundManagerTest : public PresentationTest {
protected:
    void SetUp() override {
        PresentationTest::SetUp();
        for (const char* name : {"metal", "wood", "grass", "treeclip", "building", "car"}) {
            auto clip = pw::SoundClip::fromMono(std::vector<std::int16_t>(4410, 500), name);
            e().service<pw::AssetCache>().put<pw::SoundClip>(name, clip);
        }
    }
    static std::string picker(bool withSource = true) {
        return std::string(R"({"name": "Sounds", "components": [)") +
               (withSource ? R"({"type": "AudioSource", "playOnAwake": false}, )" : "") +
               R"({"type": "SoundManager", "MetalSound": "metal", "WoodSound": "wood", "GrassSound": "grass",
                   "TreeSound": "treeclip", "BuildingHitSound": "building", "CarHitSound": "car"}]})";
    }
    // Names of the clips the picker's source plays now.
    std::vector<std::string> playing() {
        std::vector<std::string> out;
        pw::AudioSource* s = get<pw::AudioSource>("Sounds");
        if (!s) return out;
        for (const pw::SoundClip* c : e().service<pw::AudioService>().playingClips(s)) out.push_back(c->name);
        return out;
    }
    using Names = std::vector<std::string>;
};

TEST_F(SoundManagerTest, NamesPickTheirClip) {
    ASSERT_TRUE(load(picker()));
    frames(1);
    ASSERT_EQ(SoundManager::ins, get<SoundManager>("Sounds"));
    struct Case {
        const char* name;
        const char* clip;  // nullptr: nothing is played
    };
    const Case cases[] = {
        {"ParkBench_02", "wood"},     {"picnic_table", "wood"},   {"Cube (3)", "wood"},
        {"trash_bin", "metal"},       {"StreetLight_4", "metal"}, {"oak_tree", "grass"},
        {"Tree_Pine", nullptr},       {"Building_3", "building"}, {"Vehicle_Car", "car"},
        {"bench_small", nullptr},     {"", nullptr},              {"Crate_bush", "metal"},  // the first rule wins
        {"tree_Building", "grass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        get<pw::AudioSource>("Sounds")->stop();
        SoundManager::ins->PlaySound(c.name);
        EXPECT_EQ(playing(), c.clip ? Names{c.clip} : Names{});
    }
    // Overlapping hits each sound.
    get<pw::AudioSource>("Sounds")->stop();
    SoundManager::ins->PlaySound("ParkBench_02");
    SoundManager::ins->PlaySound("Vehicle_Car");
    EXPECT_EQ(playing(), (Names{"wood", "car"}));
}

TEST_F(SoundManagerTest, WithoutASourceOrAClipNothingPlays) {
    ASSERT_TRUE(load(picker(false)));
    frames(1);
    ASSERT_TRUE(SoundManager::ins);
    SoundManager::ins->PlaySound("ParkBench_02");  // no source: nothing, no crash
    EXPECT_EQ(e().service<pw::AudioService>().voiceCount(), 0u);

    restart();
    ASSERT_TRUE(load(R"({"name": "Sounds", "components": [{"type": "AudioSource", "playOnAwake": false}, {"type": "SoundManager"}]})"));
    frames(1);
    SoundManager::ins->PlaySound("ParkBench_02");  // no clip configured
    EXPECT_EQ(e().service<pw::AudioService>().voiceCount(), 0u);

    // The instance goes with its object.
    e().destroy(find("Sounds"));
    frames(1);
    EXPECT_EQ(SoundManager::ins, nullptr);
}

TEST_F(SoundManagerTest, TheDogRunningIntoPropsSoundsOncePerPropASecond) {
    // The dog walks along +z into a bench; a fox (a character) stands beside its path on the
    // left, the floor is named like a prop but is ground.
    ASSERT_TRUE(load(picker() + R"(,
        {"name": "Cube_Floor", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
        {"name": "ParkBench_02", "static": true, "position": [0, 1, 3], "components": [{"type": "BoxCollider", "size": [4, 2, 1]}]},
        {"name": "Fox_table", "position": [-3, 1, 0], "components": [{"type": "CharacterController"}]},
        {"name": "Dog", "tag": "Player", "position": [0, 1.1, 0], "components": [{"type": "CharacterController"}]})"));
    frames(2);
    pw::SceneObject* dog = find("Dog");
    ASSERT_TRUE(dog->get<PropHitSound>()) << "the picker gives the dog in play its hit listener";
    auto* controller = dog->get<pw::CharacterController>();
    int woodStarts = 0;
    std::size_t before = 0;
    // Push into the bench for 2.5 s: one hit a frame, one sound a second.
    while (e().time().time < 2.5) {
        controller->move(pw::Vec3(0, -0.05f, 0.2f));
        e().frame(kDt);
        const Names now = playing();
        std::size_t wood = std::size_t(std::count(now.begin(), now.end(), "wood"));
        if (wood > before) woodStarts += int(wood - before);
        before = wood;
    }
    EXPECT_GE(woodStarts, 2);
    EXPECT_LE(woodStarts, 3);
    // Back off, then sideways into the fox: a character makes no sound.
    for (int i = 0; i < 10; ++i) {
        controller->move(pw::Vec3(0, -0.05f, -0.2f));
        e().frame(kDt);
    }
    get<pw::AudioSource>("Sounds")->stop();
    for (int i = 0; i < 60; ++i) {
        controller->move(pw::Vec3(-0.2f, -0.05f, 0));
        e().frame(kDt);
    }
    EXPECT_EQ(playing(), Names{}) << "neither the fox nor the floor sounds";
}
