// UiDrawer: draws the UI model with Dear ImGui's draw lists: the screen objects (panels, images
// with fill amounts, text labels, buttons greyed when not clickable, scroll views clipping their
// content), the on-screen joystick and touch buttons, and the immediate-mode GUI's commands;
// below them the world's flat sprites as the main camera shows them.
// Everything is laid out by the UI model in canvas units and screen pixels; this only paints.
#pragma once
#include <imgui.h>

#include <string>

#include "app/render/texture_cache.h"
#include "platform/core/math.h"
#include "platform/ui/rect.h"
#include "platform/ui/text.h"

namespace pw {
class Engine;
class SceneObject;
}

namespace pw::gl {

struct UiFonts {
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
    float atlasPixels = 32;  // size the atlas was built at
};

class UiDrawer {
public:
    UiDrawer(TextureCache& textures, UiFonts fonts) : m_textures(textures), m_fonts(fonts) {}
    // Paints this frame's UI into `dl` for a screen of `screen` pixels.
    void draw(Engine& engine, ImDrawList* dl, Vec2 screen);

private:
    void drawObject(SceneObject& o, ImDrawList* dl);
    void drawSprites(Engine& engine, ImDrawList* dl);
    void drawGuiCommands(Engine& engine, ImDrawList* dl);
    void image(ImDrawList* dl, const ImVec2& a, const ImVec2& b, const std::string& sprite, ImU32 col);
    void text(ImDrawList* dl, const ImVec2& a, const ImVec2& b, const std::string& s, float px, ImU32 col,
              TextAnchor anchor, bool bold, bool wrap);
    ImVec2 top(const Rect& screenRect) const;  // top-left corner in ImGui coordinates
    ImTextureID tex(const std::string& name);

    TextureCache& m_textures;
    UiFonts m_fonts;
    Vec2 m_screen{0};
    Vec2 m_pointer{-1};     // mouse or first finger, bottom-left origin
    bool m_pointerDown = false;
    bool m_safePalette = false;  // the colour-blind safe colours for bars (a preference)
};

// Points of the visible part of a filled image as a fan: the centre first, then the outline
// points in order (screen coordinates of the rectangle `r`, y up). Radial methods only.
void radialFillFan(const Rect& r, int method, int origin, bool clockwise, float fill, std::vector<Vec2>& out);

}  // namespace pw::gl
