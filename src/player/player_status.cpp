#include "player/player_status.h"

#include "platform/core/scene_object.h"
#include "platform/storage/settings.h"
#include "player/health_bar_canvas_c.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"

void PlayerStatus::describe(pw::Describe<PlayerStatus>& d) {
    d.field("Stats", &PlayerStatus::Stats);
    d.field("EatStatus", &PlayerStatus::EatStatus);
    d.field("DrinkStatus", &PlayerStatus::DrinkStatus);
    d.field("CurrentEatStatus", &PlayerStatus::CurrentEatStatus);
    d.field("CurrentDrinkStatus", &PlayerStatus::CurrentDrinkStatus);
    d.op("UpgradeStatus", &PlayerStatus::UpgradeStatus);
}

void PlayerStatus::awake() { ins = this; }

void PlayerStatus::onDestroy() {
    if (ins == this) ins = nullptr;
}

void PlayerStatus::setStatus(bool c) {
    if (!Stats) Stats = get<StatusC>();
    if (StatusC* s = Stats.get()) {
        s->maxHealth = pw::Settings::getInt("HP", 75);
        s->maxMana = pw::Settings::getInt("MP", 50);
        s->health = s->maxHealth;
        s->mana = float(s->maxMana);
        s->maxExp = pw::Settings::getInt("MaxExp", 50);
        s->exp = pw::Settings::getInt("Exp", 0);
        s->level = pw::Settings::getInt("Level", 1);
    }
    EatStatus = pw::Settings::getInt("EatStat", 30);
    DrinkStatus = pw::Settings::getInt("DrinkStat", 30);
    if (auto* hud = get<HealthBarCanvasC>()) hud->UpdateExp();
    if (QuestManager::ins && Stats) QuestManager::ins->PlayerLevel = Stats->level;
    if (!c) {
        CurrentEatStatus = float(EatStatus);
        CurrentDrinkStatus = float(DrinkStatus);
    }
}

void PlayerStatus::UpgradeStatus() {
    EatStatus += 10;
    DrinkStatus += 10;
    pw::Settings::setInt("EatStat", EatStatus);
    pw::Settings::setInt("DrinkStat", DrinkStatus);
    setStatus(false);
}

PW_COMPONENT(PlayerStatus)
