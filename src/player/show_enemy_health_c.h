// ShowEnemyHealthC: on the player; shows the name and health of the enemy the player hit last at
// the top of the screen, for `duration` seconds after the last hit.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/ui/gui.h"

class ShowEnemyHealthC : public pw::Component {
public:
    std::string border;  // textures by name
    std::string hpBar;
    std::string enemyName;
    float duration = 7;
    bool show = false;
    std::int32_t borderWidth = 200;
    std::int32_t borderHeigh = 26;
    std::int32_t hpBarHeight = 20;
    float hpBarY = 28;
    float barMultiply = 1.8f;
    float hpBarWidth = 0;  // barMultiply x 100, set at start-up
    pw::GuiStyle textStyle;
    std::int32_t maxHp = 0;
    std::int32_t hp = 0;
    float wait = 0;
    pw::Ref<pw::SceneObject> target;

    static void describe(pw::Describe<ShowEnemyHealthC>& d);
    void start() override;
    void update() override;
    void onGui() override;

    // A hit of enemy `mon`: show it (again) for `duration` seconds.
    void GetHP(int mhealth, pw::SceneObject* mon, std::string monName);
    // Width of the health bar in screen units; empty when the maximum is 0.
    float barWidth() const;
};
