// Screen layout and drawing order, scroll views, the immediate-mode GUI's draw list, and the
// camera's projections, all headless at the reference resolution or a set screen size.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

using namespace pw;

namespace {

UiRect* rectOn(SceneObject* o, Vec2 aMin, Vec2 aMax, Vec2 pos, Vec2 size, Vec2 pivot = Vec2(0.5f)) {
    auto* r = o->add<UiRect>();
    r->anchorMin = aMin;
    r->anchorMax = aMax;
    r->position = pos;
    r->size = size;
    r->pivot = pivot;
    return r;
}

void expectRect(const Rect& r, float x, float y, float w, float h, const char* what) {
    EXPECT_NEAR(r.x, x, 1e-3) << what;
    EXPECT_NEAR(r.y, y, 1e-3) << what;
    EXPECT_NEAR(r.width, w, 1e-3) << what;
    EXPECT_NEAR(r.height, h, 1e-3) << what;
}

TEST(UiLayout, AnchorsPivotAndCanvasScaleGiveTheScreenRectangle) {
    Engine e;
    SceneObject* canvas = createObject("Canvas");
    canvas->add<Canvas>();
    SceneObject* bar = createObject("Bar", canvas);  // a strip along the top, 100 high, 20 in from the sides
    rectOn(bar, Vec2(0, 1), Vec2(1, 1), Vec2(0, 0), Vec2(-40, 100), Vec2(0.5f, 1));
    SceneObject* icon = createObject("Icon", bar);  // 50 x 50 at the bar's left end, 10 in
    rectOn(icon, Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(10, 0), Vec2(50, 50), Vec2(0, 0.5f));
    SceneObject* fill = createObject("Fill", bar);  // fills the bar
    rectOn(fill, Vec2(0), Vec2(1), Vec2(0), Vec2(0));

    expectRect(bar->get<UiRect>()->rect(), 20, 980, 1880, 100, "bar");
    expectRect(icon->get<UiRect>()->rect(), 30, 1005, 50, 50, "icon");
    expectRect(fill->get<UiRect>()->rect(), 20, 980, 1880, 100, "fill");
    expectRect(icon->get<UiRect>()->screenRect(), 30, 1005, 50, 50, "icon on a 1920x1080 screen");

    // A 1280 x 720 window: the same layout, two thirds the size.
    Screen::setSize(1280, 720);
    EXPECT_NEAR(canvas->get<Canvas>()->scaleFactor(), 2.0f / 3, 1e-6);
    expectRect(icon->get<UiRect>()->screenRect(), 20, 670, 100.0f / 3, 100.0f / 3, "icon on 1280x720");
    // A screen twice as wide: halfway between following the width (2) and the height (1).
    Screen::setSize(3840, 1080);
    EXPECT_NEAR(canvas->get<Canvas>()->scaleFactor(), std::sqrt(2.0f), 1e-5);
    canvas->get<Canvas>()->matchWidthOrHeight = 1;
    EXPECT_NEAR(canvas->get<Canvas>()->scaleFactor(), 1.0f, 1e-6);
    EXPECT_NEAR(bar->get<UiRect>()->screenRect().width, 3800, 1e-3);
}

TEST(UiLayout, HitTestFindsTheTopmostShownCatcher) {
    Engine e;
    SceneObject* low = createObject("Low");
    low->add<Canvas>();
    SceneObject* high = createObject("High");
    high->add<Canvas>()->sortOrder = 5;
    SceneObject* a = createObject("A", low);
    rectOn(a, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(400, 400));
    a->add<Image>();
    SceneObject* b = createObject("B", low);  // a later sibling: drawn above A
    rectOn(b, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(200, 200));
    b->add<Image>();
    SceneObject* top = createObject("Top", high);  // a canvas with a higher order, created first
    rectOn(top, Vec2(0.5f), Vec2(0.5f), Vec2(300, 0), Vec2(200, 200));
    top->add<Panel>();
    // Created after the high canvas but in the low one: still below it.
    SceneObject* c = createObject("C", low);
    rectOn(c, Vec2(0.5f), Vec2(0.5f), Vec2(300, 0), Vec2(200, 200));
    c->add<Image>();

    Vec2 mid(960, 540);
    EXPECT_EQ(Ui::raycast(mid), b);
    EXPECT_EQ(Ui::raycast(mid + Vec2(150, 0)), a);
    EXPECT_EQ(Ui::raycast(mid + Vec2(300, 0)), top);
    EXPECT_EQ(Ui::raycast(Vec2(5, 5)), nullptr);
    b->get<Image>()->raycastTarget = false;  // a picture that lets presses through
    EXPECT_EQ(Ui::raycast(mid), a);
    top->setActive(false);
    EXPECT_EQ(Ui::raycast(mid + Vec2(300, 0)), c);
    auto order = Ui::service().screenObjects();
    ASSERT_EQ(order.size(), 3u);  // A, B, C; Top is hidden; canvases without a UiRect are roots only
    EXPECT_EQ(order.front(), a);
    EXPECT_EQ(order.back(), c);
}

TEST(UiLayout, ScrollViewShowsTheNormalisedPositionAndScrollsByDrag) {
    Engine e;
    SceneObject* canvas = createObject("Canvas");
    canvas->add<Canvas>();
    SceneObject* view = createObject("Grid", canvas);
    rectOn(view, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(1000, 400));
    view->add<Image>();
    SceneObject* content = createObject("Content", view);
    rectOn(content, Vec2(0, 1), Vec2(0, 1), Vec2(0), Vec2(3000, 400), Vec2(0, 1));
    auto* sv = view->add<ScrollView>();
    sv->content = Ref<SceneObject>(content);
    sv->vertical = false;
    e.frame(1.0f / 60);
    Rect v = view->get<UiRect>()->rect();
    EXPECT_NEAR(content->get<UiRect>()->rect().x, v.x, 1e-3);  // 0: the left end shows
    // Four unlocked levels of twenty: 3 / 20.
    sv->setHorizontalNormalizedPosition(3.0f / 20);
    EXPECT_NEAR(sv->horizontalNormalizedPosition, 0.15f, 1e-6);
    EXPECT_NEAR(content->get<UiRect>()->rect().x, v.x - 2000 * 0.15f, 1e-2);
    sv->setHorizontalNormalizedPosition(1.7f);
    EXPECT_EQ(sv->horizontalNormalizedPosition, 1.0f);
    EXPECT_NEAR(content->get<UiRect>()->rect().xMax(), v.xMax(), 1e-2);
    // A finger dragged 500 px to the right over the view shows the part 500 units further left.
    InputService& in = Input::service();
    in.touchDown(1, Vec2(960, 540));
    e.frame(1.0f / 60);
    in.touchMove(1, Vec2(1460, 540));
    e.frame(1.0f / 60);
    in.touchUp(1);
    e.frame(1.0f / 60);
    EXPECT_NEAR(sv->horizontalNormalizedPosition, 0.75f, 1e-4);
}

struct Hud : Component {
    bool clicked = false;
    void onGui() override {
        Gui::texture(Rect(20, 20, 310, 115), "hud_frame");
        GuiStyle style;
        style.fontSize = 20;
        Gui::label(Rect(24, 86, 50, 50), "7", style);
        clicked = Gui::button(Rect(0, 0, 100, 50), "Menu");
    }
};
PW_COMPONENT(Hud)

TEST(ImmediateGui, CommandsAreRecordedPerFrameAndButtonsSeeClicks) {
    Engine e;
    auto* hud = createObject("Hud")->add<Hud>();
    e.frame(1.0f / 60);
    auto list = Gui::drawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, GuiCommand::Kind::Texture);
    EXPECT_EQ(list[0].texture, "hud_frame");
    EXPECT_EQ(list[0].rect, Rect(20, 20, 310, 115));
    EXPECT_EQ(list[1].text, "7");
    EXPECT_EQ(list[1].style.fontSize, 20);
    e.frame(1.0f / 60);
    EXPECT_EQ(Gui::drawList().size(), 3u);  // the list starts afresh every frame
    // A tap near the top-left corner of the screen (bottom-left origin: y near the height).
    Input::service().touchAt(Vec2(50, 1080 - 25));
    e.frame(1.0f / 60);
    EXPECT_FALSE(hud->clicked);  // down
    e.frame(1.0f / 60);
    EXPECT_TRUE(hud->clicked);   // released inside
    e.frame(1.0f / 60);
    EXPECT_FALSE(hud->clicked);
}

TEST(CameraMaths, WorldToScreenAndBackAgree) {
    Engine e;
    SceneObject* o = createObject("Cam");
    o->setTag("MainCamera");
    auto* cam = o->add<Camera>();
    o->transform().setPosition(Vec3(0, 2, -10));
    EXPECT_EQ(Camera::main(), cam);
    EXPECT_NEAR(cam->effectiveAspect(), 16.0f / 9, 1e-6);

    Vec3 ahead = cam->worldToScreenPoint(Vec3(0, 2, 0));
    EXPECT_NEAR(ahead.x, 960, 1e-3);
    EXPECT_NEAR(ahead.y, 540, 1e-3);
    EXPECT_NEAR(ahead.z, 10, 1e-4);
    // Right and up in the world are right and up on the screen.
    Vec3 rightUp = cam->worldToScreenPoint(Vec3(1, 3, 0));
    EXPECT_GT(rightUp.x, 960);
    EXPECT_GT(rightUp.y, 540);
    // At 60 degrees vertical field, the top edge at depth 10 is 10 * tan(30 deg) above the centre.
    Vec3 top = cam->worldToScreenPoint(Vec3(0, 2 + 10 * std::tan(glm::radians(30.0f)), 0));
    EXPECT_NEAR(top.y, 1080, 1e-2);

    Ray centre = cam->screenPointToRay(Vec2(960, 540));
    EXPECT_NEAR(centre.direction.z, 1, 1e-5);
    Vec2 points[] = {{0, 0}, {1920, 1080}, {300, 800}, {1500, 100}};
    for (Vec2 p : points) {
        Vec3 w = cam->screenToWorldPoint(Vec3(p, 7));
        Vec3 back = cam->worldToScreenPoint(w);
        EXPECT_NEAR(back.x, p.x, 1e-2);
        EXPECT_NEAR(back.y, p.y, 1e-2);
        EXPECT_NEAR(back.z, 7, 1e-3);
        Ray r = cam->screenPointToRay(p);
        Vec3 onRay = r.origin + r.direction * (glm::length(w - r.origin));
        EXPECT_NEAR(glm::length(onRay - w), 0, 1e-3);
    }
    // A turned camera: yaw 90 looks along +X.
    o->transform().setEulerAngles(Vec3(0, 90, 0));
    Ray turned = cam->screenPointToRay(Vec2(960, 540));
    EXPECT_NEAR(turned.direction.x, 1, 1e-5);
    // The window's shape sets the aspect.
    Screen::setSize(1000, 1000);
    EXPECT_NEAR(cam->effectiveAspect(), 1.0f, 1e-6);
    // Only a camera on an object tagged MainCamera is the main one.
    o->setTag("Untagged");
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
