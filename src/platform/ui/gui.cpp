/*
 * Records immediate-mode drawing calls as commands and answers button clicks. State lives in the
 * UI service: the current tint and depth are copied into a command when it is added, so a later
 * setColor or setDepth affects just the commands that follow.
 */
#include "platform/ui/gui.h"

#include "platform/core/reflect_json.h"
#include "platform/ui/ui.h"

namespace pw {

void GuiStyle::describe(Describe<GuiStyle>& d) {
    d.field("fontSize", &GuiStyle::fontSize).range(1, 1000);
    d.field("textColor", &GuiStyle::textColor);
    d.field("alignment", &GuiStyle::alignment);
    d.field("wordWrap", &GuiStyle::wordWrap);
    d.field("bold", &GuiStyle::bold);
    d.field("font", &GuiStyle::font);
    d.field("background", &GuiStyle::background);
}

namespace {
// The returned reference points into the draw list's vector, and the next add may move its
// elements, so callers fill in the command before adding another.
GuiCommand& add(GuiCommand::Kind kind, const Rect& rect) {
    UiService& ui = Ui::service();
    GuiCommand c;
    c.kind = kind;
    c.rect = rect;
    c.color = ui.guiColor;
    c.depth = ui.guiDepth;
    ui.drawList().push_back(std::move(c));
    return ui.drawList().back();
}
}  // namespace

void Gui::label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    GuiCommand& c = add(GuiCommand::Kind::Label, rect);
    // The text is copied because the command is read after the call, when the caller's string may
    // be gone.
    c.text = std::string(text);
    c.style = style;
}

void Gui::texture(const Rect& rect, std::string_view textureName, ScaleMode mode) {
    GuiCommand& c = add(GuiCommand::Kind::Texture, rect);
    c.texture = std::string(textureName);
    c.scaleMode = mode;
}

void Gui::box(const Rect& rect, std::string_view text, const GuiStyle& style) {
    GuiCommand& c = add(GuiCommand::Kind::Box, rect);
    c.text = std::string(text);
    c.style = style;
}

bool Gui::button(const Rect& rect, std::string_view text, const GuiStyle& style) {
    GuiCommand& c = add(GuiCommand::Kind::Button, rect);
    c.text = std::string(text);
    c.style = style;
    // The command is recorded before this test, so a button is drawn whether or not it was hit.
    // Several clicks inside still give a single true.
    for (Vec2 p : Ui::service().guiClicks())
        if (rect.contains(p)) return true;
    return false;
}

Color Gui::color() { return Ui::service().guiColor; }
void Gui::setColor(const Color& c) { Ui::service().guiColor = c; }
int Gui::depth() { return Ui::service().guiDepth; }
void Gui::setDepth(int d) { Ui::service().guiDepth = d; }
const std::vector<GuiCommand>& Gui::drawList() { return Ui::service().drawList(); }

}  // namespace pw
