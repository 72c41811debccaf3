// HealthBarC: an immediate-mode HUD of the player's health, mana and experience, drawn with
// textures beside (or instead of) the canvas HUD.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/ui/gui.h"

class HealthBarC : public pw::Component {
public:
    std::string maxHpBar;  // textures by name
    std::string hpBar;
    std::string mpBar;
    std::string expBar;
    pw::Vec2 maxHpBarPosition{20, 20};
    pw::Vec2 hpBarPosition{152, 48};
    pw::Vec2 mpBarPosition{152, 71};
    pw::Vec2 expBarPosition{152, 94};
    pw::Vec2 levelPosition{24, 86};
    float maxHpBarWidth = 310;
    float maxHpBarHeigh = 115;
    float barHeight = 19;
    float expBarHeight = 8;
    pw::GuiStyle textStyle;
    pw::GuiStyle hpTextStyle;
    float barMultiply = 1.6f;
    pw::Ref<pw::SceneObject> player;
    float hptext = 100;  // width of the value labels

    static void describe(pw::Describe<HealthBarC>& d);
    void awake() override;
    void onGui() override;

    struct Widths {
        float hp = 0, mp = 0, exp = 0;
    };
    // Bar widths from the player's status; a bar whose maximum is 0 is empty.
    Widths barWidths() const;
};
