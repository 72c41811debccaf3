/*
 * Hands out OpenGL textures by name, loading each PNG on its first request and answering later
 * ones from m_textures. A name that fails is stored too, under a shared placeholder, so it warns
 * and counts in m_missing once rather than on each lookup. Loading, building the two fallback
 * textures and destruction all call OpenGL, so they need a current context.
 */
#include "app/render/texture_cache.h"

#include <stb_image.h>

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/log.h"

namespace pw::gl {

// Several failed names can share the placeholder's id, so the loop skips it and it is deleted once
// at the end.
TextureCache::~TextureCache() {
    for (auto& [name, id] : m_textures)
        if (id != m_placeholder) glDeleteTextures(1, &id);
    if (m_white) glDeleteTextures(1, &m_white);
    if (m_placeholder) glDeleteTextures(1, &m_placeholder);
}

// Expects w * h * 4 bytes, and leaves the new texture bound to GL_TEXTURE_2D on the active unit.
GLuint TextureCache::upload(const unsigned char* rgba, int w, int h, bool repeat, bool smooth) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return id;
}

GLuint TextureCache::white() {
    if (!m_white) {
        const unsigned char px[4] = {255, 255, 255, 255};
        m_white = upload(px, 1, 1);
    }
    return m_white;
}

GLuint TextureCache::placeholder() {
    if (!m_placeholder) {
        std::vector<unsigned char> px(8 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Halving the coordinates gives squares of 2x2 texels: (2,0) sums to 1 and is
                // dark, (2,2) sums to 2 and is magenta.
                bool on = ((x / 2) + (y / 2)) % 2 == 0;
                unsigned char* p = &px[std::size_t(y * 8 + x) * 4];
                p[0] = on ? 255 : 20, p[1] = on ? 0 : 20, p[2] = on ? 255 : 20, p[3] = 255;
            }
        m_placeholder = upload(px.data(), 8, 8, true, false);
    }
    return m_placeholder;
}

// Loads nothing: a name that get has not loaded from disk, or that failed, reports 1x1.
void TextureCache::size(const std::string& name, int& width, int& height) const {
    auto it = m_sizes.find(name);
    width = it == m_sizes.end() ? 1 : it->second.first;
    height = it == m_sizes.end() ? 1 : it->second.second;
}

GLuint TextureCache::get(const std::string& name) {
    if (name.empty()) return white();
    auto it = m_textures.find(name);
    if (it != m_textures.end()) return it->second;
    GLuint id = 0;
    // Checked before the name becomes part of a path, so a rejected name never reaches the disk.
    if (!AssetCache::validName(name)) {
        log::warn("render", "texture \"{}\": not a valid texture name; drawing a placeholder", name);
    } else {
        auto path = m_folder / (name + ".png");
        int w = 0, h = 0, n = 0;
        // The final 4 forces RGBA output, as upload expects; n receives the file's own channel
        // count.
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (data) {
            id = upload(data, w, h);
            m_sizes[name] = {w, h};
            stbi_image_free(data);
        } else {
            log::warn("render", "texture \"{}\": cannot load {} ({}); drawing a placeholder", name, path.string(),
                      stbi_failure_reason() ? stbi_failure_reason() : "unknown reason");
        }
    }
    // Still 0 when the name was rejected or the image failed to load.
    if (!id) {
        id = placeholder();
        ++m_missing;
    }
    m_textures.emplace(name, id);
    return id;
}

}  // namespace pw::gl
