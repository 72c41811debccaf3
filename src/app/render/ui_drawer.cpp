/*
 * Paints one frame into an ImGui draw list from back to front: world sprites, screen objects in
 * the order the UI service lists them, the focus frame, then the immediate-mode commands. draw()
 * first stores the screen size, pointer state and palette choice, which the other drawing methods
 * read, so it has to be the way in. Screen rectangles, projected points and the pointer have y up
 * while ImGui has y down, so they are flipped with the screen height just before drawing; GUI
 * command rectangles are used unflipped. Textures are looked up by name in the shared cache as
 * each item is painted.
 */
#include "app/render/ui_drawer.h"

#include <algorithm>
#include <cmath>

#include "game/preferences.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/input/touch_button.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace pw::gl {

namespace {

constexpr float kPi = 3.14159265358979f;

// The colour-blind safe palette for bars: red and green, which many players cannot tell apart,
// become orange and blue; other colours stay.
Color safeColour(Color c) {
    // Red has to lead both other channels by more than 0.2, so (0.8, 0.2, 0.2) turns orange while
    // a yellow such as (1, 0.9, 0) stays. Alpha is kept, so fades still work.
    if (c.r > c.g + 0.2f && c.r > c.b + 0.2f) return Color(0.95f, 0.55f, 0.0f, c.a);
    // Green needs a clear lead over red but any lead over blue: (0.3, 0.8, 0.3) turns blue.
    if (c.g > c.r + 0.15f && c.g > c.b) return Color(0.1f, 0.45f, 0.95f, c.a);
    return c;
}

ImU32 toU32(const Color& c) {
    // Clamping keeps an out-of-range channel from spilling into its neighbour's byte, and adding
    // 0.5 rounds to nearest: 0.5 gives 128.
    auto b = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// The point where a ray from `c` at `angle` (radians, 0 = +x, counter-clockwise, y up) leaves `r`.
Vec2 rayToRect(const Rect& r, Vec2 c, float angle) {
    Vec2 d(std::cos(angle), std::sin(angle));
    // Each side the ray heads towards gives a distance t, and the smallest is the first side
    // crossed. From the centre of a 100 x 50 rectangle at angle 0, only the right side counts: t =
    // 50. The 1e-6 limits skip sides the ray runs nearly parallel to, which would divide by almost
    // zero.
    float t = 1e9f;
    if (d.x > 1e-6f) t = std::min(t, (r.xMax() - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (r.x - c.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (r.yMax() - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (r.y - c.y) / d.y);
    // A centre lying on an edge with the ray heading out through that edge gives t = 0, so the
    // result is the centre itself.
    return c + d * std::max(t, 0.0f);
}

// A screen object turns about the screen axis by its local rotation's z angle (degrees, counter-
// clockwise with y up), about its rectangle's centre, and carries its children with it: the
// minimap turns this way with the player's heading, or its arrow does.
float turnOf(const SceneObject& o) {
    const float z = o.transform().localEulerAngles().z;
    // Angles within 1e-4 degrees of 0 or 360 become exactly 0, so callers can compare with 0 and
    // rounding noise does not send an upright image down the turned path.
    return std::abs(z) < 1e-4f || std::abs(z - 360.0f) < 1e-4f ? 0.0f : z * kPi / 180.0f;
}

bool turned(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (turnOf(*p) != 0.0f) return true;
    return false;
}

// A screen point (y up) of `o`'s rectangle where the turns of `o` and its parents put it.
Vec2 turnPoint(const SceneObject& o, Vec2 p) {
    // Turns are applied from the object outwards. Every pivot is the centre of an unturned
    // rectangle, so the object's own turn must come before its parent's; the other order would
    // move the point away from the pivot it belongs to.
    for (const SceneObject* q = &o; q; q = q->parent()) {
        const float a = turnOf(*q);
        if (a == 0.0f) continue;
        const UiRect* r = q->get<UiRect>();
        // Without a rectangle there is no centre to turn about, so this level leaves the point
        // where it is.
        if (!r) continue;
        const Vec2 c = r->screenRect().center();
        const float cs = std::cos(a), sn = std::sin(a);
        const Vec2 d = p - c;
        // The usual counter-clockwise rotation with y up: at 90 degrees an offset of (10, 0)
        // becomes (0, 10).
        p = c + Vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
    }
    return p;
}

}  // namespace

void radialFillFan(const Rect& r, int method, int origin, bool clockwise, float fill, std::vector<Vec2>& out) {
    // The caller's vector is reused, so old points go first; a fill of 0 or less leaves it empty,
    // which callers must allow for.
    out.clear();
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill <= 0) return;
    Vec2 centre = r.center();
    float start = 0, sweep = 2 * kPi;
    // Wraps any origin into 0 to 3, negative ones too, so the table lookups stay in range: 5
    // becomes 1 and -1 becomes 3.
    origin = ((origin % 4) + 4) % 4;
    if (method == int(FillMethod::Radial360)) {
        // Origins: bottom, right, top, left; the first edge points that way from the centre.
        const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};
        start = starts[origin];
    } else if (method == int(FillMethod::Radial180)) {
        // The centre sits on the origin's edge and the fill sweeps the half facing in.
        const Vec2 centres[4] = {{r.center().x, r.y}, {r.x, r.center().y}, {r.center().x, r.yMax()}, {r.xMax(), r.center().y}};
        // These are the first edges of a clockwise fill. From the bottom edge it starts pointing
        // left (pi) and passes up to the right (0), staying inside the rectangle.
        const float starts[4] = {kPi, kPi / 2, 0, -kPi / 2};
        centre = centres[origin];
        start = starts[origin];
        sweep = kPi;
        // A counter-clockwise fill starts at the other end. The negative sweep cancels the -1
        // direction set below, so from the bottom it runs from 2 pi to 3 pi: right, up, left.
        // Setting clockwise to true keeps the direction from being reversed twice.
        if (!clockwise) start += sweep, sweep = -sweep;
        clockwise = true;
    } else {
        // Radial90: the centre is a corner (bottom-left, top-left, top-right, bottom-right).
        const Vec2 corners[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
        const float starts[4] = {kPi / 2, 0, -kPi / 2, kPi};
        centre = corners[origin];
        start = starts[origin];
        sweep = kPi / 2;
        // The same reversal for a quarter: from the bottom-left corner the fill runs from 0 up to
        // pi / 2 instead of down from pi / 2 to 0. Subtracting the sweep lands on the clockwise
        // fill's last edge.
        if (!clockwise) start -= sweep, sweep = -sweep;
        clockwise = true;
    }
    float dir = clockwise ? -1.0f : 1.0f;
    // The segment count follows the angle covered, about 48 for a whole turn and at least 2. A
    // quarter sweep at fill 0.5 gives 48 * 0.5 / 4 + 1 = 7 segments, hence 8 outline points after
    // the centre.
    const int steps = std::max(2, int(48 * fill * std::abs(sweep) / (2 * kPi)) + 1);
    out.push_back(centre);
    for (int i = 0; i <= steps; ++i) {
        float a = start + dir * sweep * fill * float(i) / float(steps);
        out.push_back(rayToRect(r, centre, a));
    }
}

// ImGui measures down from the top, so the upper edge yMax becomes the smaller y: on a 1080 pixel
// high screen a rectangle at y 100, 50 high, starts at 930.
ImVec2 UiDrawer::top(const Rect& r) const { return ImVec2(r.x, m_screen.y - r.yMax()); }

ImTextureID UiDrawer::tex(const std::string& name) {
    // The GL name is widened to pointer size before the cast to ImGui's texture handle.
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(m_textures.get(name)));
}

void UiDrawer::image(ImDrawList* dl, const ImVec2& a, const ImVec2& b, const std::string& sprite, ImU32 col) {
    if (sprite.empty()) dl->AddRectFilled(a, b, col);  // the font atlas's white: no texture switch
    else dl->AddImage(tex(sprite), a, b, ImVec2(0, 0), ImVec2(1, 1), col);
}

void UiDrawer::text(ImDrawList* dl, const ImVec2& a, const ImVec2& b, const std::string& s, float px, ImU32 col,
                    TextAnchor anchor, bool bold, bool wrap) {
    if (s.empty() || px <= 0) return;
    // Bold text falls back to the regular font, and then to ImGui's current one, so a font that
    // was not set still leaves readable text.
    ImFont* font = bold && m_fonts.bold ? m_fonts.bold : m_fonts.regular;
    if (!font) font = ImGui::GetFont();
    // A wrap width of 0 means no wrapping to ImGui, so a wrapped box of no width asks for 1 pixel
    // instead of switching wrapping off.
    const float wrapWidth = wrap ? std::max(1.0f, b.x - a.x) : 0.0f;
    ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, wrapWidth, s.c_str());
    // The anchor is read as a cell of a 3 x 3 grid, row by row from the top left: 5 gives column 2
    // and row 1, right-aligned and vertically centred. This depends on the order of the TextAnchor
    // values.
    const int col3 = int(anchor) % 3, row3 = int(anchor) / 3;
    float x = col3 == 0 ? a.x : col3 == 1 ? (a.x + b.x - size.x) * 0.5f : b.x - size.x;
    float y = row3 == 0 ? a.y : row3 == 1 ? (a.y + b.y - size.y) * 0.5f : b.y - size.y;
    // Whole pixel positions keep the glyphs sharp; centring alone can land on half pixels.
    dl->AddText(font, px, ImVec2(std::floor(x), std::floor(y)), col, s.c_str(), nullptr, wrapWidth);
}

// Paints one object in fixed layers, each over the one before: panel, image, joystick, touch
// button, text. drewSurface records that a panel or image serves as the background, so the drawn
// circles of the stick and touch button are left out.
void UiDrawer::drawObject(SceneObject& o, ImDrawList* dl) {
    // One pass over the components finds what this object shows.
    const UiRect* rt = nullptr;
    const Button* button = nullptr;
    const Panel* panel = nullptr;
    const Image* im = nullptr;
    const Joystick* joy = nullptr;
    const TouchButton* touch = nullptr;
    const Text* label = nullptr;
    // The first usable component of each kind wins and later ones are ignored. Disabled graphics
    // are passed over, but a disabled Button is still kept because it has to grey the object.
    for (const auto& c : o.components()) {
        Component* p = c.get();
        if (p->destroyed()) continue;
        if (auto* g = dynamic_cast<Graphic*>(p)) {
            if (!g->enabled()) continue;
            if (auto* x = dynamic_cast<Image*>(g)) im = im ? im : x;
            else if (auto* x = dynamic_cast<Text*>(g)) label = label ? label : x;
            else if (auto* x = dynamic_cast<Panel*>(g)) panel = panel ? panel : x;
            else if (auto* x = dynamic_cast<Joystick*>(g)) joy = joy ? joy : x;
            else if (auto* x = dynamic_cast<TouchButton*>(g)) touch = touch ? touch : x;
        } else if (auto* x = dynamic_cast<UiRect*>(p)) {
            rt = rt ? rt : x;
        } else if (auto* x = dynamic_cast<Button*>(p)) {
            button = button ? button : x;
        }
    }
    // Without a rectangle there is nowhere to draw, so the object's graphics are skipped.
    if (!rt) return;
    const Rect r = rt->screenRect();
    const ImVec2 a = top(r), b(a.x + r.width, a.y + r.height);
    const float scale = rt->scaleFactor();
    // A button is shown greyed when it does not take presses, darker while the pointer holds it.
    Color shade(1);
    // The greyed state is tested first, so a button that takes no presses does not darken under
    // the pointer.
    if (button && (!button->interactable || !button->enabled())) shade = Color(0.55f, 0.55f, 0.55f, 0.75f);
    else if (button && m_pointerDown && r.contains(m_pointer)) shade = Color(0.78f, 0.78f, 0.78f, 1);

    bool drewSurface = false;
    if (const Panel* p = panel) {
        image(dl, a, b, p->sprite, toU32(p->color * shade));
        drewSurface = true;
    }
    if (im && turned(o)) {
        // A turned image is drawn whole as a quad through the turns above it.
        drewSurface = true;
        // The corners run clockwise from the top left to match the texture coordinates passed
        // below. They are turned with y up and flipped afterwards; flipping first would reverse
        // the direction of the turn.
        const Vec2 corners[4] = {{r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}, {r.x, r.y}};
        ImVec2 q[4];
        for (int k = 0; k < 4; ++k) {
            const Vec2 p = turnPoint(o, corners[k]);
            q[k] = ImVec2(p.x, m_screen.y - p.y);
        }
        const ImU32 col = toU32(im->color * shade);
        if (im->sprite.empty()) dl->AddQuadFilled(q[0], q[1], q[2], q[3], col);
        else dl->AddImageQuad(tex(im->sprite), q[0], q[1], q[2], q[3], ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1), col);
        // Clearing im keeps the upright path below from painting the image a second time.
        im = nullptr;
    }
    if (im) {
        drewSurface = true;
        // The palette is chosen from the image's own colour before shading. Greying scales the
        // gaps between channels, so a red lead of 0.3 would shrink to 0.165 and miss the 0.2 test.
        const ImU32 col = toU32((im->type == ImageType::Filled && m_safePalette ? safeColour(im->color) : im->color) * shade);
        float fill = im->visibleFill();
        ImVec2 ia = a, ib = b;
        if (im->preserveAspect && !im->sprite.empty()) {
            int tw = 1, th = 1;
            // The size is known only after get has loaded the texture, so this call must come
            // first. A 200 x 100 texture in a 100 x 100 rectangle then has s = 0.5 and is drawn
            // 100 x 50, with 25 pixels free above and below.
            m_textures.get(im->sprite);
            m_textures.size(im->sprite, tw, th);
            float s = std::min(r.width / float(tw), r.height / float(th));
            float w = float(tw) * s, h = float(th) * s;
            ia = ImVec2(a.x + (r.width - w) * 0.5f, a.y + (r.height - h) * 0.5f);
            ib = ImVec2(ia.x + w, ia.y + h);
        }
        // A fill of 0 draws nothing, yet drewSurface stays set, so an emptied image still counts
        // as the background.
        if (fill >= 1.0f) {
            image(dl, ia, ib, im->sprite, col);
        } else if (fill > 0.0f && (im->fillMethod == FillMethod::Horizontal || im->fillMethod == FillMethod::Vertical)) {
            // The rectangle and its texture coordinates are cut by the same share, so the picture
            // is uncovered rather than squeezed. At fill 0.25 a 200 pixel wide image with origin 1
            // covers x from 150 to 200 with u from 0.75 to 1; otherwise it covers 0 to 50 with u
            // from 0 to 0.25.
            ImVec2 ua(0, 0), ub(1, 1), pa = ia, pb = ib;
            if (im->fillMethod == FillMethod::Horizontal) {
                float w = (ib.x - ia.x) * fill;
                if (im->fillOrigin == 1) pa.x = ib.x - w, ua.x = 1 - fill;
                else pb.x = ia.x + w, ub.x = fill;
            } else {
                float h = (ib.y - ia.y) * fill;
                // Vertical origin 0 is the bottom: in top-down coordinates it grows upwards.
                if (im->fillOrigin == 1) pb.y = ia.y + h, ub.y = fill;
                else pa.y = ib.y - h, ua.y = 1 - fill;
            }
            if (im->sprite.empty()) dl->AddRectFilled(pa, pb, col);
            else dl->AddImage(tex(im->sprite), pa, pb, ua, ub, col);
        } else if (fill > 0.0f) {
            std::vector<Vec2> fan;
            // The fan is worked out with y up, so the rectangle, perhaps already narrowed to the
            // texture's aspect, is turned back from ImGui coordinates.
            Rect ir(ia.x, m_screen.y - ib.y, ib.x - ia.x, ib.y - ia.y);
            radialFillFan(ir, int(im->fillMethod), im->fillOrigin, im->fillClockwise, fill, fan);
            const bool textured = !im->sprite.empty();
            // Raw triangles use the draw list's current texture, so the sprite's is pushed and
            // must be popped again. Without a sprite the font atlas's white pixel gives the flat
            // colour.
            if (textured) dl->PushTextureID(tex(im->sprite));
            const ImVec2 uvWhite = ImGui::GetFontTexUvWhitePixel();
            // A centre and n outline points make n - 1 triangles: 9 points give 7 triangles and 21
            // indices. An empty fan gives -2 and is skipped.
            const int tris = int(fan.size()) - 2;
            if (tris > 0) {
                dl->PrimReserve(tris * 3, int(fan.size()));
                // The base index is read after PrimReserve, which can restart vertex numbering for
                // a large list, and before the vertices are written, which advances it. The writes
                // below must match the reserved counts exactly.
                const ImDrawIdx base = ImDrawIdx(dl->_VtxCurrentIdx);
                for (const Vec2& p : fan) {
                    ImVec2 pos(p.x, m_screen.y - p.y);
                    // The texture coordinate follows from where the point lies in the rectangle,
                    // with v flipped because the texture's top row is at v = 0. The lower limit on
                    // the size prevents division by zero.
                    ImVec2 uv = textured ? ImVec2((p.x - ir.x) / std::max(ir.width, 1e-3f), 1 - (p.y - ir.y) / std::max(ir.height, 1e-3f)) : uvWhite;
                    dl->PrimWriteVtx(pos, uv, col);
                }
                for (int t = 0; t < tris; ++t) {
                    dl->PrimWriteIdx(base);
                    dl->PrimWriteIdx(ImDrawIdx(base + t + 1));
                    dl->PrimWriteIdx(ImDrawIdx(base + t + 2));
                }
            }
            if (textured) dl->PopTextureID();
        }
    }
    if (const Joystick* j = joy) {
        // The base ring in the stick's colour and the knob where the finger holds it.
        const ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        // A set radius is in canvas units and needs the scale; otherwise the stick reaches to half
        // the rectangle's shorter side.
        const float reach = j->radius > 0 ? j->radius * scale : 0.5f * std::min(r.width, r.height);
        if (!drewSurface) {
            dl->AddCircleFilled(c, reach, toU32(j->color * Color(1, 1, 1, 0.35f)), 40);
            dl->AddCircle(c, reach, toU32(j->color), 40, 3.0f * scale);
        }
        const Vec2 v = j->value();
        // The stick's y is up, so it is subtracted. A value of 1 on one axis puts the knob's
        // centre on the ring.
        const ImVec2 k(c.x + v.x * reach, c.y - v.y * reach);
        const float kr = reach * 0.45f;
        if (!j->knobSprite.empty()) dl->AddImage(tex(j->knobSprite), ImVec2(k.x - kr, k.y - kr), ImVec2(k.x + kr, k.y + kr));
        else dl->AddCircleFilled(k, kr, toU32(j->color * Color(1, 1, 1, j->held() ? 0.95f : 0.7f)), 32);
    }
    if (const TouchButton* t = touch; t && !drewSurface) {
        const ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        const float rad = 0.5f * std::min(r.width, r.height);
        dl->AddCircleFilled(c, rad, toU32(t->color * Color(1, 1, 1, t->held() ? 0.85f : 0.45f)), 40);
        dl->AddCircle(c, rad, toU32(t->color), 40, 2.0f * scale);
        // The caption is the first of label, button name and key name that is not empty, the key
        // name being the last resort even when empty.
        const std::string& label = !t->label.empty() ? t->label : t->buttonName.empty() ? t->keyName : t->buttonName;
        text(dl, ImVec2(c.x - rad, c.y - rad), ImVec2(c.x + rad, c.y + rad), label, 0.32f * rad, IM_COL32_WHITE,
             TextAnchor::MiddleCenter, true, false);
    }
    if (const Text* t = label)
        text(dl, a, b, t->text, float(t->fontSize) * scale, toU32(t->color * (button ? Color(1, 1, 1, shade.a) : Color(1))),
             t->alignment, t->bold, true);
}

void UiDrawer::drawGuiCommands(Engine& engine, ImDrawList* dl) {
    const auto& cmds = engine.service<UiService>().drawList();
    if (cmds.empty()) return;
    // A lower depth is drawn on top; calls of one depth keep their order.
    std::vector<const GuiCommand*> order;
    order.reserve(cmds.size());
    // Pointers are sorted instead of the commands themselves; they stay valid because the list is
    // not changed while it is drawn.
    for (const auto& c : cmds) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const GuiCommand* x, const GuiCommand* y) { return x->depth > y->depth; });
    const float guiScale = 1.0f;  // the immediate-mode GUI works in screen pixels
    for (const GuiCommand* c : order) {
        ImVec2 a(c->rect.x, c->rect.y), b(c->rect.x + c->rect.width, c->rect.y + c->rect.height);
        const float px = float(c->style.fontSize) * guiScale;
        switch (c->kind) {
            case GuiCommand::Kind::Texture: {
                if (c->texture.empty()) break;
                ImVec2 ta = a, tb = b, ua(0, 0), ub(1, 1);
                int tw = 1, th = 1;
                m_textures.get(c->texture);
                m_textures.size(c->texture, tw, th);
                const float rw = c->rect.width, rh = c->rect.height;
                // The two aspect ratios decide which side limits the picture; a height of zero
                // counts as ratio 1 to avoid the division.
                const float ra = rh > 0 ? rw / rh : 1, ta_ = th > 0 ? float(tw) / float(th) : 1;
                if (c->scaleMode == ScaleMode::ScaleToFit) {
                    // A square texture in a 200 x 100 rectangle has ratios 1 and 2, so the height
                    // limits it: it is drawn 100 x 100 with 50 pixels free on either side.
                    float w = ra > ta_ ? rh * ta_ : rw, h = ra > ta_ ? rh : rw / ta_;
                    ta = ImVec2(a.x + (rw - w) * 0.5f, a.y + (rh - h) * 0.5f);
                    tb = ImVec2(ta.x + w, ta.y + h);
                } else if (c->scaleMode == ScaleMode::ScaleAndCrop) {
                    // Cropping keeps the full rectangle and narrows the texture coordinates
                    // instead. The same square texture in 200 x 100 gives v = 0.5, so its middle
                    // half, from 0.25 to 0.75, is shown. Other scale modes stretch the whole
                    // texture.
                    if (ra > ta_) {
                        float v = ta_ / ra;
                        ua.y = (1 - v) * 0.5f, ub.y = 1 - ua.y;
                    } else {
                        float u = ra / ta_;
                        ua.x = (1 - u) * 0.5f, ub.x = 1 - ua.x;
                    }
                }
                dl->AddImage(tex(c->texture), ta, tb, ua, ub, toU32(c->color));
                break;
            }
            case GuiCommand::Kind::Box:
                dl->AddRectFilled(a, b, toU32(Color(0.1f, 0.1f, 0.1f, 0.7f) * c->color), 4.0f);
                dl->AddRect(a, b, toU32(Color(1, 1, 1, 0.35f) * c->color), 4.0f);
                text(dl, a, b, c->text, px, toU32(c->style.textColor), TextAnchor::UpperCenter, c->style.bold, c->style.wordWrap);
                break;
            case GuiCommand::Kind::Button: {
                // The pointer's y is flipped to match the command's rectangle. The right and
                // bottom edges are left out, so two buttons that touch do not both light up.
                bool over = m_pointer.x >= a.x && m_pointer.x < b.x && (m_screen.y - m_pointer.y) >= a.y && (m_screen.y - m_pointer.y) < b.y;
                Color fill = over ? (m_pointerDown ? Color(0.2f, 0.35f, 0.6f, 0.95f) : Color(0.3f, 0.45f, 0.7f, 0.9f)) : Color(0.22f, 0.3f, 0.45f, 0.85f);
                dl->AddRectFilled(a, b, toU32(fill * c->color), 6.0f);
                text(dl, a, b, c->text, px, toU32(c->style.textColor), TextAnchor::MiddleCenter, c->style.bold, false);
                break;
            }
            case GuiCommand::Kind::Label:
                if (!c->style.background.empty()) dl->AddImage(tex(c->style.background), a, b);
                text(dl, a, b, c->text, px, toU32(c->style.textColor), c->style.alignment, c->style.bold, c->style.wordWrap);
                break;
        }
    }
}

void UiDrawer::drawSprites(Engine& engine, ImDrawList* dl) {
    const Camera* view = Camera::main();
    if (!view) return;
    struct Shown {
        const SpriteRenderer* sr;
        float depth;
    };
    std::vector<Shown> shown;
    for (const auto& o : engine.objects()) {
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        const SpriteRenderer* sr = o->get<SpriteRenderer>();
        if (!sr || !sr->enabled()) continue;
        // The z of the projected point serves as the distance in front of the camera; sprites at
        // or behind it are dropped, as their projection would be meaningless.
        const float depth = view->worldToScreenPoint(o->transform().position()).z;
        if (depth > 0) shown.push_back({sr, depth});
    }
    // Lower orders first; within an order, farther first.
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
        return a.sr->sortingOrder != b.sr->sortingOrder ? a.sr->sortingOrder < b.sr->sortingOrder : a.depth > b.depth;
    });
    for (const Shown& s : shown) {
        const Transform& t = s.sr->transform();
        const Vec3 scale = t.lossyScale();
        const Vec3 c = t.position();
        // A negative scale would swap the corners, so its size alone is used; a mirrored sprite
        // covers the same area.
        const float hx = 0.5f * s.sr->size.x * std::abs(scale.x), hy = 0.5f * s.sr->size.y * std::abs(scale.y);
        // Two opposite corners in the world's XY plane are projected and span an upright screen
        // rectangle; the object's rotation is not used.
        const Vec3 lo = view->worldToScreenPoint(c - Vec3(hx, hy, 0));
        const Vec3 hi = view->worldToScreenPoint(c + Vec3(hx, hy, 0));
        image(dl, ImVec2(lo.x, m_screen.y - hi.y), ImVec2(hi.x, m_screen.y - lo.y), s.sr->sprite, toU32(s.sr->color));
    }
}

void UiDrawer::draw(Engine& engine, ImDrawList* dl, Vec2 screen) {
    m_screen = screen;
    m_safePalette = prefs::on(prefs::ColourBlind);
    // The world's flat sprites (the care view) stand behind every screen object.
    drawSprites(engine, dl);
    // Without an input service the last pointer state stays. A touch replaces the mouse, and its
    // presence alone counts as pressed.
    if (auto* in = engine.findService<InputService>()) {
        m_pointer = in->mousePosition();
        m_pointerDown = in->mouseButton(0);
        if (!in->touches().empty()) {
            m_pointer = in->touches().front().position;
            m_pointerDown = true;
        }
    }
    UiService& ui = engine.service<UiService>();
    // Scroll views clip what lies inside them to their own rectangle.
    std::vector<SceneObject*> objects = ui.screenObjects();
    for (SceneObject* o : objects) {
        Rect clip(0, 0, screen.x, screen.y);
        bool clipped = false;
        // The walk starts at the parent, so a scroll view does not clip its own graphics, and
        // nested views narrow the area step by step. Spans 0 to 400 and 300 to 600 leave 300 to
        // 400; spans that do not meet give a width of 0.
        for (SceneObject* p = o->parent(); p; p = p->parent())
            if (const ScrollView* sv = p->get<ScrollView>(); sv && sv->enabled())
                if (const UiRect* pr = p->get<UiRect>()) {
                    Rect v = pr->screenRect();
                    float x0 = std::max(clip.x, v.x), y0 = std::max(clip.y, v.y);
                    float x1 = std::min(clip.xMax(), v.xMax()), y1 = std::min(clip.yMax(), v.yMax());
                    clip = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
                    clipped = true;
                }
        if (clipped) {
            // Objects scrolled wholly out of view are skipped before anything is pushed, which
            // keeps the clip stack balanced.
            if (clip.width <= 0 || clip.height <= 0) continue;
            ImVec2 ca = top(clip);
            dl->PushClipRect(ca, ImVec2(ca.x + clip.width, ca.y + clip.height), true);
        }
        drawObject(*o, dl);
        if (clipped) dl->PopClipRect();
    }
    // The keyboard and controller focus: a bright frame round the focused button.
    if (SceneObject* f = ui.focused())
        if (const UiRect* fr = f->get<UiRect>()) {
            const Rect r = fr->screenRect();
            const ImVec2 a = top(r);
            // The frame is moved outwards by its own thickness so that it surrounds the button,
            // and stays at least 2 pixels thick on small screens. All clips are popped by now, so
            // a scroll view does not cut it.
            const float w = std::max(2.0f, 4.0f * fr->scaleFactor());
            dl->AddRect(ImVec2(a.x - w, a.y - w), ImVec2(a.x + r.width + w, a.y + r.height + w), IM_COL32(255, 210, 40, 255),
                        0.0f, 0, w);
        }
    drawGuiCommands(engine, dl);
}

}  // namespace pw::gl
