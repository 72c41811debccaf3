// The worlds' HUD at every interface scale: with the widest values it shows (a high level, long
// bar values, a large purse), every text fits its own rectangle and lies inside the HUD panel it
// belongs to, and that panel inside the screen; the minimap shows its icons. The scenes are the game's own, from content/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/panel.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "player/character_motor_c.h"
#include "player/health_bar_canvas_c.h"
#include "player/player_status.h"
#include "player/status_c.h"
#include "quest/game_menu.h"
#include "quest/quest_manager.h"

namespace {

// The HUD panel a text belongs to: its nearest ancestor with a backdrop (a button, a bar, a
// box), else its ancestor right under the HUD's canvas; null when the text is not on the HUD.
pw::SceneObject* panelOf(pw::SceneObject* o, const pw::SceneObject* hud) {
    pw::SceneObject* drawn = nullptr;
    for (pw::SceneObject* p = o->parent(); p; p = p->parent()) {
        if (p == hud) return drawn ? drawn : o;
        if (!drawn && p->get<pw::Image>()) drawn = p;
        if (p->parent() == hud && !drawn) drawn = p;
    }
    return nullptr;
}

// The contrast ratio of two colours (1 to 21) by their relative luminance; a word on a button
// reads from about 3.
float contrast(const pw::Color& a, const pw::Color& b) {
    auto lum = [](const pw::Color& c) {
        auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    const float x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05f) / (std::min(x, y) + 0.05f);
}

class HudLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(HudLayout, TextsStayInsideTheirPanelsAtEveryScale) {
    pw::Engine e;
    const char* dir = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(dir) << "PAWPRINT_CONTENT is not set";
    e.setContentDir(dir);
    pw::log::setQuiet(true);
    std::vector<std::string> errors;
    ASSERT_TRUE(e.loadSceneNow(GetParam(), &errors)) << (errors.empty() ? "" : errors.front());
    e.frame(1.0f / 60);
    ASSERT_TRUE(QuestManager::ins);
    // Past the greeting (the village's first launch has one) and the briefing, into play.
    QuestManager::ins->SkipCutScene();
    e.frame(1.0f / 60);
    QuestManager::ins->StartGame();
    // The dog's first frames in play load its stored statistics; the wide values go in after.
    for (int i = 0; i < 3; ++i) e.frame(1.0f / 60);

    pw::SceneObject* dog = nullptr;
    pw::SceneObject* hud = nullptr;
    for (const auto& o : e.objects()) {
        if (o->name() == "Dog" && o->get<CharacterMotorC>()) dog = o.get();
        if (o->name() == "HUD" && o->get<pw::Canvas>()) hud = o.get();
    }
    ASSERT_TRUE(dog && hud);
    StatusC* s = dog->get<StatusC>();
    ASSERT_TRUE(s);
    s->level = 99;
    s->maxHealth = s->health = 9999;
    s->maxMana = 9999;
    s->mana = 9999;
    s->maxExp = s->exp = 99999;
    if (auto* status = dog->get<PlayerStatus>()) {
        status->EatStatus = status->DrinkStatus = 9999;
        status->CurrentEatStatus = status->CurrentDrinkStatus = 9999;
    }
    ASSERT_TRUE(dog->get<HealthBarCanvasC>());
    dog->get<HealthBarCanvasC>()->UpdateExp();
    QuestManager::ins->currentScore = 9999999;
    QuestManager::ins->CheckQuestProgress();

    // The minimap is up and draws icons for the world's markers.
    int icons = 0;
    for (const auto& o : e.objects())
        if (o->name() == "MarkerGroup" && o->activeInHierarchy())
            for (std::size_t i = 0; i < o->transform().childCount(); ++i)
                if (o->transform().child(i)->object().activeSelf()) ++icons;
    EXPECT_GT(icons, 0) << "the minimap shows no icons";

    const pw::Vec2 keepSize = pw::Ui::service().screenSize();
    for (float scale : {0.75f, 1.0f, 2.0f}) {
        for (pw::Vec2 screen : {pw::Vec2(1920, 1080), pw::Vec2(1280, 720)}) {
            pw::Screen::setSize(int(screen.x), int(screen.y));
            pw::Ui::service().setUiScale(scale);
            e.frame(1.0f / 60);
            std::set<std::string> seen;
            for (const auto& o : e.objects()) {
                auto* t = o->get<pw::Text>();
                if (!t || !o->activeInHierarchy() || t->text.empty()) continue;
                pw::SceneObject* panel = panelOf(o.get(), hud);
                if (!panel) continue;  // another canvas
                seen.insert(t->text);
                auto* ui = o->get<pw::UiRect>();
                ASSERT_TRUE(ui && panel->get<pw::UiRect>());
                const pw::Rect box = ui->screenRect();
                const pw::Rect outer = panel->get<pw::UiRect>()->screenRect();
                const pw::Vec2 size = t->estimatedSize() * ui->scaleFactor();
                const std::string what = "\"" + t->text + "\" in " + panel->name() + " at scale " +
                                         std::to_string(scale) + ", " + std::to_string(int(screen.x)) + " wide";
                EXPECT_LE(size.x, box.width + 0.5f) << what << " is wider than its box";
                EXPECT_LE(size.y, box.height + 0.5f) << what << " is taller than its box";
                EXPECT_TRUE(box.x >= outer.x - 0.5f && box.xMax() <= outer.xMax() + 0.5f && box.y >= outer.y - 0.5f &&
                            box.yMax() <= outer.yMax() + 0.5f)
                    << what << " leaves its panel";
                EXPECT_TRUE(outer.x >= -0.5f && outer.y >= -0.5f && outer.xMax() <= screen.x + 0.5f &&
                            outer.yMax() <= screen.y + 0.5f)
                    << panel->name() << " leaves the screen at scale " << scale;
                // A word on a plain backdrop (a button, a bar) stands out from it: no white on white.
                if (const auto* back = panel->get<pw::Image>(); back && back->sprite.empty() && back->enabled()) {
                    EXPECT_GE(contrast(t->color, back->color), 3.0f) << what << " hardly shows on its backdrop";
                }
            }
            // The HUD names what it shows, the action buttons what they do.
            for (const char* label : {"Lv 99", "9999999 coins", "Pause", "Health", "9999/9999", "Stamina", "Experience",
                                      "99999/99999", "Hunger", "Thirst", "Fire", "Energy", "Howl", "Strike"})
                EXPECT_TRUE(seen.count(label)) << "no \"" << label << "\" on the HUD at scale " << scale;
        }
    }
    pw::Screen::setSize(int(keepSize.x), int(keepSize.y));
    pw::Ui::service().setUiScale(1.0f);
}

INSTANTIATE_TEST_SUITE_P(Worlds, HudLayout, ::testing::Values("GamePlay", "CityMode"));

// The HUD's pause button pauses the quest, which shows the scene's own pause panel (its buttons
// unlabelled, kept for scripts), and the pause menu opens over it: nothing of that panel shows
// through the menu, at any interface scale, while its buttons still resume and leave.
class PauseUnderMenu : public ::testing::TestWithParam<const char*> {};

TEST_P(PauseUnderMenu, TheScenePausePanelIsHiddenByTheMenu) {
    pw::Engine e;
    const char* dir = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(dir) << "PAWPRINT_CONTENT is not set";
    e.setContentDir(dir);
    pw::log::setQuiet(true);
    std::vector<std::string> errors;
    ASSERT_TRUE(e.loadSceneNow(GetParam(), &errors)) << (errors.empty() ? "" : errors.front());
    e.frame(1.0f / 60);
    ASSERT_TRUE(QuestManager::ins);
    QuestManager::ins->SkipCutScene();
    e.frame(1.0f / 60);
    QuestManager::ins->StartGame();
    e.frame(1.0f / 60);
    ASSERT_TRUE(pw::Ui::press(e.find("HUD/PauseBtn")));
    e.frame(1.0f / 60);
    ASSERT_TRUE(GameMenu::ins);
    ASSERT_EQ(GameMenu::ins->screen(), GameMenu::Screen::Pause);
    pw::SceneObject* scenePanel = e.find("HUD/PausePanel");
    ASSERT_TRUE(scenePanel && scenePanel->activeInHierarchy());
    pw::SceneObject* menuPanel = GameMenu::ins->panel();
    ASSERT_TRUE(menuPanel && menuPanel->activeInHierarchy());
    ASSERT_TRUE(menuPanel->get<pw::Panel>());
    EXPECT_EQ(menuPanel->get<pw::Panel>()->color.a, 1.0f) << "the menu's panel lets what lies under it show";

    const pw::Vec2 keepSize = pw::Ui::service().screenSize();
    for (float scale : {0.75f, 1.0f, 2.0f}) {
        for (pw::Vec2 screen : {pw::Vec2(1920, 1080), pw::Vec2(1280, 720)}) {
            pw::Screen::setSize(int(screen.x), int(screen.y));
            pw::Ui::service().setUiScale(scale);
            e.frame(1.0f / 60);
            const pw::Rect menu = menuPanel->get<pw::UiRect>()->screenRect();
            int drawn = 0;
            for (const auto& o : e.objects()) {
                if (!o->activeInHierarchy() || !o->transform().isChildOf(scenePanel->transform())) continue;
                if (!o->get<pw::Image>() && !o->get<pw::Text>()) continue;
                ++drawn;
                const pw::Rect r = o->get<pw::UiRect>()->screenRect();
                EXPECT_TRUE(r.x >= menu.x - 0.5f && r.xMax() <= menu.xMax() + 0.5f && r.y >= menu.y - 0.5f &&
                            r.yMax() <= menu.yMax() + 0.5f)
                    << o->name() << " of the scene's pause panel shows beside the menu at scale " << scale << ", "
                    << int(screen.x) << " wide";
            }
            EXPECT_GE(drawn, 3) << "the panel, its title and its buttons";
        }
    }
    pw::Screen::setSize(int(keepSize.x), int(keepSize.y));
    pw::Ui::service().setUiScale(1.0f);

    // Still the scripts' way out of the pause: its resume button closes the menu too.
    ASSERT_TRUE(pw::Ui::press(e.find("HUD/PausePanel/ResumeBtn")));
    e.frame(1.0f / 60);
    EXPECT_FALSE(QuestManager::ins->paused());
    EXPECT_EQ(GameMenu::ins->screen(), GameMenu::Screen::None);
}

INSTANTIATE_TEST_SUITE_P(Worlds, PauseUnderMenu, ::testing::Values("GamePlay", "CityMode"));

}  // namespace
