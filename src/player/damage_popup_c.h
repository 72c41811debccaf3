// DamagePopupC: the floating text over a hit (the damage dealt, "Guard", a healed amount...). It
// rises by `glide` screen pixels while it lives and removes itself after `duration` seconds.
// Callers create it from its template, set `damage` and may set the text colour.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

// The look of an immediate-mode label.
struct TextStyle {
    struct State {
        pw::Color textColor{1, 1, 1, 1};
        static void describe(pw::Describe<State>& d) { d.field("textColor", &State::textColor); }
    };
    int fontSize = 14;
    bool bold = false;
    State normal;

    static void describe(pw::Describe<TextStyle>& d) {
        d.field("fontSize", &TextStyle::fontSize);
        d.field("bold", &TextStyle::bold);
        d.field("normal", &TextStyle::normal);
    }
};

class DamagePopupC : public pw::Component {
public:
    pw::Vec3 targetScreenPosition{0};  // the object on screen, refreshed every frame
    std::string damage;                // the text shown
    TextStyle fontStyle;
    float duration = 0.5f;  // seconds to live
    int glide = 50;         // screen pixels of rise

    static void describe(pw::Describe<DamagePopupC>& d);
    void start() override;

private:
    pw::Routine Glide();
};
