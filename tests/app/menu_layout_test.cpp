// The main menu's screens as the screenshot check sees them, at every interface scale and on
// the window sizes players use: the hub, its dialogs and every page of the shop show each text
// inside its panel and each panel on the screen; the hub's buttons and its coin count lie apart,
// none covering another. The scene is the game's own, from content/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/render/layout_check.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

using namespace pw;

namespace {

struct Step {
    const char* screen;                 // what the player sees after it
    std::vector<const char*> presses;   // buttons pressed on the way, by object path
};

// From the hub, one screen after another; each step starts where the last one left off.
const Step kSteps[] = {
    {"the hub", {}},
    {"the choice of game", {"MenuUI/InAppPnl/PlayBtn"}},
    {"the video offer", {"MenuUI/ChooseGamePnl/BackBtn", "MenuUI/InAppPnl/CoinsBtn"}},
    {"the exit dialog", {"MenuUI/WatchVideoPnl/NoBtn", "MenuUI/InAppPnl/ExitBtn"}},
    {"the shop", {"MenuUI/ExitPnl/NoBtn", "MenuUI/InAppPnl/ShopBtn"}},
    {"the shop's packs", {"Shop/ShopUI/CharacterPanel/PacksBtn"}},
    {"the shop's customization", {"Shop/ShopUI/PacksPanel/CloseBtn", "Shop/ShopUI/CharacterPanel/CustomizeBtn"}},
    {"the shop's glasses", {"Shop/ShopUI/CustomizePanel/Glasses"}},
    {"the shop's cart", {"Shop/ShopUI/CustomizePanel/Grid/1", "Shop/ShopUI/CustomizePanel/CartBtn"}},
    {"the shop's purchase", {"Shop/ShopUI/CartPanel/BuyWithCoinsBtn"}},
};

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "  " + l + "\n";
    return s;
}

bool overlap(const Rect& a, const Rect& b) {
    constexpr float kSlack = 0.5f;
    return a.x < b.xMax() - kSlack && b.x < a.xMax() - kSlack && a.y < b.yMax() - kSlack && b.y < a.yMax() - kSlack;
}

class MenuLayout : public ::testing::TestWithParam<float> {};

TEST_P(MenuLayout, EveryScreenFitsAndTheHubsButtonsLieApart) {
    const float scale = GetParam();
    Engine e;
    const char* dir = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(dir) << "PAWPRINT_CONTENT is not set";
    e.setContentDir(dir);
    log::setQuiet(true);
    Settings::setInt("Lang", 1);
    Settings::setInt("Tutorial", 1);
    ASSERT_TRUE(e.loadSceneNow("MainMenu"));
    for (int i = 0; i < 2; ++i) e.frame(1.0f / 60);
    Ui::service().setUiScale(scale);
    const Vec2 keepSize = Ui::service().screenSize();
    const Vec2 screens[] = {Vec2(1280, 720), Vec2(1024, 576), Vec2(1920, 1080)};

    // The hub, as it opens and with a look for sale (its price and Buy shown): no button or text
    // of its own covers another (a button half under another one, a count behind a button).
    SceneObject* hub = e.find("MenuUI/InAppPnl");
    ASSERT_TRUE(hub);
    for (const char* state : {"as it opens", "with a look for sale"}) {
        if (state[0] == 'w') {
            ASSERT_TRUE(Ui::press(e.find("MenuUI/InAppPnl/NextBtn")));
            for (int i = 0; i < 40; ++i) e.frame(1.0f / 60);  // the turntable turns to the next look
            ASSERT_TRUE(e.find("MenuUI/InAppPnl/BuyBtn")) << "no Buy for the second look";
        }
        for (Vec2 screen : screens) {
            Screen::setSize(int(screen.x), int(screen.y));
            e.frame(1.0f / 60);
            std::vector<SceneObject*> parts;
            for (std::size_t i = 0; i < hub->transform().childCount(); ++i) {
                SceneObject* o = &hub->transform().child(i)->object();
                const Text* t = o->get<Text>();
                if (o->activeInHierarchy() && (o->get<Button>() || (t && !t->text.empty()))) parts.push_back(o);
            }
            EXPECT_GE(parts.size(), 12u);
            for (std::size_t a = 0; a < parts.size(); ++a)
                for (std::size_t b = a + 1; b < parts.size(); ++b)
                    EXPECT_FALSE(overlap(parts[a]->get<UiRect>()->screenRect(), parts[b]->get<UiRect>()->screenRect()))
                        << parts[a]->name() << " and " << parts[b]->name() << " cover each other " << state << " at scale "
                        << scale << ", " << int(screen.x) << " wide";
        }
    }
    ASSERT_TRUE(Ui::press(e.find("MenuUI/InAppPnl/PreviousBtn")));
    for (int i = 0; i < 40; ++i) e.frame(1.0f / 60);

    for (const Step& step : kSteps) {
        for (const char* path : step.presses) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(Ui::press(e.find(path))) << "cannot press " << path << " on the way to " << step.screen;
            e.frame(1.0f / 60);
        }
        for (Vec2 screen : screens) {
            Screen::setSize(int(screen.x), int(screen.y));
            e.frame(1.0f / 60);
            const std::string where = std::string(step.screen) + " at scale " + std::to_string(scale) + ", " +
                                      std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
            const gl::LayoutReport r = gl::checkTextLayout(e, screen);
            EXPECT_GT(r.texts, 0) << where;
            EXPECT_TRUE(r.problems.empty()) << where << ":\n" << joined(r.problems);
        }
    }

    Screen::setSize(int(keepSize.x), int(keepSize.y));
    Ui::service().setUiScale(1.0f);
}

INSTANTIATE_TEST_SUITE_P(UiScales, MenuLayout, ::testing::Values(0.75f, 1.0f, 2.0f), [](const auto& info) {
    return info.param == 0.75f ? std::string("Scale075") : info.param == 1.0f ? std::string("Scale100") : std::string("Scale200");
});

}  // namespace
