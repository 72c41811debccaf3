#include "customization/characters.h"

namespace customization {

void putTextures(const Items& item) {
    const std::size_t n = std::min(item.Texture_Change_object.size(), item.texture.size());
    for (std::size_t j = 0; j < n; ++j)
        if (pw::Material* m = item.Texture_Change_object[j].get()) m->setTexture("_MainTex", item.texture[j]);
}

void putColour(const Items& item, int n) {
    if (n < 0 || std::size_t(n) >= item.Colorize_Texture.size()) return;
    if (pw::Material* m = item.Texturize_Material.get()) m->setTexture("_MainTex", item.Colorize_Texture[std::size_t(n)]);
}

}  // namespace customization
