/*
 * Draws the player's status with immediate-mode calls on every GUI pass, keeping no widgets. awake
 * settles whose status is shown and how wide the value labels are; onGui then reads the status
 * afresh and takes its bar widths from barWidths.
 */
#include "player/health_bar_c.h"

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/ui.h"
#include "player/status_c.h"

void HealthBarC::describe(pw::Describe<HealthBarC>& d) {
    d.field("maxHpBar", &HealthBarC::maxHpBar);
    d.field("hpBar", &HealthBarC::hpBar);
    d.field("mpBar", &HealthBarC::mpBar);
    d.field("expBar", &HealthBarC::expBar);
    d.field("maxHpBarPosition", &HealthBarC::maxHpBarPosition);
    d.field("hpBarPosition", &HealthBarC::hpBarPosition);
    d.field("mpBarPosition", &HealthBarC::mpBarPosition);
    d.field("expBarPosition", &HealthBarC::expBarPosition);
    d.field("levelPosition", &HealthBarC::levelPosition);
    d.field("maxHpBarWidth", &HealthBarC::maxHpBarWidth);
    d.field("maxHpBarHeigh", &HealthBarC::maxHpBarHeigh);
    d.field("barHeight", &HealthBarC::barHeight);
    d.field("expBarHeight", &HealthBarC::expBarHeight);
    d.field("textStyle", &HealthBarC::textStyle);
    d.field("hpTextStyle", &HealthBarC::hpTextStyle);
    d.field("barMultiply", &HealthBarC::barMultiply);
    d.field("player", &HealthBarC::player);
    d.field("hptext", &HealthBarC::hptext);
}

// A player set beforehand wins; otherwise the quest dog is taken, and the object tagged "Player"
// only when there is no such dog.
void HealthBarC::awake() {
    if (!player) {
        if (pw::SceneObject* dog = questDog()) player = dog;
        else player = pw::engine().findWithTag("Player");
    }
    // Replaces any loaded label width with that of a full bar: 1.6 * 100 gives 160.
    hptext = barMultiply * 100;
}

// Widths are a percentage times barMultiply. Health and experience use whole-number division, so
// 45 of 75 gives 60 and a width of 96, while 1 of 300 gives 0 and no bar. Widening to long long
// keeps the product with 100 from overflowing. Mana is a float and keeps its fraction. Nothing is
// clamped, so a value above its maximum draws a longer bar.
HealthBarC::Widths HealthBarC::barWidths() const {
    Widths w;
    StatusC* s = player ? player->get<StatusC>() : nullptr;
    if (!s) return w;
    if (s->maxHealth > 0) w.hp = barMultiply * float((long long)s->health * 100 / s->maxHealth);
    if (s->maxMana > 0) w.mp = s->mana * 100 / float(s->maxMana) * barMultiply;
    if (s->maxExp > 0) w.exp = barMultiply * float((long long)s->exp * 100 / s->maxExp);
    return w;
}

void HealthBarC::onGui() {
    StatusC* s = player ? player->get<StatusC>() : nullptr;
    if (!s) return;
    const Widths w = barWidths();
    // The frame goes first so that the bars and labels drawn after it lie on top.
    pw::Gui::texture({maxHpBarPosition.x, maxHpBarPosition.y, maxHpBarWidth, maxHpBarHeigh}, maxHpBar);
    pw::Gui::texture({hpBarPosition.x, hpBarPosition.y, w.hp, barHeight}, hpBar);
    pw::Gui::texture({mpBarPosition.x, mpBarPosition.y, w.mp, barHeight}, mpBar);
    pw::Gui::texture({expBarPosition.x, expBarPosition.y, w.exp, expBarHeight}, expBar);
    pw::Gui::label({levelPosition.x, levelPosition.y, 50, 50}, std::to_string(s->level), textStyle);
    pw::Gui::label({hpBarPosition.x, hpBarPosition.y, hptext, barHeight},
                   std::to_string(s->health) + "/" + std::to_string(s->maxHealth), hpTextStyle);
    // Mana is a float: shortest form, so a whole amount shows without a fraction ("25/50").
    pw::Gui::label({mpBarPosition.x, mpBarPosition.y, hptext, barHeight}, fmt::format("{}/{}", s->mana, s->maxMana),
                   hpTextStyle);
}

PW_COMPONENT(HealthBarC)
