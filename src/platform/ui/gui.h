// The immediate-mode GUI for onGui: each call records one command into this frame's draw list,
// which the front end draws after the frame (and tests read). Rectangles are in screen pixels with
// the origin at the top left, y down.
//
//   void onGui() override {
//       Gui::texture({20, 20, 310, 115}, "hud_frame");
//       Gui::label({24, 86, 50, 50}, std::to_string(level), textStyle);
//       if (Gui::button({20, 200, 120, 40}, "Menu")) openMenu();
//   }
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/rect.h"
#include "platform/ui/text.h"

namespace pw {

// How a label is written; a record that components keep as a field ("textStyle").
struct GuiStyle {
    int fontSize = 14;
    Color textColor{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;
    bool bold = false;
    std::string font;        // named font; empty is the default font
    std::string background;  // named texture drawn behind the text; empty draws none

    static void describe(Describe<GuiStyle>& d);
};

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };

template <>
struct EnumNames<ScaleMode> {
    static constexpr std::array<std::string_view, 3> names{"StretchToFill", "ScaleAndCrop", "ScaleToFit"};
};

struct GuiCommand {
    enum class Kind { Label, Texture, Button, Box };
    Kind kind = Kind::Label;
    Rect rect;
    std::string text;     // label and button text
    std::string texture;  // texture name
    GuiStyle style;
    Color color{1, 1, 1, 1};  // Gui::color at the time of the call (tints textures and boxes)
    ScaleMode scaleMode = ScaleMode::StretchToFill;
    int depth = 0;        // Gui::depth at the call: lower is drawn on top
};

class Gui {
public:
    static void label(const Rect& rect, std::string_view text, const GuiStyle& style = {});
    static void texture(const Rect& rect, std::string_view textureName, ScaleMode mode = ScaleMode::StretchToFill);
    static void box(const Rect& rect, std::string_view text = {}, const GuiStyle& style = {});
    // Draws a button; true in the frame in which a click (pointer released inside) hit it.
    static bool button(const Rect& rect, std::string_view text, const GuiStyle& style = {});

    // The tint of the following texture and box calls (reset to white every frame).
    static Color color();
    static void setColor(const Color& c);
    static int depth();
    static void setDepth(int d);

    // This frame's commands, in call order.
    static const std::vector<GuiCommand>& drawList();
};

}  // namespace pw
