// The UI as painted: filled bars and rings cut where their fill amount says, greyed buttons,
// clipped scroll views. Dear ImGui builds its draw lists on the CPU, so no window is needed.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/render/ui_drawer.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/ui/image.h"
#include "platform/ui/ui.h"

using namespace pw;

namespace {

// The bounding box of the vertices of one draw list with a given colour.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    int count = 0;
};
Box boxOf(const ImDrawList* dl, ImU32 colour) {
    Box b;
    for (const ImDrawVert& v : dl->VtxBuffer)
        if (v.col == colour) {
            b.x0 = std::min(b.x0, v.pos.x), b.y0 = std::min(b.y0, v.pos.y);
            b.x1 = std::max(b.x1, v.pos.x), b.y1 = std::max(b.y1, v.pos.y);
            ++b.count;
        }
    return b;
}

struct UiPaint : ::testing::Test {
    Engine e;
    gl::TextureCache textures;  // untextured UI needs no GL
    ImGuiContext* ctx = nullptr;
    void SetUp() override {
        ctx = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1920, 1080);
        io.DeltaTime = 1.0f / 60;
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        Screen::setSize(1920, 1080);
    }
    void TearDown() override { ImGui::DestroyContext(ctx); }
    void stage(const char* json) {
        Loader loader;
        auto staged = loader.stageScene(Json::parse(json), "ui.json");
        ASSERT_TRUE(staged) << loader.errorTexts().front();
        auto objs = loader.commit(*staged, e.sceneId());
        e.activateLoaded(objs);
        e.frame(1.0f / 60);
    }
    const ImDrawList* paint() {
        ImGui::NewFrame();
        gl::UiDrawer drawer(textures, gl::UiFonts{});
        drawer.draw(e, ImGui::GetBackgroundDrawList(), Vec2(1920, 1080));
        ImGui::Render();
        return ImGui::GetBackgroundDrawList();
    }
};

TEST_F(UiPaint, FilledBarsAreCutAtTheirFillAmount) {
    // Red fills from the left, green from the right, blue from the bottom; each rect 400 x 40
    // at the bottom-left corner (y up in the layout, y down on screen).
    stage(R"({"objects": [
        {"name": "Bars", "components": [{"type": "Canvas"}], "children": [
            {"name": "L", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [100, 100], "size": [400, 40]},
                {"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.25, "color": [1, 0, 0, 1]}]},
            {"name": "R", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [100, 200], "size": [400, 40]},
                {"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillOrigin": 1, "fillAmount": 0.5, "color": [0, 1, 0, 1]}]},
            {"name": "V", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [600, 100], "size": [40, 400]},
                {"type": "Image", "imageType": "Filled", "fillMethod": "Vertical", "fillAmount": 0.75, "color": [0, 0, 1, 1]}]},
            {"name": "Simple", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [700, 100], "size": [50, 50]},
                {"type": "Image", "fillAmount": 0.1, "color": [1, 1, 0, 1]}]}
        ]}]})");
    const ImDrawList* dl = paint();
    Box red = boxOf(dl, IM_COL32(255, 0, 0, 255));
    EXPECT_FLOAT_EQ(red.x0, 100);
    EXPECT_FLOAT_EQ(red.x1, 200);
    EXPECT_FLOAT_EQ(red.y0, 1080 - 140);
    Box green = boxOf(dl, IM_COL32(0, 255, 0, 255));
    EXPECT_FLOAT_EQ(green.x0, 300);
    EXPECT_FLOAT_EQ(green.x1, 500);
    Box blue = boxOf(dl, IM_COL32(0, 0, 255, 255));
    EXPECT_FLOAT_EQ(blue.y1, 1080 - 100);  // grows up from the bottom edge
    EXPECT_FLOAT_EQ(blue.y0, 1080 - 400);
    Box yellow = boxOf(dl, IM_COL32(255, 255, 0, 255));  // not a filled image: drawn whole
    EXPECT_FLOAT_EQ(yellow.x1 - yellow.x0, 50);
}

TEST_F(UiPaint, ButtonsThatTakeNoPressesAreGreyedAndScrollViewsClip) {
    stage(R"({"objects": [
        {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
            {"name": "On", "components": [{"type": "UiRect", "position": [-200, 0], "size": [100, 100]},
                {"type": "Image", "color": [1, 1, 1, 1]}, {"type": "Button"}]},
            {"name": "Off", "components": [{"type": "UiRect", "position": [200, 0], "size": [100, 100]},
                {"type": "Image", "color": [1, 1, 1, 1]}, {"type": "Button", "interactable": false}]},
            {"name": "View", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [0, 0], "size": [300, 100]},
                {"type": "ScrollView", "content": "@rows"}], "children": [
                {"id": "rows", "name": "Rows", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "size": [300, 400]},
                    {"type": "Panel", "color": [0, 1, 1, 1]}]}]}
        ]}]})");
    const ImDrawList* dl = paint();
    EXPECT_EQ(boxOf(dl, IM_COL32(255, 255, 255, 255)).count, 4);  // only the clickable one is white
    Box grey = boxOf(dl, IM_COL32(140, 140, 140, 191));
    EXPECT_EQ(grey.count, 4);
    EXPECT_FLOAT_EQ(grey.x0, 960 + 200 - 50);
    // The list is taller than its view: its draw command is clipped to the view's rectangle.
    bool clipped = false;
    for (const ImDrawCmd& c : dl->CmdBuffer)
        clipped |= c.ClipRect.x == 0 && c.ClipRect.y == 1080 - 100 && c.ClipRect.z == 300 && c.ClipRect.w == 1080;
    EXPECT_TRUE(clipped);
}

TEST(RadialFill, TheFanCoversTheFilledShareOfTheRectangle) {
    // A 100 x 100 square at the origin; the centre of Radial360 is its middle.
    const Rect r(0, 0, 100, 100);
    std::vector<Vec2> fan;
    auto bounds = [&] {
        Box b;
        for (std::size_t i = 1; i < fan.size(); ++i)
            b.x0 = std::min(b.x0, fan[i].x), b.y0 = std::min(b.y0, fan[i].y), b.x1 = std::max(b.x1, fan[i].x),
            b.y1 = std::max(b.y1, fan[i].y);
        return b;
    };
    // A quarter from the top, clockwise: the top-right quarter (y up).
    gl::radialFillFan(r, int(FillMethod::Radial360), 2, true, 0.25f, fan);
    ASSERT_GT(fan.size(), 3u);
    EXPECT_EQ(fan[0], Vec2(50, 50));
    Box q = bounds();
    EXPECT_NEAR(q.x0, 50, 1e-3f);
    EXPECT_NEAR(q.x1, 100, 1e-3f);
    EXPECT_NEAR(q.y0, 50, 1e-3f);
    EXPECT_NEAR(q.y1, 100, 1e-3f);
    // Counter-clockwise from the top: the top-left quarter.
    gl::radialFillFan(r, int(FillMethod::Radial360), 2, false, 0.25f, fan);
    q = bounds();
    EXPECT_NEAR(q.x0, 0, 1e-3f);
    EXPECT_NEAR(q.x1, 50, 1e-3f);
    // Full and empty.
    gl::radialFillFan(r, int(FillMethod::Radial360), 0, true, 1.0f, fan);
    q = bounds();
    EXPECT_NEAR(q.x0, 0, 1e-3f);
    EXPECT_NEAR(q.y1, 100, 1e-3f);
    gl::radialFillFan(r, int(FillMethod::Radial360), 0, true, 0.0f, fan);
    EXPECT_TRUE(fan.empty());
    // Radial90 from the bottom-left corner, full: the whole square.
    gl::radialFillFan(r, int(FillMethod::Radial90), 0, true, 1.0f, fan);
    EXPECT_EQ(fan[0], Vec2(0, 0));
    q = bounds();
    EXPECT_NEAR(q.x1, 100, 1e-3f);
    EXPECT_NEAR(q.y1, 100, 1e-3f);
    // Radial180 from the bottom edge, half: one side of the upper half.
    gl::radialFillFan(r, int(FillMethod::Radial180), 0, true, 0.5f, fan);
    EXPECT_EQ(fan[0], Vec2(50, 0));
    q = bounds();
    EXPECT_NEAR(q.x1 - q.x0, 50, 1e-3f);
}

}  // namespace

TEST_F(UiPaint, SpritesStandWhereTheCameraShowsThemInTheirOrderUnderTheScreen) {
    // An orthographic camera 10 units back showing 10 units of height: 108 pixels a unit.
    stage(R"({"objects": [
        {"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5}]},
        {"name": "Top", "position": [1, 0, 0], "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1], "size": [2, 1], "sortingOrder": 2}]},
        {"name": "Under", "position": [0, 0, 0], "components": [{"type": "SpriteRenderer", "color": [0, 1, 0, 1], "sortingOrder": 0}]},
        {"name": "Hidden", "active": false, "components": [{"type": "SpriteRenderer", "color": [0, 0, 1, 1]}]},
        {"name": "Behind", "position": [0, 0, -20], "components": [{"type": "SpriteRenderer", "color": [1, 1, 0, 1]}]},
        {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
            {"name": "Panel", "components": [{"type": "UiRect", "size": [10, 10]}, {"type": "Image", "color": [1, 1, 1, 1]}]}]}]})");
    const ImDrawList* dl = paint();
    Box red = boxOf(dl, IM_COL32(255, 0, 0, 255));
    EXPECT_NEAR(red.x0, 960, 0.5f);
    EXPECT_NEAR(red.x1, 960 + 216, 0.5f);
    EXPECT_NEAR(red.y0, 540 - 54, 0.5f);
    EXPECT_NEAR(red.y1, 540 + 54, 0.5f);
    EXPECT_EQ(boxOf(dl, IM_COL32(0, 0, 255, 255)).count, 0);
    EXPECT_EQ(boxOf(dl, IM_COL32(255, 255, 0, 255)).count, 0);  // behind the camera
    // Draw order: the lower sorting order first, the screen objects last.
    auto firstVertex = [&](ImU32 colour) {
        for (int i = 0; i < dl->VtxBuffer.Size; ++i)
            if (dl->VtxBuffer[i].col == colour) return i;
        return -1;
    };
    const int green = firstVertex(IM_COL32(0, 255, 0, 255)), redAt = firstVertex(IM_COL32(255, 0, 0, 255));
    const int white = firstVertex(IM_COL32(255, 255, 255, 255));
    ASSERT_GE(green, 0);
    EXPECT_LT(green, redAt);
    EXPECT_LT(redAt, white);
}
