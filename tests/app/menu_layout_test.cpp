// The main menu's screens as the screenshot check sees them, at every interface scale and on
// the window sizes players use: the hub, its dialogs and every page of the shop show each text
// inside its panel and each panel on the screen; the hub's buttons and its coin count lie apart,
// none covering another. The scene is the game's own, from content/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/render/layout_check.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/storage/settings.h"
#include "platform/core/scene_object.h"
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

// The open shop owns the screen for the keyboard and the controller: the hub hides, the focus
// goes to a shop button and only ever moves among shop buttons; Escape or B closes the shop
// (not the game) and the focus comes back to the hub's Shop button.
TEST(MenuFocus, TheOpenShopOwnsTheFocusAndGivesItBackToShopOnClose) {
    Engine e;
    const char* dir = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(dir) << "PAWPRINT_CONTENT is not set";
    e.setContentDir(dir);
    log::setQuiet(true);
    Settings::setInt("Lang", 1);
    Settings::setInt("Tutorial", 1);
    ASSERT_TRUE(e.loadSceneNow("MainMenu"));
    for (int i = 0; i < 2; ++i) e.frame(1.0f / 60);
    InputService& in = Input::service();
    UiService& ui = Ui::service();
    auto tapKey = [&](Key k) {
        in.setKey(k, true);
        e.frame(1.0f / 60);
        in.setKey(k, false);
        e.frame(1.0f / 60);
    };
    auto tapPad = [&](PadButton b) {
        in.setPadButton(b, true);
        e.frame(1.0f / 60);
        in.setPadButton(b, false);
        e.frame(1.0f / 60);
    };
    auto under = [](SceneObject* o, SceneObject* root) {
        for (; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
            if (o == root) return true;
        return false;
    };
    SceneObject* menu = e.find("MenuUI");
    SceneObject* shopBtn = e.find("MenuUI/InAppPnl/ShopBtn");
    ASSERT_TRUE(menu && shopBtn);
    SceneObject* shop = nullptr;  // hidden until opened, so not found by name
    for (SceneObject* o : e.rootObjects())
        if (o->name() == "Shop") shop = o;
    Transform* exit = menu->transform().find("ExitPnl");
    ASSERT_TRUE(shop && exit);
    SceneObject* exitPnl = &exit->object();

    struct Close {
        const char* how;
        std::function<void()> press;
    };
    const Close closes[] = {
        {"Escape", [&] { tapKey(Key::Escape); }},
        {"the controller's B", [&] { tapPad(PadButton::East); }},
        {"Return on the shop's close button", [&] {
             for (int i = 0; i < 40 && ui.focused() != e.find("Shop/ShopUI/CharacterPanel/BackBtn"); ++i) tapKey(Key::Tab);
             tapKey(Key::Return);
         }},
    };
    for (const Close& close : closes) {
        SCOPED_TRACE(close.how);
        // Tab to the hub's Shop button and open the shop with Return.
        for (int i = 0; i < 40 && ui.focused() != shopBtn; ++i) tapKey(Key::Tab);
        ASSERT_EQ(ui.focused(), shopBtn) << "Tab never reaches the Shop button";
        tapKey(Key::Return);
        ASSERT_TRUE(shop->activeInHierarchy());
        EXPECT_FALSE(menu->activeInHierarchy()) << "the hub stays on screen under the shop";
        ASSERT_TRUE(ui.focused());
        EXPECT_TRUE(under(ui.focused(), shop)) << ui.focused()->name() << " has the focus in the open shop";

        // Every way of moving the focus stays in the shop.
        const std::vector<std::function<void()>> moves = {
            [&] { tapKey(Key::Tab); }, [&] { tapKey(Key::DownArrow); }, [&] { tapKey(Key::RightArrow); },
            [&] { tapKey(Key::UpArrow); }, [&] { tapKey(Key::LeftArrow); }, [&] { tapPad(PadButton::DpadDown); },
            [&] { tapPad(PadButton::DpadRight); }};
        for (int round = 0; round < 6; ++round)
            for (const auto& move : moves) {
                move();
                ASSERT_TRUE(ui.focused());
                ASSERT_TRUE(under(ui.focused(), shop)) << "the focus went to " << ui.focused()->name() << " behind the shop";
            }

        close.press();
        e.frame(1.0f / 60);
        EXPECT_FALSE(shop->activeInHierarchy()) << "the shop stays open";
        EXPECT_TRUE(menu->activeInHierarchy());
        EXPECT_FALSE(exitPnl->activeSelf()) << "the exit dialog opened as the shop closed";
        EXPECT_EQ(ui.focused(), shopBtn) << "the focus does not come back to the Shop button";
    }
}

// The level grid at every scale and window size: its texts fit, Home and Reset lie on the screen
// and apart from the strip of levels, and each level button's badges (the current-level marker,
// the stars) lie inside the button, shown or not.
TEST_P(MenuLayout, TheLevelGridFitsAndItsBadgesStayOnTheirButtons) {
    const float scale = GetParam();
    Engine e;
    const char* dir = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(dir) << "PAWPRINT_CONTENT is not set";
    e.setContentDir(dir);
    log::setQuiet(true);
    ASSERT_TRUE(e.loadSceneNow("LevelSelection"));
    for (int i = 0; i < 2; ++i) e.frame(1.0f / 60);
    Ui::service().setUiScale(scale);
    const Vec2 keepSize = Ui::service().screenSize();
    SceneObject* view = e.find("Canvas/LevelView");
    SceneObject* grid = e.find("Canvas/LevelView/Grid");
    ASSERT_TRUE(view && grid && e.find("Canvas/HomeButton") && e.find("Canvas/ResetButton"));
    ASSERT_GE(grid->transform().childCount(), 2u);
    auto inside = [](const Rect& a, const Rect& b) {
        constexpr float kSlack = 0.5f;
        return a.x >= b.x - kSlack && a.y >= b.y - kSlack && a.xMax() <= b.xMax() + kSlack && a.yMax() <= b.yMax() + kSlack;
    };
    for (Vec2 screen : {Vec2(1280, 720), Vec2(1024, 576), Vec2(1920, 1080)}) {
        Screen::setSize(int(screen.x), int(screen.y));
        e.frame(1.0f / 60);
        const std::string where = "at scale " + std::to_string(scale) + ", " + std::to_string(int(screen.x)) + " wide";
        const gl::LayoutReport r = gl::checkTextLayout(e, screen);
        EXPECT_TRUE(r.problems.empty()) << where << ":\n" << joined(r.problems);
        const Rect strip = view->get<UiRect>()->screenRect();
        for (const char* name : {"Canvas/HomeButton", "Canvas/ResetButton", "Canvas/Title"}) {
            const Rect b = e.find(name)->get<UiRect>()->screenRect();
            EXPECT_TRUE(inside(b, Rect(0, 0, screen.x, screen.y))) << name << " leaves the screen " << where;
            EXPECT_FALSE(overlap(b, strip)) << name << " lies over the strip of levels " << where;
        }
        for (std::size_t i = 0; i < grid->transform().childCount(); ++i) {
            SceneObject* button = &grid->transform().child(i)->object();
            const Rect box = button->get<UiRect>()->screenRect();
            EXPECT_TRUE(inside(Rect(box.x, box.y, box.width, box.height), Rect(box.x, strip.y, box.width, strip.height)))
                << "level " << button->name() << " leaves the strip's height " << where;
            for (std::size_t c = 0; c < button->transform().childCount(); ++c) {
                SceneObject* badge = &button->transform().child(c)->object();
                EXPECT_TRUE(inside(badge->get<UiRect>()->screenRect(), box))
                    << badge->name() << " of level " << button->name() << " pokes out of its button " << where;
            }
        }
    }
    Screen::setSize(int(keepSize.x), int(keepSize.y));
    Ui::service().setUiScale(1.0f);
}

INSTANTIATE_TEST_SUITE_P(UiScales, MenuLayout, ::testing::Values(0.75f, 1.0f, 2.0f), [](const auto& info) {
    return info.param == 0.75f ? std::string("Scale075") : info.param == 1.0f ? std::string("Scale100") : std::string("Scale200");
});

}  // namespace
