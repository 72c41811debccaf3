// The layout check that comes with every screenshot: a text too long for its box (after the
// drawer's word wrap), a text box outside its panel and a panel off the screen are each
// reported; texts a scroll view clips away and texts that fit are not.
#include <gtest/gtest.h>

#include "app/render/layout_check.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/ui/ui.h"

using namespace pw;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(LayoutCheck, ReportsEachTextThatCrossesItsPanelAndNoOther) {
    Engine e;
    Screen::setSize(1920, 1080);
    Loader loader;
    // Font size 20: 12 canvas units a character, 24 a line (the estimate the layouts use).
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"name": "UI", "components": [{"type": "Canvas"}], "children": [
          {"name": "Box", "components": [{"type": "UiRect", "size": [400, 200]}, {"type": "Image"}], "children": [
            {"name": "Fits", "components": [{"type": "UiRect", "size": [120, 30]}, {"type": "Text", "text": "Ten chars!", "fontSize": 20}]},
            {"name": "Wraps", "components": [{"type": "UiRect", "position": [0, 60], "size": [120, 50]},
                                             {"type": "Text", "text": "two lines of it", "fontSize": 20}]},
            {"name": "TooTall", "components": [{"type": "UiRect", "position": [0, -60], "size": [120, 30]},
                                               {"type": "Text", "text": "two lines of it", "fontSize": 20}]},
            {"name": "LongWord", "components": [{"type": "UiRect", "position": [100, 0], "size": [100, 30]},
                                                {"type": "Text", "text": "Unbreakable", "fontSize": 20}]},
            {"name": "Outside", "components": [{"type": "UiRect", "position": [300, 0], "size": [120, 30]},
                                               {"type": "Text", "text": "Out", "fontSize": 20}]}]},
          {"name": "OffScreen", "components": [{"type": "UiRect", "position": [900, 0], "size": [300, 100]}, {"type": "Image"}],
           "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [200, 30]}, {"type": "Text", "text": "Edge", "fontSize": 20}]}]},
          {"name": "List", "components": [{"type": "UiRect", "position": [0, -400], "size": [400, 100]}, {"type": "ScrollView"}],
           "children": [{"name": "Row", "components": [{"type": "UiRect", "position": [0, 300], "size": [400, 60]}, {"type": "Image"}],
             "children": [{"name": "Hidden", "components": [{"type": "UiRect", "size": [10, 10]},
                                                            {"type": "Text", "text": "scrolled away", "fontSize": 20}]}]}]}]}]})"),
        "layout.json");
    ASSERT_TRUE(staged) << loader.errorTexts().front();
    e.activateLoaded(loader.commit(*staged, e.sceneId()));
    e.frame(1.0f / 60);

    const gl::LayoutReport r = gl::checkTextLayout(e, Vec2(1920, 1080));
    EXPECT_EQ(r.texts, 6);  // all but the one scrolled away
    const std::string all = joined(r.problems);
    ASSERT_EQ(r.problems.size(), 4u) << all;
    EXPECT_NE(all.find("\"two lines of it\" in Box takes 2 lines of 24, its box is 30 high"), std::string::npos) << all;
    EXPECT_NE(all.find("\"Unbreakable\" in Box has a word wider than its box"), std::string::npos) << all;
    EXPECT_NE(all.find("\"Out\" in Box leaves its panel"), std::string::npos) << all;
    EXPECT_NE(all.find("\"Edge\" in OffScreen: the panel leaves the screen"), std::string::npos) << all;

    // At half the screen the canvas scales everything alike: the same findings.
    Screen::setSize(960, 540);
    e.frame(1.0f / 60);
    EXPECT_EQ(gl::checkTextLayout(e, Vec2(960, 540)).problems.size(), 4u) << joined(gl::checkTextLayout(e, Vec2(960, 540)).problems);
}

}  // namespace
