/*
 * Checks how a care item is picked up, dragged, given and sent home. Touches go in through the
 * input service at screen points worked out from world positions, and frames then move the item;
 * where only a reaction matters, the item's handlers are called directly. A spy usually takes the
 * controller's place and records the reports, while one test uses the real controller to follow a
 * bone from press to feeding. The scene must be loaded before the spy is made, since the
 * controller in use is one shared pointer.
 */
#include "care/drag_drop_script.h"

#include <gtest/gtest.h>

#include <vector>

#include "care_fixture.h"
#include "game/stored_keys.h"
#include "platform/input/collider_2d.h"

using care_test::CareTest;

namespace {

// Stands in for the care controller and notes what the items tell it.
struct ControllerSpy : CareController {
    // Registering here takes over from the KidCareSystem that load() put in place, so the items
    // report to the spy until it goes out of scope.
    ControllerSpy() { setCurrent(this); }
    ~ControllerSpy() { clearCurrent(this); }
    // Only notes the kind and never hides the item, so a test can go on using it after a contact.
    void PerformAction(Item_Type t, DragDropScript*) override { given.push_back(t); }
    void CheckWhatIsPickedOrDropped(Item_Type t, bool dropped) override { picks.push_back({t, dropped}); }
    std::vector<Item_Type> given;
    // The flag is false for a pick-up and true for a drop.
    std::vector<std::pair<Item_Type, bool>> picks;
};

}  // namespace

TEST_F(CareTest, ContactsGiveItemsByKindAndZoneTag) {
    ASSERT_NE(load(), nullptr);
    struct Case {
        const char* itemName;
        const char* zone;
        bool given;
    };
    // Bone and cake go to the mouth, toy and wash to the body. Milk is given at neither place, and
    // Hand0 has no tag, so even a bone does nothing there.
    const Case cases[] = {
        {"BoneItem", "Mouth", true},  {"CakeItem", "Mouth", true},  {"MilkItem", "Mouth", false},
        {"WashItem", "Mouth", false}, {"ToyItem", "Mouth", false},  {"ToyItem", "Body", true},
        {"WashItem", "Body", true},   {"BoneItem", "Body", false},  {"CakeItem", "Body", false},
        {"BoneItem", "Hand0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.itemName) + " on " + c.zone);
        // A new spy for each case, so its list starts empty and the size shows this contact alone.
        ControllerSpy spy;
        pw::SceneObject* zone = find(c.zone);
        pw::Collider2D* col = zone->get<pw::Collider2D>();
        // Hand0 has no collider in the scene and needs one to be passed as a contact.
        if (!col) col = zone->add<pw::Collider2D>();
        item(c.itemName)->onTriggerEnter2D(*col);
        EXPECT_EQ(spy.given.size(), c.given ? 1u : 0u);
    }
}

TEST_F(CareTest, ADraggedItemFollowsTheFingerAndGlidesBackToItsPlace) {
    ASSERT_NE(load(), nullptr);
    ControllerSpy spy;
    auto& input = pw::Input::service();
    DragDropScript* bone = item("BoneItem");
    auto* sprite = bone->get<pw::SpriteRenderer>();
    EXPECT_EQ(bone->OwnLayerOrder, 1);
    EXPECT_EQ(bone->InitialPos, pw::Vec3(-4, -3, 0));
    // The camera stands at z = -10 and the item at z = 0, hence 10.
    EXPECT_FLOAT_EQ(bone->MousePositionOffsetZ, 10.0f);

    input.touchDown(7, screenOf({-4, -3, 0}));
    frames(1);
    ASSERT_EQ(spy.picks.size(), 1u);
    EXPECT_EQ(spy.picks[0], std::make_pair(Item_Type::Bones, false));
    // Raised by one from its own order of 1 while it is held.
    EXPECT_EQ(sprite->sortingOrder, 2);

    // Each frame closes 80 % of the gap to the finger, at depth -2.
    input.touchMove(7, screenOf({-2, -1, 0}));
    frames(1);
    pw::Vec3 p = bone->transform().localPosition();
    // The gap is 2 on each axis, so the first frame brings the bone from (-4, -3) to (-2.4, -1.4).
    EXPECT_NEAR(p.x, -4 + 2 * 0.8f, 1e-3f);
    EXPECT_NEAR(p.y, -3 + 2 * 0.8f, 1e-3f);
    EXPECT_FLOAT_EQ(p.z, -2.0f);
    frames(1);
    p = bone->transform().localPosition();
    // Of the 0.4 still missing a fifth remains, which is 0.08: x is now -2.08.
    EXPECT_NEAR(p.x, -2 - 2 * 0.2f * 0.2f, 1e-3f);

    input.touchUp(7);
    frames(2);
    ASSERT_EQ(spy.picks.size(), 2u);
    EXPECT_EQ(spy.picks[1], std::make_pair(Item_Type::Bones, true));
    EXPECT_EQ(sprite->sortingOrder, 2);  // still on its way
    seconds(2.0f);
    // The glide ends near the place rather than exactly on it, so a distance is compared. The old
    // order returns only once it has arrived.
    EXPECT_LT(glm::distance(bone->transform().localPosition(), bone->InitialPos), 0.01f);
    EXPECT_EQ(sprite->sortingOrder, 1);
}

TEST_F(CareTest, DraggingTheBoneOntoTheMouthFeedsTheKid) {
    // Without a stored bone the drop would be refused.
    keys::Bone.set(1);
    KidCareSystem* kc = load();
    ASSERT_NE(kc, nullptr);
    auto& input = pw::Input::service();
    input.touchDown(3, screenOf({-4, -3, 0}));
    frames(1);
    EXPECT_TRUE(shown("FoodDropEffect"));
    // Several frames are needed because the bone only closes part of the gap in each: from 5 units
    // away it is 1 away after the first frame, then 0.2, until it touches the mouth.
    for (int i = 0; i < 5; ++i) {
        input.touchMove(3, screenOf({0, 0, 0}));
        frames(1);
    }
    EXPECT_TRUE(kc->inAction);
    EXPECT_TRUE(animBool("Eat"));
    EXPECT_FALSE(shown("BoneItem"));
    input.touchUp(3);
    // The bone is used up after 1 s, but the item comes back only 3 s after the drop.
    seconds(3.1f);
    EXPECT_TRUE(shown("BoneItem"));
    EXPECT_EQ(kc->BonesCount, 0);
    EXPECT_EQ(find("BoneItem")->transform().localPosition(), pw::Vec3(-4, -3, 0));
    EXPECT_EQ(find("BoneItem")->get<pw::SpriteRenderer>()->sortingOrder, 1);
}

TEST_F(CareTest, ANonDraggableItemOnlyReportsItsPress) {
    ASSERT_NE(load(), nullptr);
    ControllerSpy spy;
    auto& input = pw::Input::service();
    DragDropScript* milk = item("MilkItem");
    auto* sprite = milk->get<pw::SpriteRenderer>();
    input.touchDown(1, screenOf({4, -3, 0}));
    frames(1);
    EXPECT_EQ(sprite->sortingOrder, 2);
    input.touchMove(1, screenOf({0, 0, 0}));
    frames(3);
    EXPECT_EQ(milk->transform().localPosition(), pw::Vec3(4, -3, 0));
    input.touchUp(1);
    frames(2);
    EXPECT_EQ(sprite->sortingOrder, 1);
    // The release adds no second report, unlike that of a draggable item.
    ASSERT_EQ(spy.picks.size(), 1u);
    EXPECT_FALSE(spy.picks[0].second);
}

TEST_F(CareTest, AnItemReleasedAtItsPlaceOnlyGetsItsOrderBack) {
    ASSERT_NE(load(), nullptr);
    ControllerSpy spy;
    DragDropScript* toy = item("ToyItem");
    // An offset of 0.005 still counts as being at its place. The order returns in the release
    // itself, with no frame run, and the item is not snapped to the exact spot.
    toy->transform().setLocalPosition(toy->InitialPos + pw::Vec3(0.005f, 0, 0));
    toy->onPointerDown({});
    toy->onPointerUp({});
    EXPECT_EQ(toy->get<pw::SpriteRenderer>()->sortingOrder, 1);
    EXPECT_EQ(toy->transform().localPosition(), toy->InitialPos + pw::Vec3(0.005f, 0, 0));
}

TEST_F(CareTest, WithoutAControllerOrACameraItemsDoNothing) {
    // No controller: presses and contacts are skipped.
    pw::Loader loader;
    auto staged = loader.stageScene(pw::Json::parse(R"({"objects": [
        {"name": "Lone", "components": [{"type": "DragDropScript", "item": "Bones"}]},
        {"name": "Zone", "tag": "ForFood", "components": [{"type": "Collider2D", "isTrigger": true}]}]})"), "lone item");
    ASSERT_TRUE(staged);
    e->activateLoaded(loader.commit(*staged, e->sceneId()));
    frames(1);
    DragDropScript* lone = item("Lone");
    ASSERT_NE(lone, nullptr);
    EXPECT_NE(lone->get<pw::Collider2D>(), nullptr);  // given a box to be pressed and touch by
    lone->onPointerDown({});
    // The tag fits a bone, so the missing controller is the only reason nothing is given.
    lone->onTriggerEnter2D(*find("Zone")->get<pw::Collider2D>());
    pw::PointerEvent ev;
    ev.position = {100, 100};
    lone->onPointerDrag(ev);  // no main camera: it stays
    EXPECT_EQ(lone->transform().localPosition(), pw::Vec3(0));
}
