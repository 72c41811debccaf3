#include "player/health_bar_c.h"

#include "platform/core/engine.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"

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

void HealthBarC::awake() {
    if (!player) {
        if (QuestManager::ins && QuestManager::ins->Player) player = QuestManager::ins->Player;
        else player = pw::engine().findWithTag("Player");
    }
    hptext = barMultiply * 100;
}

HealthBarC::Widths HealthBarC::barWidths() const {
    Widths w;
    StatusC* s = player ? player->get<StatusC>() : nullptr;
    if (!s) return w;
    if (s->maxHealth > 0) w.hp = barMultiply * float((long long)s->health * 100 / s->maxHealth);
    if (s->maxMana > 0) w.mp = s->mana * 100 / float(s->maxMana) * barMultiply;
    if (s->maxExp > 0) w.exp = barMultiply * float((long long)s->exp * 100 / s->maxExp);
    return w;
}

PW_COMPONENT(HealthBarC)
