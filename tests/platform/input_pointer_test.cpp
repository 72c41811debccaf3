// Pointer events on world objects with 2D colliders, and 2D trigger contacts: a care item is
// pressed, dragged onto a drop zone (the trigger reports once), and released.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/collider_2d.h"
#include "platform/input/input.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/panel.h"
#include "platform/ui/ui_rect.h"

using namespace pw;

namespace {

// Feeds touches to the input service, steps the engine frame by frame, and compares the callbacks
// that a world item logged. The logging component also moves its object under the finger, so a
// drag changes the collider's position and leads on to the trigger contact. The fixture keeps
// camera, item and zone at fixed places, which the distances in the tests rely on. Collider
// overlap geometry is checked on its own, without running frames, and a last test presses an
// object with a 3D collider.
struct DragItem : Component {
    std::vector<std::string> events;
    std::vector<std::string> touched;
    void onPointerDown(const PointerEvent& e) override { events.push_back("down"); }
    void onPointerDrag(const PointerEvent& e) override {
        events.push_back("drag");
        // Follow the finger at the item's depth, as the care screen's items do.
        Camera* cam = Camera::main();
        // The camera stands at z = -10, so a depth of 10 gives points on the z = 0 plane, where
        // the item and the zone lie.
        Vec3 p = cam->screenToWorldPoint(Vec3(e.position, 10));
        transform().setPosition(Vec3(p.x, p.y, 0));
    }
    void onPointerUp(const PointerEvent& e) override { events.push_back("up"); }
    void onTriggerEnter2D(Collider2D& other) override { touched.push_back(other.object().tag()); }
};
PW_COMPONENT(DragItem)

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* cam = createObject("Camera");
        // DragItem and screenOf() use Camera::main() without a null check, so the scene needs its
        // camera before either runs.
        cam->setTag("MainCamera");
        cam->add<Camera>();
        cam->transform().setPosition(Vec3(0, 0, -10));
        item = createObject("Bone");
        item->add<Collider2D>()->size = Vec2(1, 1);
        drag = item->add<DragItem>();
        zone = createObject("Bowl");
        zone->setTag("ForFood");
        // The circle's left edge is at x = 2.4 and the item's right edge at 0.5, so nothing
        // touches at the start.
        auto* zc = zone->add<Collider2D>();
        zc->shape = Shape2D::Circle;
        zc->radius = 0.6f;
        zc->isTrigger = true;
        zone->transform().setPosition(Vec3(3, 0, 0));
        frame();
    }
    void frame() { e.frame(1.0f / 60); }
    Vec2 screenOf(SceneObject* o) { return Vec2(Camera::main()->worldToScreenPoint(o->transform().position())); }
    // createObject() takes no engine argument, so this member must be alive before SetUp builds
    // the scene.
    Engine e;
    SceneObject* item = nullptr;
    SceneObject* zone = nullptr;
    DragItem* drag = nullptr;
};

TEST_F(PointerTest, PressDragAndReleaseReachTheItemAndTheDropZoneReportsOnce) {
    InputService& in = Input::service();
    Vec2 start = screenOf(item), target = screenOf(zone);
    in.touchDown(5, start);
    frame();
    ASSERT_EQ(drag->events, (std::vector<std::string>{"down"}));
    // Halfway puts the item at x = 1.5, with its right edge at 2.0, still short of the zone's 2.4.
    in.touchMove(5, (start + target) * 0.5f);
    frame();
    in.touchMove(5, target);
    frame();
    frame();  // held still: drag comes every frame
    EXPECT_NEAR(item->transform().position().x, 3.0f, 1e-3);
    EXPECT_EQ(drag->touched, (std::vector<std::string>{"ForFood"}));  // once, though it stays inside
    in.touchUp(5);
    frame();
    // Two drags come from the moves and the third from the frame held still; the press and release
    // frames add no drag of their own.
    EXPECT_EQ(drag->events, (std::vector<std::string>{"down", "drag", "drag", "drag", "up"}));
    // Leaving and coming back counts as a new contact (contacts are checked every fixed step,
    // 0.02 s, so each position is held for two frames).
    item->transform().setPosition(Vec3(0, 0, 0));
    frame();
    frame();
    item->transform().setPosition(Vec3(3, 0.2f, 0));
    frame();
    frame();
    EXPECT_EQ(drag->touched.size(), 2u);
}

TEST_F(PointerTest, PressesMissingTheColliderOrCaughtByTheScreenDoNotReachIt) {
    InputService& in = Input::service();
    // touchAt() is a whole tap, down in one frame and up in the next, so two frames must pass
    // before the log is judged.
    in.touchAt(screenOf(item) + Vec2(300, 300));
    frame();
    frame();
    EXPECT_TRUE(drag->events.empty());
    // A panel over the whole screen catches the press first.
    SceneObject* canvas = createObject("Canvas");
    canvas->add<Canvas>();
    SceneObject* cover = createObject("Cover", canvas);
    auto* r = cover->add<UiRect>();
    r->anchorMin = Vec2(0);
    r->anchorMax = Vec2(1);
    r->size = Vec2(0);
    cover->add<Panel>();
    in.touchAt(screenOf(item));
    frame();
    frame();
    EXPECT_TRUE(drag->events.empty());
    // Repeating the same tap without the cover shows that the cover was what stopped it.
    cover->setActive(false);
    in.touchAt(screenOf(item));
    frame();
    frame();
    EXPECT_EQ(drag->events, (std::vector<std::string>{"down", "up"}));
}

TEST(Collider2DShapes, OverlapsOfBoxesAndCircles) {
    Engine e;
    auto make = [](Shape2D s, Vec3 pos, Vec2 size, float radius, Vec3 scale = Vec3(1)) {
        SceneObject* o = createObject("C");
        o->transform().setPosition(pos);
        o->transform().setLocalScale(scale);
        auto* c = o->add<Collider2D>();
        c->shape = s;
        c->size = size;
        c->radius = radius;
        return c;
    };
    // This box spans x from -1 to 1 and y from -0.5 to 0.5; each case below is measured against
    // those edges.
    auto* box = make(Shape2D::Box, Vec3(0), Vec2(2, 1), 0);
    struct Case {
        Collider2D* other;
        bool overlaps;
    };
    // The fourth circle's centre is about 0.57 from the corner (1, 0.5), beyond its radius of 0.5,
    // though the bounding boxes overlap. The last box starts at 3 - 2 = 1, exactly on the edge, so
    // touching counts as overlapping.
    const Case cases[] = {
        {make(Shape2D::Box, Vec3(1.9f, 0, 0), Vec2(2, 1), 0), true},
        {make(Shape2D::Box, Vec3(2.1f, 0, 0), Vec2(2, 1), 0), false},
        {make(Shape2D::Circle, Vec3(1.4f, 0, 0), Vec2(1), 0.5f), true},
        {make(Shape2D::Circle, Vec3(1.4f, 0.9f, 0), Vec2(1), 0.5f), false},  // the corner is further
        {make(Shape2D::Circle, Vec3(0, 1.5f, 0), Vec2(1), 0.5f, Vec3(3)), true},  // scaled radius 1.5
        {make(Shape2D::Box, Vec3(3, 0, 0), Vec2(1, 1), 0, Vec3(4, 1, 1)), true},  // scaled to 4 wide
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(box->overlaps(*cases[i].other), cases[i].overlaps) << "case " << i;
    EXPECT_TRUE(box->overlapPoint(Vec2(0.99f, 0.49f)));
    EXPECT_FALSE(box->overlapPoint(Vec2(1.01f, 0)));
}

}  // namespace

#include "platform/physics/box_collider.h"

namespace {

TEST_F(PointerTest, APressOnA3DColliderReachesItsObjectWhenNothingNearerIsHit) {
    SceneObject* crate = createObject("Crate");
    crate->transform().setPosition(Vec3(-3, 0, 5));
    crate->add<BoxCollider>();
    auto* pressed = crate->add<DragItem>();
    frame();
    Input::service().touchAt(Vec2(Camera::main()->worldToScreenPoint(Vec3(-3, 0, 5))));
    frame();
    frame();
    EXPECT_EQ(pressed->events, (std::vector<std::string>{"down", "up"}));
    // The 2D item stays out of it, since the press was aimed at the crate's own screen point.
    EXPECT_TRUE(drag->events.empty());
}

}  // namespace
