// HealthBarCanvasC: the player's HUD panel: health, mana and experience bars with their labels,
// the level number and the player's icon. The bars are filled images; the health bar eases
// toward the current health, the mana bar follows at once.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/status_c.h"

class HealthBarCanvasC : public pw::Component, public StatusListener {
public:
    pw::Ref<pw::SceneObject> playerIcon;
    pw::Ref<pw::SceneObject> hpBar;   // filled images (fill 0..1)
    pw::Ref<pw::SceneObject> mpBar;
    pw::Ref<pw::SceneObject> expBar;
    pw::Ref<pw::SceneObject> hpText;  // labels
    pw::Ref<pw::SceneObject> mpText;
    pw::Ref<pw::SceneObject> expText;
    pw::Ref<pw::SceneObject> LevelNo;
    pw::Ref<pw::SceneObject> player;  // whose status is shown; this object when empty
    pw::Ref<StatusC> stat;
    std::int32_t maxHp = 0;
    float hp = 0;
    std::int32_t maxMp = 0;
    std::int32_t Level = 0;
    float mp = 0;

    static void describe(pw::Describe<HealthBarCanvasC>& d);
    void start() override;
    void update() override;

    // Level number and experience bar, after an experience gain or a load of the statistics.
    void UpdateExp();
    // The player died: the health bar empties and its label clears.
    void showDead();

    // What the panel hears from the status it shows (or from the one on its own object).
    void statusGainedExp(StatusC& s, int gain) override;
    void statusLoaded(StatusC& s) override;
    void statusDied(StatusC& s, const std::string& tag) override;

    // value / maximum for a bar; a maximum of 0 (or less) draws the bar empty.
    static float fraction(double value, double maximum);
};
