// Material: a colour, a texture and its placement, shared by name. Every renderer that names the
// same material file holds the same instance, so changing it (customisation, material motion)
// changes every object that uses it; MeshRenderer::material() makes a per-object copy instead.
//
// content/materials/<name>.json: {"color": "#c08040", "texture": "fur", "textureOffset": [0, 0],
// "textureScale": [1, 1]}; textures are PNG files in content/textures/.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pw {

class Material {
public:
    std::string name;
    Color color{1, 1, 1, 1};
    std::string texture;  // name in content/textures without ".png"; empty: plain colour
    Vec2 textureOffset{0, 0};
    Vec2 textureScale{1, 1};
    Color emission{0, 0, 0, 1};  // added after lighting (glowing eyes, magic)

    static void describe(Describe<Material>& d);

    // Properties by the names that animation and game code use: "_Color" (main colour),
    // "_EmissionColor", "_MainTex" (main texture, offset, scale). Other names are kept as plain
    // values, so a driven property that nothing draws still reads back what was set.
    void setColor(std::string_view property, const Color& c);
    Color getColor(std::string_view property) const;
    void setFloat(std::string_view property, float v);
    float getFloat(std::string_view property, float def = 0.0f) const;
    void setTexture(std::string_view property, std::string textureName);
    std::string getTexture(std::string_view property) const;
    void setTextureOffset(std::string_view property, const Vec2& offset);
    Vec2 getTextureOffset(std::string_view property) const;
    void setTextureScale(std::string_view property, const Vec2& scale);
    Vec2 getTextureScale(std::string_view property) const;
    bool hasProperty(std::string_view property) const;

    // A material made in code (placeholders, per-object copies).
    static std::shared_ptr<Material> make(std::string name, const Color& color);

private:
    std::map<std::string, float, std::less<>> m_floats;
    std::map<std::string, Color, std::less<>> m_colors;
    struct TexSlot {
        std::string name;
        Vec2 offset{0, 0}, scale{1, 1};
    };
    std::map<std::string, TexSlot, std::less<>> m_textures;
};

template <>
struct AssetTraits<Material> {
    static constexpr const char* folder = "materials";
    static constexpr const char* extension = ".json";
    static std::shared_ptr<Material> load(const std::filesystem::path& path, std::string& error);
};

}  // namespace pw
