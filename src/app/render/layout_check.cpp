#include "app/render/layout_check.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace pw::gl {

namespace {

constexpr float kSlack = 0.5f;  // pixels: rounding of the layout

bool inside(const Rect& in, const Rect& out) {
    return in.x >= out.x - kSlack && in.y >= out.y - kSlack && in.xMax() <= out.xMax() + kSlack &&
           in.yMax() <= out.yMax() + kSlack;
}

// The panel a text belongs to: its nearest ancestor with an enabled backdrop image, else its
// topmost ancestor with a rectangle under its canvas, else the text itself.
SceneObject* panelOf(SceneObject* text) {
    SceneObject* top = text;
    for (SceneObject* p = text->parent(); p; p = p->parent()) {
        if (const Image* img = p->get<Image>(); img && img->enabled()) return p;
        if (const Canvas* c = p->get<Canvas>(); c && c->enabled()) break;
        if (p->get<UiRect>()) top = p;
    }
    return top;
}

// The lines a text takes when wrapped at word boundaries to `width`, as the drawer wraps it, at
// the estimated width of one character; 0 when one word alone is wider than `width`.
int wrappedLines(const std::string& text, float charWidth, float width) {
    const std::size_t perLine = charWidth > 0 ? std::size_t(std::max(0.0f, (width + kSlack) / charWidth)) : 0;
    int lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // One paragraph, greedy word by word (code points, as the estimate counts them).
        std::size_t line = 0;
        bool any = false;
        std::size_t i = start;
        ++lines;
        while (i < end) {
            while (i < end && text[i] == ' ') ++i;
            if (i >= end) break;
            std::size_t word = 0;
            while (i < end && text[i] != ' ') word += (static_cast<unsigned char>(text[i++]) & 0xC0) != 0x80;
            if (word > perLine) return 0;
            if (any && line + 1 + word > perLine) {
                ++lines;
                line = word;
            } else {
                line += (any ? 1 : 0) + word;
            }
            any = true;
        }
        start = end + 1;
    }
    return lines;
}

// False when scroll views round the object clip it away entirely.
bool visibleThroughScrollViews(SceneObject* o, const Rect& box) {
    Rect clip = box;
    for (SceneObject* p = o->parent(); p; p = p->parent())
        if (const ScrollView* sv = p->get<ScrollView>(); sv && sv->enabled())
            if (const UiRect* r = p->get<UiRect>()) {
                const Rect v = r->screenRect();
                const float x0 = std::max(clip.x, v.x), y0 = std::max(clip.y, v.y);
                const float x1 = std::min(clip.xMax(), v.xMax()), y1 = std::min(clip.yMax(), v.yMax());
                if (x1 <= x0 || y1 <= y0) return false;
                clip = Rect(x0, y0, x1 - x0, y1 - y0);
            }
    return true;
}

}  // namespace

LayoutReport checkTextLayout(Engine& engine, Vec2 screen) {
    LayoutReport report;
    const Rect whole(0, 0, screen.x, screen.y);
    for (SceneObject* o : engine.service<UiService>().screenObjects()) {
        const Text* t = o->get<Text>();
        if (!t || !t->enabled() || t->text.empty()) continue;
        const UiRect* ui = o->get<UiRect>();
        const Rect box = ui->screenRect();
        if (!visibleThroughScrollViews(o, box)) continue;
        ++report.texts;
        SceneObject* panel = panelOf(o);
        const Rect outer = panel->get<UiRect>()->screenRect();
        // The drawer wraps a text at its box's width: the lines must fit the box's height.
        const Vec2 line = t->estimatedSize() * ui->scaleFactor();
        const float charWidth = Text::kCharWidth * float(t->fontSize) * ui->scaleFactor();
        const int lines = wrappedLines(t->text, charWidth, box.width);
        const std::string what = fmt::format("\"{}\" in {}", t->text, panel->name());
        if (lines == 0)
            report.problems.push_back(fmt::format("{} has a word wider than its box ({:.0f} wide)", what, box.width));
        else if (float(lines) * line.y > box.height + kSlack)
            report.problems.push_back(fmt::format("{} takes {} line{} of {:.0f}, its box is {:.0f} high", what, lines,
                                                  lines == 1 ? "" : "s", line.y, box.height));
        if (!inside(box, outer)) report.problems.push_back(what + " leaves its panel");
        if (!inside(outer, whole)) report.problems.push_back(what + ": the panel leaves the screen");
    }
    return report;
}

}  // namespace pw::gl
