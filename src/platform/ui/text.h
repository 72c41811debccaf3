// Text: a label drawn in its screen rectangle with a font size, a colour and an alignment.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/ui/graphic.h"

namespace pw {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::array<std::string_view, 9> names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                           "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                           "LowerLeft",  "LowerCenter",  "LowerRight"};
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    std::string font;   // named font; empty is the default font
    bool bold = false;

    // The size the text takes on one line, in canvas units: kCharWidth of the font size per
    // character (above the widest average of the game's fonts), one font size and a fifth high.
    // Layouts cut their labels by it, and tests check with it that no text leaves its panel.
    static constexpr float kCharWidth = 0.6f;
    Vec2 estimatedSize() const;

    static void describe(Describe<Text>& d);
};

}  // namespace pw
