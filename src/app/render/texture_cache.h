// Textures by name from content/textures/<name>.png, uploaded once. A missing or unreadable file
// gives a visible placeholder (magenta and black checks) and one log line per name.
#pragma once
#include <epoxy/gl.h>

#include <filesystem>
#include <string>
#include <unordered_map>

namespace pw::gl {

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    void setFolder(std::filesystem::path folder) { m_folder = std::move(folder); }
    // The texture of that name; an empty name gives plain white (untextured materials).
    GLuint get(const std::string& name);
    // Pixel size of a loaded texture (after get); 1 x 1 for plain white and placeholders.
    void size(const std::string& name, int& width, int& height) const;
    GLuint white();
    GLuint placeholder();
    std::size_t size() const { return m_textures.size(); }
    // Names that fell back to the placeholder.
    std::size_t missingCount() const { return m_missing; }

    // Uploads RGBA pixels with mipmaps; used for loaded files and generated images.
    static GLuint upload(const unsigned char* rgba, int width, int height, bool repeat = true, bool smooth = true);

private:
    std::filesystem::path m_folder;
    std::unordered_map<std::string, GLuint> m_textures;
    std::unordered_map<std::string, std::pair<int, int>> m_sizes;
    GLuint m_white = 0, m_placeholder = 0;
    std::size_t m_missing = 0;
};

}  // namespace pw::gl
