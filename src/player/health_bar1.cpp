/*
 * Gives the creature above the bar a random level at start, scales its status from it, then eases
 * the bar image toward the creature's health. The maximum is copied once in start, and update
 * divides by that copy.
 */
#include "player/health_bar1.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "player/health_bar_canvas_c.h"
#include "player/status_c.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

void HealthBar1::describe(pw::Describe<HealthBar1>& d) {
    d.field("LevelText", &HealthBar1::LevelText);
    d.field("_healthSlider", &HealthBar1::_healthSlider);
    d.field("_currentHealth", &HealthBar1::_currentHealth);
    d.field("_maxHealth", &HealthBar1::_maxHealth);
    d.field("MaxLevel", &HealthBar1::MaxLevel);
    d.field("level", &HealthBar1::level);
}

StatusC* HealthBar1::creature() const { return object().getInParent<StatusC>(); }

void HealthBar1::start() {
    level = pw::Random::range(1, MaxLevel);
    if (LevelText)
        if (auto* t = LevelText->get<pw::Text>()) t->text = std::to_string(level);
    // Attack is replaced by the level, while maximum health is added to: at level 3, a maximum of
    // 50 becomes 80 and attack becomes 3. The maximum must rise before health is copied from it,
    // so the creature begins full.
    if (StatusC* s = creature()) {
        s->level = level;
        s->maxHealth += 10 * level;
        s->health = s->maxHealth;
        s->atk = level;
        _currentHealth = s->health;
        _maxHealth = float(s->maxHealth);
    }
}

// Each call closes a share of the remaining gap, so the bar slows as it nears the target.
void HealthBar1::update() {
    StatusC* s = creature();
    if (!s || s->health >= s->maxHealth) return;
    _currentHealth = s->health;
    float target = HealthBarCanvasC::fraction(_currentHealth, _maxHealth);
    if (_healthSlider)
        if (auto* img = _healthSlider->get<pw::Image>())
            img->setFillAmount(pw::lerp(img->fillAmount, target, pw::Time::fixedDeltaTime() * 2.5f));
}

float HealthBar1::fill() const {
    if (_healthSlider)
        if (auto* img = _healthSlider->get<pw::Image>()) return img->fillAmount;
    return 0.0f;
}

PW_COMPONENT(HealthBar1)
