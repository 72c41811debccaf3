/*
 * Keeps the dog's hunger and thirst: drains them over time, shows them on the HUD and reports when
 * one runs out. It also loads the stored level, health and mana into the status. update() eases
 * the bars first and then tests what they show, so a need counts as run out when its bar is seen
 * empty. setStatus() is the one path from the stored keys to the live values, and a level-up goes
 * through it after storing larger capacities.
 */
#include "player/player_status.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/saturate.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"
#include "player/status_c.h"

void PlayerStatus::describe(pw::Describe<PlayerStatus>& d) {
    d.showInStateDump();
    d.field("Stats", &PlayerStatus::Stats);
    d.field("EatStatus", &PlayerStatus::EatStatus).range(0, 1e8);
    d.field("DrinkStatus", &PlayerStatus::DrinkStatus).range(0, 1e8);
    d.field("EatStatusBar", &PlayerStatus::EatStatusBar);
    d.field("DrinkStatusBar", &PlayerStatus::DrinkStatusBar);
    d.field("EatStatusText", &PlayerStatus::EatStatusText);
    d.field("DrinkStatusText", &PlayerStatus::DrinkStatusText);
    d.field("CurrentEatStatus", &PlayerStatus::CurrentEatStatus);
    d.field("CurrentDrinkStatus", &PlayerStatus::CurrentDrinkStatus);
    d.op("UpgradeStatus", &PlayerStatus::UpgradeStatus);
}

namespace {

// A capacity of zero reads as an empty need instead of dividing by zero.
float share(float current, std::int32_t capacity) { return capacity > 0 ? current / float(capacity) : 0.0f; }

pw::Image* barImage(const pw::Ref<pw::SceneObject>& bar) { return bar ? bar->get<pw::Image>() : nullptr; }

// Moves a bar toward its target by the HUD's easing; it arrives once within a thousandth, so an
// empty need reads as an empty bar rather than one that shrinks forever.
void easeBar(const pw::Ref<pw::SceneObject>& bar, float target) {
    pw::Image* img = barImage(bar);
    if (!img) return;
    target = pw::clamp01(target);
    // The step per call depends on the fixed step, not on the frame's length. With a fixed step of
    // 0.02 seconds it covers 5% of the gap: from 1 toward 0 the bar goes to 0.95, then 0.9025.
    float f = pw::lerp(img->fillAmount, target, pw::Time::fixedDeltaTime() * 2.5f);
    if (std::abs(f - target) < 0.001f) f = target;
    img->setFillAmount(f);
}

// A need's value label: what is left, rounded up (a need shown as 0 has run out), of the capacity.
void setNeedText(const pw::Ref<pw::SceneObject>& label, float current, std::int32_t capacity) {
    if (!label) return;
    pw::Text* t = label->get<pw::Text>();
    if (!t) return;
    // 42.3 of 100 reads "43/100", and 0.2 still reads 1.
    const long long left = std::max(0LL, (long long)std::ceil(current));
    t->text = std::to_string(left) + "/" + std::to_string(capacity);
}

}  // namespace

// The instance that woke last holds the shared pointer.
void PlayerStatus::awake() { ins = this; }

void PlayerStatus::onDestroy() {
    // A newer instance may have taken over the pointer already; clearing it regardless would cut
    // that one off.
    if (ins == this) ins = nullptr;
}

void PlayerStatus::start() {
    if (!Stats) Stats = get<StatusC>();
}

pw::SceneObject* PlayerStatus::dog() const {
    if (pw::SceneObject* d = questDog()) return d;
    return &object();
}

// Hunger and thirst pause while the dog is inactive, does not carry the "Player" tag or the quest
// is over.
bool PlayerStatus::needsRun() const {
    pw::SceneObject* d = dog();
    if (!d || !d->activeInHierarchy() || !d->compareTag("Player")) return false;
    if (const GameEvents* events = GameEvents::receiver(); events && events->questOver()) return false;
    return true;
}

// The bar's fill goes before the value, so the run-out waits until the eased bar has reached zero.
// Without a bar the value itself decides.
float PlayerStatus::eatShown() const {
    if (pw::Image* img = barImage(EatStatusBar)) return img->fillAmount;
    return share(CurrentEatStatus, EatStatus);
}

float PlayerStatus::drinkShown() const {
    if (pw::Image* img = barImage(DrinkStatusBar)) return img->fillAmount;
    return share(CurrentDrinkStatus, DrinkStatus);
}

void PlayerStatus::update() {
    pw::SceneObject* d = dog();
    if (!d || !d->activeInHierarchy()) return;
    // Bars and labels come ahead of the needsRun() test, so they still settle after the quest is
    // over.
    easeBar(EatStatusBar, share(CurrentEatStatus, EatStatus));
    easeBar(DrinkStatusBar, share(CurrentDrinkStatus, DrinkStatus));
    setNeedText(EatStatusText, CurrentEatStatus, EatStatus);
    setNeedText(DrinkStatusText, CurrentDrinkStatus, DrinkStatus);
    if (!needsRun()) return;

    if (eatShown() <= 0 || drinkShown() <= 0) {
        // Once: the revive offer or the failure panel stands until the revive decides.
        if (GameEvents* events = GameEvents::receiver(); events && events->needRanOut()) return;
    }
    const float dt = pw::Time::deltaTime();
    // Held at zero, so that a later gain is not eaten up by a debt.
    CurrentEatStatus = std::max(0.0f, CurrentEatStatus - kHungerPerSecond * dt);
    CurrentDrinkStatus = std::max(0.0f, CurrentDrinkStatus - kThirstPerSecond * dt);
}

// With c true the current hunger and thirst stay as they are; with false both are filled to
// capacity. Health and mana are set to their maximum either way.
void PlayerStatus::setStatus(bool c) {
    if (!Stats) Stats = get<StatusC>();
    if (StatusC* s = Stats.get()) {
        s->maxHealth = keys::HP.get();
        s->maxMana = keys::MP.get();
        s->health = s->maxHealth;
        s->mana = float(s->maxMana);
        s->maxExp = keys::MaxExp.get();
        s->exp = keys::Exp.get();
        s->level = keys::Level.get();
    }
    EatStatus = keys::EatStat.get();
    DrinkStatus = keys::DrinkStat.get();
    if (StatusC* s = Stats.get()) {
        // Listeners are told once the status and the capacities are loaded, but before the current
        // needs are filled, so they must not read those here.
        for (StatusListener* l : object().getAll<StatusListener>()) l->statusLoaded(*s);
        if (GameEvents* events = GameEvents::receiver()) events->dogLevelLoaded(s->level);
    }
    if (!c) {
        CurrentEatStatus = float(EatStatus);
        CurrentDrinkStatus = float(DrinkStatus);
    }
    // Set directly, without easing, so the bars match the loaded values at once.
    if (pw::Image* img = barImage(EatStatusBar)) img->setFillAmount(share(CurrentEatStatus, EatStatus));
    if (pw::Image* img = barImage(DrinkStatusBar)) img->setFillAmount(share(CurrentDrinkStatus, DrinkStatus));
}

void PlayerStatus::statusLevelledUp(StatusC&) {
    // Only the current instance may act: each one that did would add another 10 to the stored
    // capacities.
    if (ins == this) UpgradeStatus();
}

void PlayerStatus::UpgradeStatus() {
    // The saturating add stops at the integer's limit instead of wrapping round.
    EatStatus = pw::satAdd(EatStatus, 10);
    DrinkStatus = pw::satAdd(DrinkStatus, 10);
    // Stored before setStatus(), which reads the capacities back from these keys; the other way
    // round the increase would be overwritten. The false refills both needs as part of the
    // level-up.
    keys::EatStat.set(EatStatus);
    keys::DrinkStat.set(DrinkStatus);
    setStatus(false);
}

void PlayerStatus::refillEmptyNeeds(int percent) {
    auto refill = [percent](float& current, std::int32_t capacity, float shown, const pw::Ref<pw::SceneObject>& bar) {
        // A need counts as empty when either its value or its bar is at zero; one with something
        // left in both is not touched.
        if (current > 0 && shown > 0) return;
        // Whole-number division drops the fraction: 50 percent of 15 gives 7. The saturating
        // product keeps a large capacity from overflowing before the division.
        current = float(pw::satMul(capacity, percent) / 100);
        if (pw::Image* img = barImage(bar)) img->setFillAmount(share(current, capacity));
    };
    refill(CurrentEatStatus, EatStatus, eatShown(), EatStatusBar);
    refill(CurrentDrinkStatus, DrinkStatus, drinkShown(), DrinkStatusBar);
}

PW_COMPONENT(PlayerStatus)
