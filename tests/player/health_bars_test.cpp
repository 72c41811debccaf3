// Health displays and floating text: the player's HUD panel, the creature bar and its random
// level, the last-enemy display, the texture HUD, damage popups, the one-shot experience grant.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/ui/camera.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "player/damage_popup_c.h"
#include "player/gain_exp_c.h"
#include "player/health_bar1.h"
#include "player/health_bar_c.h"
#include "player/health_bar_canvas_c.h"
#include "player/show_enemy_health_c.h"
#include "player/status_c.h"

using namespace pw;

namespace {

// Checks the displays that turn a character's StatusC into bars and text. A test builds characters
// and HUD objects by hand, without a scene file, changes the status values, runs frames and reads
// the result. Some displays are read from the fill and text of their UI components, others from
// computed widths and the GUI draw list that a frame leaves behind. Where a test reads a display
// straight after a call, with no frame between, the call itself must have updated it.
class HealthBarsTest : public ::testing::Test {
protected:
    // A fixed seed makes the random creature levels the same on every run.
    void SetUp() override { Random::seed(5); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    // The character starts at full health, with the given number as both maximum and current
    // value.
    StatusC* character(const std::string& name, const std::string& tag, int health) {
        SceneObject* o = createObject(name);
        o->setTag(tag);
        auto* s = o->add<StatusC>();
        s->maxHealth = health;
        s->health = health;
        return s;
    }
    Ref<SceneObject> image(const std::string& name, float fill = 1) {
        SceneObject* o = createObject(name);
        auto* img = o->add<Image>();
        img->type = ImageType::Filled;
        img->fillAmount = fill;
        return o;
    }
    Ref<SceneObject> label(const std::string& name) {
        SceneObject* o = createObject(name);
        o->add<Text>();
        return o;
    }
    static float fill(const Ref<SceneObject>& o) { return o->get<Image>()->fillAmount; }
    static const std::string& text(const Ref<SceneObject>& o) { return o->get<Text>()->text; }
    // Google Test makes a new fixture for each test, so every test begins with its own engine.
    Engine e;
};

TEST_F(HealthBarsTest, PanelEasesHealthAndFollowsManaAtOnce) {
    StatusC* dog = character("Dog", "Player", 100);
    dog->maxMana = 40;
    dog->mana = 40;
    auto* hud = createObject("Hud")->add<HealthBarCanvasC>();
    hud->player = &dog->object();
    hud->hpBar = image("hp");
    hud->mpBar = image("mp");
    hud->hpText = label("hpText");
    hud->mpText = label("mpText");
    frames(1);
    dog->health = 50;
    dog->mana = 10.75f;
    // The fill moves by 1.0 per second, so a quarter of a second takes it from 1.0 to 0.75 on its
    // way to 50/100. Mana does not ease and is already at 10.75 / 40.
    frames(15);  // 0.25 s: the health bar has come down by 0.25
    EXPECT_NEAR(fill(hud->hpBar), 0.75f, 0.02f);
    EXPECT_FLOAT_EQ(fill(hud->mpBar), 10.75f / 40);
    EXPECT_EQ(text(hud->hpText), "50/100");
    // The panel's text drops the fraction of the mana: 10.75 reads as 10, while the bar above uses
    // the full value.
    EXPECT_EQ(text(hud->mpText), "10/40");
    frames(30);
    EXPECT_FLOAT_EQ(fill(hud->hpBar), 0.5f) << "no overshoot";
    // The ease runs on real time: a paused game still moves the bar.
    Time::setTimeScale(0);
    dog->health = 100;
    // Six frames are 0.1 s of real time: 0.5 + 0.1 = 0.6, although game time stands still.
    frames(6);
    EXPECT_NEAR(fill(hud->hpBar), 0.6f, 0.02f);
    // The scale is set through a static call and not on this fixture's engine, so the test puts it
    // back.
    Time::setTimeScale(1);
}

TEST_F(HealthBarsTest, BarsWithAMaximumOfZeroDrawEmpty) {
    // A maximum of zero or less gives 0 whatever the current value is, which keeps a division by
    // zero out of the fill.
    EXPECT_EQ(HealthBarCanvasC::fraction(5, 0), 0.0f);
    EXPECT_EQ(HealthBarCanvasC::fraction(0, 0), 0.0f);
    EXPECT_EQ(HealthBarCanvasC::fraction(5, -3), 0.0f);
    EXPECT_FLOAT_EQ(HealthBarCanvasC::fraction(1, 4), 0.25f);

    StatusC* dog = character("Dog", "Player", 0);
    dog->maxMana = 0;
    dog->maxExp = 0;
    auto* hud = dog->object().add<HealthBarCanvasC>();
    hud->hpBar = image("hp");
    hud->mpBar = image("mp");
    hud->expBar = image("exp");
    // Two seconds is ample, as the health bar starts full and needs one second to ease down to
    // empty.
    frames(120);
    EXPECT_FLOAT_EQ(fill(hud->hpBar), 0.0f);
    EXPECT_FLOAT_EQ(fill(hud->mpBar), 0.0f);
    hud->UpdateExp();
    EXPECT_FLOAT_EQ(fill(hud->expBar), 0.0f);

    auto* texHud = createObject("TexHud")->add<HealthBarC>();
    texHud->player = &dog->object();
    HealthBarC::Widths w = texHud->barWidths();
    EXPECT_EQ(w.hp, 0);
    EXPECT_EQ(w.mp, 0);
    EXPECT_EQ(w.exp, 0);
}

TEST_F(HealthBarsTest, ExperienceGainUpdatesLevelAndExperienceBar) {
    StatusC* dog = character("Dog", "Player", 100);
    dog->level = 3;
    dog->maxExp = 80;
    auto* hud = createObject("Hud")->add<HealthBarCanvasC>();
    hud->player = &dog->object();
    hud->expBar = image("exp", 0);
    hud->expText = label("expText");
    hud->LevelNo = label("level");
    frames(1);
    // No frame runs after the gain, so the level, bar and text must be updated by the gain itself:
    // 20 / 80 = 0.25.
    dog->gainEXP(20);
    EXPECT_EQ(hud->Level, 3);
    EXPECT_EQ(text(hud->LevelNo), "Lv 3");
    EXPECT_FLOAT_EQ(fill(hud->expBar), 0.25f);
    EXPECT_EQ(text(hud->expText), "20/80");
}

TEST_F(HealthBarsTest, PlayerDeathEmptiesTheHealthBar) {
    StatusC* dog = character("Dog", "Player", 30);
    auto* hud = createObject("Hud")->add<HealthBarCanvasC>();
    hud->player = &dog->object();
    hud->hpBar = image("hp");
    hud->hpText = label("hpText");
    frames(2);
    // The damage is more than the 30 health left. The bar is read with no frame in between, so
    // death empties it at once and skips the usual easing.
    dog->OnDamage(100, 0);
    EXPECT_FLOAT_EQ(fill(hud->hpBar), 0.0f);
    EXPECT_EQ(text(hud->hpText), "");
}

TEST_F(HealthBarsTest, CreatureLevelsAreDrawnBelowMaxLevel) {
    // The maximum itself is not drawn: 5 gives levels 1 to 4. A maximum of 1 leaves no level below
    // it, and the result is still 1.
    for (int maxLevel : {1, 5}) {
        int lo = 1000, hi = -1;
        for (int i = 0; i < 200; ++i) {
            StatusC* wolf = character("Wolf", "Enemy", 50);
            // The bar is a child of the creature and is given no other reference to it.
            SceneObject* barObj = createObject("Bar", &wolf->object());
            auto* bar = barObj->add<HealthBar1>();
            bar->MaxLevel = maxLevel;
            bar->LevelText = label("lvl");
            // The level is drawn and applied to the creature in this frame. Level 3, for example,
            // gives 50 + 10 * 3 = 80 health, filled up, and an attack of 3.
            frames(1);
            lo = std::min(lo, bar->level);
            hi = std::max(hi, bar->level);
            EXPECT_EQ(wolf->level, bar->level);
            EXPECT_EQ(wolf->maxHealth, 50 + 10 * bar->level);
            EXPECT_EQ(wolf->health, wolf->maxHealth);
            EXPECT_EQ(wolf->atk, bar->level);
            EXPECT_EQ(text(bar->LevelText), std::to_string(bar->level));
            destroy(&wolf->object());
            // The label is an object of its own and not a child of the wolf, so destroying the
            // wolf does not remove it.
            destroy(bar->LevelText.get());
        }
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, maxLevel == 1 ? 1 : 4);
    }
}

TEST_F(HealthBarsTest, CreatureBarMovesOnlyBelowFullHealth) {
    StatusC* wolf = character("Wolf", "Enemy", 90);
    auto* bar = createObject("Bar", &wolf->object())->add<HealthBar1>();
    // An odd starting fill, so that any update at full health would show.
    bar->_healthSlider = image("slider", 0.3f);  // as set in the scene
    frames(10);
    EXPECT_FLOAT_EQ(bar->fill(), 0.3f) << "full health: not updated";
    wolf->health = 50;  // of 100 after the level-up
    frames(1);
    // Each update closes 0.02 * 2.5 = 5% of the gap, here 0.3 + 0.2 * 0.05 = 0.31. The bar nears
    // its target ever more slowly, hence the 300 frames below.
    EXPECT_NEAR(bar->fill(), 0.3f + (0.5f - 0.3f) * 0.02f * 2.5f, 1e-4);
    frames(300);
    EXPECT_NEAR(bar->fill(), 0.5f, 1e-3);
    EXPECT_EQ(bar->_currentHealth, 50);
}

TEST_F(HealthBarsTest, LastEnemyDisplaySwitchesAndTimesOut) {
    auto* show = createObject("Dog")->add<ShowEnemyHealthC>();
    StatusC* a = character("WolfA", "Enemy", 100);
    StatusC* b = character("WolfB", "Enemy", 100);
    frames(1);
    EXPECT_FLOAT_EQ(show->hpBarWidth, 180);
    a->health = 40;
    show->GetHP(100, &a->object(), "WolfA");
    frames(60 * 4);
    EXPECT_TRUE(show->show);
    EXPECT_EQ(show->hp, 40);
    b->health = 75;
    show->GetHP(100, &b->object(), "WolfB");
    // Nine seconds after the first hit but only five after the second, so the display would be
    // gone if its time still ran from the first.
    frames(60 * 5);
    EXPECT_TRUE(show->show) << "the second hit starts the 7 s again";
    EXPECT_EQ(show->enemyName, "WolfB");
    EXPECT_EQ(show->hp, 75);
    // The 180 wide bar stands for the maximum of 100, so 75 health is 135 wide.
    EXPECT_FLOAT_EQ(show->barWidth(), 1.8f * 75);
    frames(60 * 3);
    EXPECT_FALSE(show->show);
}

TEST_F(HealthBarsTest, LastEnemyRemovedReadsEmpty) {
    auto* show = createObject("Dog")->add<ShowEnemyHealthC>();
    StatusC* a = character("WolfA", "Enemy", 100);
    frames(1);
    show->GetHP(100, &a->object(), "WolfA");
    frames(2);
    EXPECT_EQ(show->hp, 100);
    destroy(&a->object());
    frames(2);
    EXPECT_EQ(show->hp, 0);
    // Losing the enemy empties the bar but does not close the display, which still waits for its
    // time to run out.
    EXPECT_TRUE(show->show);
    EXPECT_FLOAT_EQ(show->barWidth(), 0);
    show->maxHp = 0;
    EXPECT_FLOAT_EQ(show->barWidth(), 0) << "a maximum of 0 draws empty";

    // The GUI pass draws border, bar and name centred at the top of the screen.
    show->maxHp = 100;
    show->border = "border";
    show->hpBar = "bar";
    frames(1);
    const auto& list = Gui::drawList();
    // The entries are read by index, in drawing order, so the test stops here if there are too
    // few. The name is at index 2 even though the bar has no width.
    ASSERT_GE(list.size(), 3u);
    float cx = float(Screen::width()) / 2;
    EXPECT_EQ(list[0].texture, "border");
    EXPECT_FLOAT_EQ(list[0].rect.x, cx - 100);
    EXPECT_FLOAT_EQ(list[0].rect.y, 30);
    EXPECT_EQ(list[2].text, "WolfA");
    EXPECT_FLOAT_EQ(list[2].rect.x, cx - 90);
}

TEST_F(HealthBarsTest, TextureHudDrawsFromThePlayersStatus) {
    StatusC* dog = character("Dog", "Player", 80);
    dog->health = 20;
    dog->maxMana = 50;
    dog->mana = 25.5f;
    dog->exp = 30;
    dog->maxExp = 120;
    dog->level = 6;
    auto* hud = createObject("TexHud")->add<HealthBarC>();
    // No frame has run yet, so the player is looked up when the component is added. The dog must
    // therefore exist and have its tag before that.
    EXPECT_EQ(hud->player.get(), &dog->object()) << "the object tagged Player by default";
    EXPECT_FLOAT_EQ(hud->hptext, 160);
    // Full bars are 160 wide, 1.6 per percent: 20/80 is 25% and gives 40, and 25.5/50 is 51% and
    // gives 81.6.
    HealthBarC::Widths w = hud->barWidths();
    EXPECT_FLOAT_EQ(w.hp, 1.6f * 25);
    EXPECT_FLOAT_EQ(w.mp, 51 * 1.6f);
    EXPECT_FLOAT_EQ(w.exp, 1.6f * 25);
    frames(1);
    const auto& list = Gui::drawList();
    auto has = [&](const std::string& t) {
        return std::any_of(list.begin(), list.end(), [&](const GuiCommand& c) { return c.text == t; });
    };
    EXPECT_TRUE(has("6"));
    EXPECT_TRUE(has("20/80"));
    // Unlike the panel, this HUD keeps the fraction of the mana in its text.
    EXPECT_TRUE(has("25.5/50"));
}

TEST_F(HealthBarsTest, PopupRisesAndRemovesItself) {
    SceneObject* camObj = createObject("Camera");
    camObj->setTag("MainCamera");
    camObj->add<Camera>();
    camObj->transform().setPosition({0, 0, -10});
    SceneObject* o = createObject("Popup");
    auto* p = o->add<DamagePopupC>();
    p->damage = "12";
    Ref<SceneObject> self = o;
    frames(1);
    // Straight ahead of the camera: the middle of the screen.
    auto r = p->labelRect();
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->x, Screen::width() / 2.0f - 6, 0.5f);
    // The glide is subtracted because y grows downwards on the screen, so a larger glide puts the
    // label higher.
    EXPECT_NEAR(r->y, Screen::height() / 2.0f - float(p->glide), 0.5f);
    EXPECT_EQ(r->width, 200);
    const auto& list = Gui::drawList();
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const GuiCommand& c) { return c.text == "12"; }));
    // The glide starts at 50 and gains 2 per step, so six steps bring it to 62.
    frames(12);  // 0.2 s: six steps of 0.03 s
    EXPECT_NEAR(p->glide, 50 + 2 * 6, 2);
    // 1 + 12 + 20 = 33 frames make 0.55 s, just past the popup's lifetime. The Ref then reads as
    // false, and p must not be used any more.
    frames(20);
    EXPECT_FALSE(self) << "removed after 0.5 s";

    SceneObject* behind = createObject("Behind");
    // The camera is at z = -10 and looks towards positive z, so z = -20 is behind it and there is
    // no place on the screen for a label.
    behind->transform().setPosition({0, 0, -20});
    auto* q = behind->add<DamagePopupC>();
    frames(1);
    EXPECT_FALSE(q->labelRect().has_value());
}

TEST_F(HealthBarsTest, ExperienceGrantGoesToThePlayerOnce) {
    StatusC* dog = character("Dog", "Player", 100);
    createObject("Grant")->add<GainEXPC>()->expGain = 35;
    // Several frames run to show that the grant is not repeated: given on every frame, it would
    // add up to 5 * 35 = 175.
    frames(5);
    EXPECT_EQ(dog->exp, 35);
    createObject("Nobody");
    EXPECT_EQ(dog->exp, 35);
}

}  // namespace
