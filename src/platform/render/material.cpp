/*
 * Routes property names to storage: the names of the main colour, emission and main texture reach
 * the public fields, and other names go to maps whose entries are created by the first write.
 * Getters follow the same routing, so a value reads back through the name that set it, and a name
 * that was not set yields a default. Loading fills the public fields from JSON through describe
 * and leaves the maps empty.
 */
#include "platform/render/material.h"

#include "platform/core/loader.h"
#include "platform/core/reflect_json.h"

namespace pw {

namespace {
// These aliases share one field, so a colour set as "_BaseColor" also reads back as "_Color".
bool isMainColor(std::string_view p) { return p == "_Color" || p == "_BaseColor" || p == "_TintColor"; }
bool isMainTex(std::string_view p) { return p == "_MainTex" || p == "_BaseMap"; }
}  // namespace

void Material::describe(Describe<Material>& d) {
    d.field("color", &Material::color);
    d.field("texture", &Material::texture);
    d.field("textureOffset", &Material::textureOffset);
    d.field("textureScale", &Material::textureScale);
    d.field("emission", &Material::emission);
}

void Material::setColor(std::string_view p, const Color& c) {
    if (isMainColor(p)) color = c;
    else if (p == "_EmissionColor") emission = c;
    else m_colors[std::string(p)] = c;
}

Color Material::getColor(std::string_view p) const {
    if (isMainColor(p)) return color;
    if (p == "_EmissionColor") return emission;
    // The maps compare with std::less<>, so a string_view is looked up without building a
    // std::string.
    auto it = m_colors.find(p);
    return it == m_colors.end() ? Color(0, 0, 0, 0) : it->second;
}

void Material::setFloat(std::string_view p, float v) { m_floats[std::string(p)] = v; }

float Material::getFloat(std::string_view p, float def) const {
    auto it = m_floats.find(p);
    return it == m_floats.end() ? def : it->second;
}

// Writing one texture property of a new name creates its slot; the others keep an empty name,
// offset 0 and scale 1.
void Material::setTexture(std::string_view p, std::string textureName) {
    if (isMainTex(p)) texture = std::move(textureName);
    else m_textures[std::string(p)].name = std::move(textureName);
}

std::string Material::getTexture(std::string_view p) const {
    if (isMainTex(p)) return texture;
    auto it = m_textures.find(p);
    return it == m_textures.end() ? std::string() : it->second.name;
}

void Material::setTextureOffset(std::string_view p, const Vec2& o) {
    if (isMainTex(p)) textureOffset = o;
    else m_textures[std::string(p)].offset = o;
}

Vec2 Material::getTextureOffset(std::string_view p) const {
    if (isMainTex(p)) return textureOffset;
    auto it = m_textures.find(p);
    return it == m_textures.end() ? Vec2(0) : it->second.offset;
}

void Material::setTextureScale(std::string_view p, const Vec2& s) {
    if (isMainTex(p)) textureScale = s;
    else m_textures[std::string(p)].scale = s;
}

Vec2 Material::getTextureScale(std::string_view p) const {
    if (isMainTex(p)) return textureScale;
    auto it = m_textures.find(p);
    return it == m_textures.end() ? Vec2(1) : it->second.scale;
}

// The built-in names are present even when nothing was set. Other names count once written, even
// if only a texture offset was given.
bool Material::hasProperty(std::string_view p) const {
    return isMainColor(p) || isMainTex(p) || p == "_EmissionColor" || m_floats.count(p) || m_colors.count(p) ||
           m_textures.count(p);
}

std::shared_ptr<Material> Material::make(std::string name, const Color& c) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = c;
    return m;
}

std::shared_ptr<Material> AssetTraits<Material>::load(const std::filesystem::path& path, std::string& error) {
    Loader loader;
    auto json = loader.parseFile(path);
    if (!json) {
        // The loader's first message is reported; the generic text covers a failure that left
        // none.
        error = loader.errorTexts().empty() ? "cannot read " + path.string() : loader.errorTexts().front();
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    // The described fields do not include the name, so the file stem supplies it: stone.json
    // becomes "stone".
    m->name = path.stem().string();
    LoadContext ctx;
    ctx.file = path.string();
    if (!readDescribed(*m, *json, ctx, "")) {
        error = ctx.errors.empty() ? "bad material " + path.string() : ctx.errors.front().text();
        return nullptr;
    }
    return m;
}

}  // namespace pw
