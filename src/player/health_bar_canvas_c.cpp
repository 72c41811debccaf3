/*
 * Copies a StatusC into the HUD panel by two paths. update polls health and mana on each call,
 * while level and experience change only through UpdateExp, which the status listener calls
 * trigger. Both paths read the stat reference that start looks up. Missing bars or labels are
 * skipped, so a panel may have only some of them.
 */
#include "player/health_bar_canvas_c.h"

#include <cmath>
#include <string>

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/reflect_json.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "player/player_status.h"
#include "player/status_c.h"

namespace {
// The image itself holds the eased value between updates, so no separate field is needed; without
// an image the fill reads 0.
float fillOf(const pw::Ref<pw::SceneObject>& bar) {
    if (bar)
        if (auto* img = bar->get<pw::Image>()) return img->fillAmount;
    return 0.0f;
}

void setFill(const pw::Ref<pw::SceneObject>& bar, float amount) {
    if (bar)
        if (auto* img = bar->get<pw::Image>()) img->setFillAmount(amount);
}

void setText(const pw::Ref<pw::SceneObject>& label, const std::string& text) {
    if (label)
        if (auto* t = label->get<pw::Text>()) t->text = text;
}

void showParent(const pw::Ref<pw::SceneObject>& o) {
    if (o && o->parent()) o->parent()->setActive(true);
}
}  // namespace

void HealthBarCanvasC::describe(pw::Describe<HealthBarCanvasC>& d) {
    d.field("playerIcon", &HealthBarCanvasC::playerIcon);
    d.field("hpBar", &HealthBarCanvasC::hpBar);
    d.field("mpBar", &HealthBarCanvasC::mpBar);
    d.field("expBar", &HealthBarCanvasC::expBar);
    d.field("hpText", &HealthBarCanvasC::hpText);
    d.field("mpText", &HealthBarCanvasC::mpText);
    d.field("expText", &HealthBarCanvasC::expText);
    d.field("LevelNo", &HealthBarCanvasC::LevelNo);
    d.field("player", &HealthBarCanvasC::player);
    d.field("maxHp", &HealthBarCanvasC::maxHp);
    d.field("hp", &HealthBarCanvasC::hp);
    d.field("maxMp", &HealthBarCanvasC::maxMp);
    d.field("Level", &HealthBarCanvasC::Level);
    d.field("mp", &HealthBarCanvasC::mp);
    d.op("UpdateExp", &HealthBarCanvasC::UpdateExp);
}

// The negated test also turns a NaN maximum into an empty bar. The result is not clamped here: 45
// of 75 gives 0.6, and 80 of 75 gives more than 1.
float HealthBarCanvasC::fraction(double value, double maximum) {
    if (!(maximum > 0)) return 0.0f;
    return float(value / maximum);
}

// An unset player falls back to this object before the status is looked up, so the order of these
// two lines matters.
void HealthBarCanvasC::start() {
    if (!player) player = &object();
    stat = player->get<StatusC>();
    if (playerIcon) playerIcon->setActive(true);
    showParent(LevelNo);
    if (questDog()) showParent(expBar);
    if (PlayerStatus::ins) PlayerStatus::ins->setStatus(false);
}

void HealthBarCanvasC::update() {
    if (!player || !stat) return;
    maxHp = stat->maxHealth;
    hp = float(stat->health);
    maxMp = stat->maxMana;
    mp = stat->mana;
    // Health eases at 1.0 per second of real time; mana follows at once.
    float target = fraction(hp, maxHp);
    // A drop from 75/75 to 45/75 moves the fill from 1.0 to 0.6 in 0.4 seconds. Unscaled time
    // keeps it moving even when game time is slowed or stopped.
    setFill(hpBar, pw::moveTowards(fillOf(hpBar), target, pw::Time::unscaledDeltaTime()));
    setFill(mpBar, fraction(mp, maxMp));
    setText(hpText, fmt::format("{}/{}", hp, maxHp));  // shortest form: "45/75"
    // Rounds down, so 24.7 mana of 50 reads "24/50" and a point shows only once it is whole.
    setText(mpText, std::to_string((long long)std::floor(mp)) + "/" + std::to_string(maxMp));
}

// Looks the status up itself when needed, because a listener call can arrive before start has run.
void HealthBarCanvasC::UpdateExp() {
    if (!stat && player) stat = player->get<StatusC>();
    if (!stat) return;
    Level = stat->level;
    setText(LevelNo, "Lv " + std::to_string(Level));
    setFill(expBar, fraction(stat->exp, stat->maxExp));
    setText(expText, std::to_string(stat->exp) + "/" + std::to_string(stat->maxExp));
}

namespace {
// The panel shows `o`: it sits on it, or points at it.
bool shows(const HealthBarCanvasC& hud, const pw::SceneObject& o) {
    return &hud.object() == &o || hud.player.get() == &o;
}
}  // namespace

void HealthBarCanvasC::statusGainedExp(StatusC& s, int) {
    if (shows(*this, s.object())) UpdateExp();
}

// The sender is not checked: UpdateExp reads the panel's own status, so a load elsewhere merely
// redraws the same numbers.
void HealthBarCanvasC::statusLoaded(StatusC&) { UpdateExp(); }

void HealthBarCanvasC::statusDied(StatusC& s, const std::string& tag) {
    if (tag == "Player" && shows(*this, s.object())) showDead();
}

// Sets the fill directly, bypassing the easing in update.
void HealthBarCanvasC::showDead() {
    setFill(hpBar, 0.0f);
    setText(hpText, "");
}

PW_COMPONENT(HealthBarCanvasC)
