/*
 * Checks what becomes of the stored look outside the shop: the applier shows the chosen dog with
 * its items and hands the model to the quest, packs count videos and unlock items, and a random
 * skin lands on a renderer. The tests write the settings that the shop would have written and then
 * load a scene, since the applier does its work as the scene comes up. FakeQuest must therefore
 * exist before load() to catch the hand-over.
 */
#include "customization/customizationapplyer.h"

#include <gtest/gtest.h>

#include <string>

#include "custom_fixture.h"
#include "game/game_events.h"

using custom_test::CustomTest;

namespace {

// The quest side: records the model the applier hands over.
struct FakeQuest : GameEvents {
    // Stays null if no model is handed over, which is how the fallback to dog 0 is told from an
    // owned choice.
    pw::SceneObject* player = nullptr;
    // Registers on construction and leaves on destruction, so a quest declared inside a loop
    // serves just that one case.
    FakeQuest() { setReceiver(this); }
    ~FakeQuest() { clearReceiver(this); }
    bool playerModelChosen(pw::SceneObject* model) override {
        player = model;
        return true;
    }
};

// Dog 2 is purchasable here, unlike in the shop scene, so a case can own it. The category buttons
// are bare objects, there so that the catalogue's "@" references have a target.
std::string applierScene() {
    return R"({"objects": [
        {"name": "Applier", "components": [{"type": "Customizationapplyer", "Character": [)" +
           custom_test::dogEntry(0, true, 0) + "," + custom_test::dogEntry(1, true, 500) + "," + custom_test::dogEntry(2, true, 900) +
           R"(]}]},
        )" + custom_test::dogModel(0) + "," + custom_test::dogModel(1) + "," + custom_test::dogModel(2) + R"(,
        {"id": "hatsbtn", "name": "HatsButton"}, {"id": "glassesbtn", "name": "GlassesButton"},
        {"id": "skinbtn", "name": "SkinButton"}, {"id": "petsbtn", "name": "PetsButton"},
        {"id": "colours", "name": "ColourButtons", "active": false}]})";
}

std::string packScene() {
    std::string packs;
    for (int n = 0; n < 3; ++n) {
        const std::string id = std::to_string(n);
        // Pack n needs three videos and unlocks hat n + 1 of character 0, so pack 0 gives "0Hats
        // 1". Hat 0 is left out, being free.
        packs += R"({"PackID": "PackUnlocked)" + id + R"(", "AdsToWatch": 3, "infoField": "@info)" + id +
                 R"(", "Btn": "@btn)" + id + R"(", "UnlockItems": ["0Hats )" + std::to_string(n + 1) + R"("]},)";
    }
    packs.pop_back();
    std::string objects;
    for (int n = 0; n < 3; ++n) {
        const std::string id = std::to_string(n);
        // These objects follow the "Packs" object in the list, so each starts with a comma. The
        // button gets three children so that the test can tell which one disappears on unlocking.
        objects += R"(,{"id": "info)" + id + R"(", "name": "Info)" + id + R"(", "components": [{"type": "Text"}]},
            {"id": "btn)" + id + R"(", "name": "Btn)" + id + R"(", "components": [{"type": "Button"}], "children": [
                {"name": "Label)" + id + R"("}, {"name": "Icon)" + id + R"("}, {"name": "AdBadge)" + id + R"("}]})";
    }
    return R"({"objects": [{"name": "Packs", "components": [{"type": "collectionsController", "Collection": [)" + packs + "]}]}" +
           objects + "]}";
}

}  // namespace

TEST_F(CustomTest, TheApplierShowsTheOwnedChoiceOrFallsBackToCharacterZero) {
    struct Case {
        const char* label;
        int active;
        bool owned;
        int total;       // stored "TotalCategories"
        int hat;         // stored hat of the chosen character
        int shownDog;
        bool handedOver;
        const char* hatShown;
    };
    // Dog 2 with stored hat 2 shows "Dog2Hat2" if owned; if not, dog 0 appears with its own hat 0
    // and nothing is handed over. A stored count of 40 must not read past the four categories, and
    // hat 77 of 4 falls back to hat 0. With a count of 0 no look was saved, so the hats are not
    // checked.
    const Case cases[] = {
        {"owned choice", 2, true, 4, 2, 2, true, "Dog2Hat2"},
        {"not owned", 2, false, 4, 2, 0, false, "Dog0Hat0"},
        {"never visited", 1, true, 0, 2, 1, true, nullptr},
        {"more categories than it has", 1, true, 40, 3, 1, true, "Dog1Hat3"},
        {"item out of range", 1, true, 4, 77, 1, true, "Dog1Hat0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fresh();
        FakeQuest quest;
        pw::Settings::setInt("ActivePlayer", c.active);
        if (c.owned) pw::Settings::setInt("IsCharacterPurchased" + std::to_string(c.active), 1);
        pw::Settings::setInt("TotalCategories", c.total);
        pw::Settings::setInt("ItemId" + std::to_string(c.active) + " 0", c.hat);
        // No case chooses dog 0, so this does not overwrite the line above. It gives the fallback
        // dog a hat of its own, different from the chosen dog's hat 2.
        pw::Settings::setInt("ItemId0 0", 0);
        load(applierScene());
        for (int d = 0; d < 3; ++d) EXPECT_EQ(shown("Dog" + std::to_string(d)), d == c.shownDog) << d;
        EXPECT_EQ(quest.player, c.handedOver ? find("Dog" + std::to_string(c.shownDog)) : nullptr);
        if (c.hatShown) {
            for (int i = 0; i < 4; ++i) {
                const std::string hat = "Dog" + std::to_string(c.shownDog) + "Hat" + std::to_string(i);
                EXPECT_EQ(shown(hat), hat == c.hatShown) << hat;
            }
        }
    }
}

TEST_F(CustomTest, TheQuestPlaysTheDogThatWearsTheLook) {
    // A world's dog: one play object with the character status, wearing the builds as children.
    const std::string scene = R"({"objects": [
        {"name": "Applier", "components": [{"type": "Customizationapplyer", "Character": [)" +
                              custom_test::dogEntry(0, true, 0) + "," + custom_test::dogEntry(1, true, 500) + R"(]}]},
        {"name": "PlayDog", "components": [{"type": "StatusC"}], "children": [
            {"name": "Looks", "children": [)" + custom_test::dogModel(0) + "," + custom_test::dogModel(1) + R"(]}]},
        {"id": "hatsbtn", "name": "HatsButton"}, {"id": "glassesbtn", "name": "GlassesButton"},
        {"id": "skinbtn", "name": "SkinButton"}, {"id": "petsbtn", "name": "PetsButton"},
        {"id": "colours", "name": "ColourButtons", "active": false}]})";
    // Declared before load(), as the hand-over happens while the scene comes up.
    FakeQuest quest;
    pw::Settings::setInt("ActivePlayer", 1);
    pw::Settings::setInt("IsCharacterPurchased1", 1);
    pw::Settings::setInt("TotalCategories", 4);
    pw::Settings::setInt("ItemId1 0", 2);
    load(scene);
    // The quest gets the object that carries StatusC and not the build "Dog1" nested below it,
    // while the look is still applied to the build.
    EXPECT_EQ(quest.player, find("PlayDog"));
    EXPECT_TRUE(shown("PlayDog"));
    EXPECT_TRUE(shown("Dog1"));
    // Both builds hang under the same play object, so the one not chosen has to be hidden for the
    // two not to overlap.
    EXPECT_FALSE(shown("Dog0"));
    EXPECT_TRUE(shown("Dog1Hat2"));
}

TEST_F(CustomTest, PacksCountVideosAndUnlockTheirItems) {
    load(packScene());
    auto* packs = find("Packs")->get<collectionsController>();
    ASSERT_NE(packs, nullptr);
    EXPECT_EQ(text("Info0"), "0 / 3");
    // `ad` picks the pack that the next reward counts for, and each rewardAfterAdd() adds one
    // watched video to it.
    packs->ad = 0;
    packs->rewardAfterAdd();
    EXPECT_EQ(text("Info0"), "1 / 3");
    packs->rewardAfterAdd();
    EXPECT_EQ(text("Info0"), "2 / 3");
    packs->rewardAfterAdd();
    EXPECT_EQ(text("Info0"), "Unlocked");
    EXPECT_EQ(key("PackUnlocked0"), 1);
    EXPECT_EQ(key("0Hats 1"), 1);
    EXPECT_FALSE(pw::widget::clickable(pw::Ref<pw::SceneObject>(find("Btn0"))));
    // Unlocking hides the ad badge and leaves the icon, so the children are not simply switched
    // off together.
    EXPECT_FALSE(shown("AdBadge0"));
    EXPECT_TRUE(shown("Icon0"));
    EXPECT_EQ(text("Info1"), "0 / 3");
    // Index 9 lies outside the three packs, so the reward must change nothing.
    packs->ad = 9;  // no such pack
    packs->rewardAfterAdd();
    packs->ad = 2;  // the last pack unlocks every pack
    // Three videos fill pack 2, the last one. Pack 1 has had none of its own and must still read
    // "Unlocked" afterwards, with its hat owned.
    for (int i = 0; i < 3; ++i) packs->rewardAfterAdd();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(text("Info" + std::to_string(n)), "Unlocked") << n;
        EXPECT_EQ(key("0Hats " + std::to_string(n + 1)), 1) << n;
    }
    EXPECT_EQ(key("Pack1", 0), 0);
}

TEST_F(CustomTest, ARandomSkinWithOneSkinIsAlwaysThatSkin) {
    // With a single skin in the list there is one possible pick, so the outcome can be tested
    // without fixing the random seed.
    load(R"({"objects": [{"id": "body", "name": "Body", "components": [{"type": "MeshRenderer"},
        {"type": "RandomSkinChanger", "BodyRenderer": ["@body:MeshRenderer"], "Skins": ["custom_coat"]}]}]})");
    auto* r = find("Body")->get<pw::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // Has to stop the test, as the next line reads the first material.
    ASSERT_FALSE(r->materials.empty());
    EXPECT_EQ(r->materials[0].name(), "custom_coat");
}
