// The check that every text on screen lies inside its panel, from the UI model's own bounds: a
// text's one-line size (Text::estimatedSize) fits its rectangle, that rectangle lies inside the
// panel the text belongs to (its nearest ancestor with a backdrop image, else its topmost
// ancestor under the canvas), and that panel inside the screen. Texts a scroll view clips away
// entirely are not seen, so not checked. The front end writes the result into the log with
// every screenshot, so a picture comes with the proof of what it shows.
#pragma once
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace pw {
class Engine;
}

namespace pw::gl {

struct LayoutReport {
    int texts = 0;                      // texts checked
    std::vector<std::string> problems;  // one line each: "\"Play\" in MainPanel leaves its panel"
};

// `screen`: the screen size in pixels, as the UI service has it.
LayoutReport checkTextLayout(Engine& engine, Vec2 screen);

}  // namespace pw::gl
