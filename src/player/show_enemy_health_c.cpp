/*
 * Shows a timed bar with an enemy's name and health at the top of the screen. GetHP picks the
 * enemy and restarts the timer, update counts the time and copies the target's current health, and
 * onGui draws from those values while show is set.
 */
#include "player/show_enemy_health_c.h"

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/ui.h"
#include "player/status_c.h"

void ShowEnemyHealthC::describe(pw::Describe<ShowEnemyHealthC>& d) {
    d.field("border", &ShowEnemyHealthC::border);
    d.field("hpBar", &ShowEnemyHealthC::hpBar);
    d.field("enemyName", &ShowEnemyHealthC::enemyName);
    d.field("duration", &ShowEnemyHealthC::duration);
    d.field("show", &ShowEnemyHealthC::show);
    d.field("borderWidth", &ShowEnemyHealthC::borderWidth);
    d.field("borderHeigh", &ShowEnemyHealthC::borderHeigh);
    d.field("hpBarHeight", &ShowEnemyHealthC::hpBarHeight);
    d.field("hpBarY", &ShowEnemyHealthC::hpBarY);
    d.field("barMultiply", &ShowEnemyHealthC::barMultiply);
    d.field("hpBarWidth", &ShowEnemyHealthC::hpBarWidth);
    d.field("textStyle", &ShowEnemyHealthC::textStyle);
    d.field("maxHp", &ShowEnemyHealthC::maxHp);
    d.field("hp", &ShowEnemyHealthC::hp);
    d.field("wait", &ShowEnemyHealthC::wait);
    d.field("target", &ShowEnemyHealthC::target);
}

void ShowEnemyHealthC::start() { hpBarWidth = barMultiply * 100; }

// The maximum is taken once, at the hit, while update reads the health anew, so the bar's scale
// holds until the next hit.
void ShowEnemyHealthC::GetHP(int mhealth, pw::SceneObject* mon, std::string monName) {
    maxHp = mhealth;
    target = mon;
    enemyName = std::move(monName);
    wait = 0;
    show = true;
}

void ShowEnemyHealthC::update() {
    if (!show) return;
    if (wait >= duration) {
        show = false;
        return;
    }
    wait += pw::Time::deltaTime();
    // A null target, or one without a StatusC, reads as 0 health: the bar empties, but the name
    // stays until the time runs out.
    StatusC* s = target ? target->get<StatusC>() : nullptr;
    hp = s ? s->health : 0;
}

float ShowEnemyHealthC::barWidth() const {
    if (maxHp <= 0) return 0;
    // Whole percents only: 33 of 200 is 16, so at barMultiply 1.8 the bar is 28.8 wide. The
    // product needs 64 bits once hp passes about 21 million.
    return barMultiply * float((long long)hp * 100 / maxHp);
}

void ShowEnemyHealthC::onGui() {
    if (!show) return;
    const float cx = float(pw::Screen::width()) / 2;
    const float left = cx - float(borderWidth) / 2;
    pw::Gui::texture({left, 30, float(borderWidth), float(borderHeigh)}, border);
    pw::Gui::texture({left, 30, barWidth(), float(hpBarHeight)}, hpBar);
    pw::Gui::label({cx - hpBarWidth / 2, hpBarY, hpBarWidth, float(hpBarHeight)}, enemyName, textStyle);
}

PW_COMPONENT(ShowEnemyHealthC)
