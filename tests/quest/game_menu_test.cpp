// The pause menu and the settings screen: opened by Escape, Start and focus loss but never over
// the end panels, driven by keyboard or controller alone, remapping with refusals shown, and laid
// out so that no text leaves its panel at any interface scale.
#include <gtest/gtest.h>

#include "game/preferences.h"
#include "platform/input/input.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "quest/game_menu.h"
#include "quest_fixture.h"

using namespace quest_test;
using pw::Key;
using pw::PadButton;

namespace {

class GameMenuTest : public QuestTest {
protected:
    GameMenu* loadWithMenu() {
        SceneSetup s;
        s.quests = "[" + quest("Fight", 2) + "]";
        s.objectsExtra = R"(, {"name": "GameMenu", "components": [{"type": "GameMenu"}]})";
        q = load(s);
        return GameMenu::ins;
    }
    pw::InputService& in() { return pw::Input::service(); }
    void tap(Key k) {
        in().setKey(k, true);
        frames(1);
        in().setKey(k, false);
        frames(1);
    }
    void pad(PadButton b) {
        in().setPadButton(b, true);
        frames(1);
        in().setPadButton(b, false);
        frames(1);
    }
    // Moves the focus down to the row whose text starts with `label` (by Down presses).
    bool focusRow(GameMenu& m, std::string_view label, bool usePad = false) {
        for (int i = 0; i < 40; ++i) {
            const auto rows = m.rowTexts();
            if (m.focus() < int(rows.size()) && rows[std::size_t(m.focus())].starts_with(label)) return true;
            usePad ? pad(PadButton::DpadDown) : tap(Key::DownArrow);
        }
        return false;
    }
    QuestManager* q = nullptr;
};

TEST_F(GameMenuTest, KeyboardAloneLowersTheMusicThroughPauseAndSettings) {
    GameMenu* m = loadWithMenu();
    ASSERT_TRUE(m && q);
    tap(Key::Escape);
    ASSERT_EQ(m->screen(), GameMenu::Screen::Pause);
    EXPECT_TRUE(q->paused());
    EXPECT_EQ(pw::Time::timeScale(), 0.0f);

    ASSERT_TRUE(focusRow(*m, "Settings"));
    tap(Key::Return);
    ASSERT_EQ(m->screen(), GameMenu::Screen::Settings);
    ASSERT_TRUE(focusRow(*m, "Music volume"));
    tap(Key::LeftArrow);
    tap(Key::LeftArrow);
    EXPECT_FLOAT_EQ(prefs::get(prefs::MusicVolume), 0.6f);
    EXPECT_FLOAT_EQ(pw::Settings::getFloat("audio.music"), 0.6f);
    EXPECT_EQ(m->rowTexts()[std::size_t(m->focus())], "Music volume: 60 %");

    tap(Key::Escape);
    EXPECT_EQ(m->screen(), GameMenu::Screen::Pause);
    tap(Key::Escape);
    EXPECT_EQ(m->screen(), GameMenu::Screen::None);
    EXPECT_FALSE(q->paused());
    EXPECT_EQ(pw::Time::timeScale(), 1.0f);
}

TEST_F(GameMenuTest, ControllerAloneDoesTheSame) {
    GameMenu* m = loadWithMenu();
    ASSERT_TRUE(m);
    pad(PadButton::Start);
    ASSERT_EQ(m->screen(), GameMenu::Screen::Pause);
    ASSERT_TRUE(focusRow(*m, "Settings", true));
    pad(PadButton::South);
    ASSERT_EQ(m->screen(), GameMenu::Screen::Settings);
    ASSERT_TRUE(focusRow(*m, "Music volume", true));
    pad(PadButton::DpadLeft);
    EXPECT_FLOAT_EQ(prefs::get(prefs::MusicVolume), 0.7f);
    pad(PadButton::East);
    EXPECT_EQ(m->screen(), GameMenu::Screen::Pause);
    pad(PadButton::Start);
    EXPECT_EQ(m->screen(), GameMenu::Screen::None);
    EXPECT_EQ(pw::Time::timeScale(), 1.0f);
}

TEST_F(GameMenuTest, FocusLossPausesButNeverOverTheEndPanels) {
    GameMenu* m = loadWithMenu();
    ASSERT_TRUE(m && q);
    e.setPaused(true);
    frames(1);
    EXPECT_EQ(m->screen(), GameMenu::Screen::Pause);
    e.setPaused(false);
    frames(1);
    EXPECT_EQ(m->screen(), GameMenu::Screen::Pause);  // stays until the player resumes
    tap(Key::Escape);
    ASSERT_EQ(m->screen(), GameMenu::Screen::None);

    q->SuccessPanel->setActive(true);
    tap(Key::Escape);
    EXPECT_EQ(m->screen(), GameMenu::Screen::None);
    e.setPaused(true);
    frames(1);
    EXPECT_EQ(m->screen(), GameMenu::Screen::None);
}

TEST_F(GameMenuTest, RemapInTheMenuAndRefusalShown) {
    GameMenu* m = loadWithMenu();
    ASSERT_TRUE(m);
    m->Pause();
    m->OpenSettings();
    // To the Controls page: the section row is first.
    for (int i = 0; i < 4; ++i) tap(Key::RightArrow);
    ASSERT_TRUE(focusRow(*m, "Jump"));
    tap(Key::Return);
    tap(Key::J);
    EXPECT_EQ(in().action("Jump")->keys[0], Key::J);
    EXPECT_EQ(pw::Settings::getString("controls.bindings"), "Jump=J,None,None/South");

    ASSERT_TRUE(focusRow(*m, "Snake: slide left"));
    tap(Key::Delete);
    EXPECT_NE(m->message().find("needs at least one key or button"), std::string::npos) << m->message();
    EXPECT_EQ(in().action("StrifeL")->keys[0], Key::Q);
}

// Every text of every screen, at every interface scale, lies inside its own rectangle and the
// menu's panel, and the panel inside the screen.
TEST_F(GameMenuTest, NoTextLeavesItsPanelAtAnyScale) {
    GameMenu* m = loadWithMenu();
    ASSERT_TRUE(m);
    for (float scale : {0.75f, 1.0f, 2.0f}) {
        for (pw::Vec2 screen : {pw::Vec2(1920, 1080), pw::Vec2(1280, 720)}) {
            pw::Screen::setSize(int(screen.x), int(screen.y));
            prefs::set(prefs::UiScale, scale);
            m->Pause();
            m->OpenSettings();
            for (int page = 0; page < 5; ++page) {
                // Down through every row, so the scrolled rows are laid out too.
                for (std::size_t r = 0; r < m->rowTexts().size(); ++r) {
                    const pw::Rect panel = m->panel()->get<pw::UiRect>()->screenRect();
                    EXPECT_TRUE(panel.x >= 0 && panel.y >= 0 && panel.xMax() <= screen.x && panel.yMax() <= screen.y)
                        << "panel leaves the screen at scale " << scale;
                    for (const auto& o : e.objects()) {
                        auto* t = o->get<pw::Text>();
                        if (!t || !o->activeInHierarchy() || t->text.empty()) continue;
                        if (!o->transform().isChildOf(m->panel()->transform())) continue;
                        auto* ui = o->get<pw::UiRect>();
                        const pw::Rect box = ui->screenRect();
                        const pw::Vec2 size = t->estimatedSize() * ui->scaleFactor();
                        EXPECT_LE(size.x, box.width + 0.5f) << "\"" << t->text << "\" at scale " << scale;
                        EXPECT_LE(size.y, box.height + 0.5f) << "\"" << t->text << "\" at scale " << scale;
                        EXPECT_TRUE(box.x >= panel.x - 0.5f && box.xMax() <= panel.xMax() + 0.5f &&
                                    box.y >= panel.y - 0.5f && box.yMax() <= panel.yMax() + 0.5f)
                            << "\"" << t->text << "\" leaves the panel at scale " << scale;
                    }
                    tap(Key::DownArrow);
                }
                while (m->focus() != 0) tap(Key::DownArrow);
                tap(Key::RightArrow);
            }
            m->Resume();
        }
    }
}

}  // namespace

namespace {

// In the main menu the settings open from its button; the Escape that closes them does not also
// open the menu's exit dialog, and the menu's own Escape still does.
TEST(GameMenuMainMenu, EscapeClosesTheSettingsBeforeTheExitDialog) {
    pw::Engine e;
    e.setContentDir(PAWPRINT_SOURCE_DIR "/content");
    pw::Settings::setInt("Lang", 1);
    ASSERT_TRUE(e.loadSceneNow("MainMenu"));
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
    };
    auto tap = [&](Key k) {
        pw::Input::service().setKey(k, true);
        frames(1);
        pw::Input::service().setKey(k, false);
        frames(1);
    };
    frames(2);
    ASSERT_TRUE(GameMenu::ins);
    ASSERT_TRUE(pw::Ui::press(e.find("MenuUI/InAppPnl/SettingsBtn")));
    frames(1);
    EXPECT_EQ(GameMenu::ins->screen(), GameMenu::Screen::Settings);
    tap(Key::Escape);
    EXPECT_EQ(GameMenu::ins->screen(), GameMenu::Screen::None);
    frames(2);
    auto exitShown = [&] {
        for (const auto& o : e.objects())
            if (o->name() == "ExitPnl") return o->activeInHierarchy();
        return false;
    };
    EXPECT_FALSE(exitShown());
    // Escape in the menu itself: no pause there, the exit dialog as before.
    tap(Key::Escape);
    EXPECT_EQ(GameMenu::ins->screen(), GameMenu::Screen::None);
    EXPECT_TRUE(exitShown());
}

}  // namespace
