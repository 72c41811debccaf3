/*
 * Registers the members of the catalogue records with the reflection layer, each under a string
 * name, and puts an item's look on its materials. The describe functions carry no catalogue data
 * themselves. The two helpers read a filled-in Items record and write only to the "_MainTex" slot
 * of the materials it refers to, so they keep no state and can be called again for the same item.
 */
#include "customization/characters.h"

#include "platform/core/reflect_json.h"

void Items::describe(pw::Describe<Items>& d) {
    d.field("Type", &Items::Type);
    d.field("Name", &Items::Name);
    d.field("sprites", &Items::sprites);
    d.field("Texture_Change_object", &Items::Texture_Change_object);
    d.field("texture", &Items::texture);
    d.field("Object", &Items::Object);
    d.field("is_colorizeable", &Items::is_colorizeable);
    d.field("Texture_buttons_panel", &Items::Texture_buttons_panel);
    d.field("Texturize_Material", &Items::Texturize_Material);
    d.field("Colorize_Texture", &Items::Colorize_Texture);
    d.field("inner_button", &Items::inner_button);
    d.field("Coin_price", &Items::Coin_price).range(0, 1'000'000'000);
}

void Categories::describe(pw::Describe<Categories>& d) {
    d.field("Name", &Categories::Name);
    d.field("MainButton", &Categories::MainButton);
    d.field("Item", &Categories::Item);
}

void Characters::describe(pw::Describe<Characters>& d) {
    d.field("Character", &Characters::Character);
    d.field("Arrow", &Characters::Arrow);
    d.field("isunlock", &Characters::isunlock);
    d.field("ispurchaseable", &Characters::ispurchaseable);
    d.field("Price", &Characters::Price).range(0, 1'000'000'000);
    d.field("isUseCategory", &Characters::isUseCategory);
    d.field("Category", &Characters::Category);
}

namespace customization {

// Pairs materials and textures by index up to the shorter list: 3 materials with 2 textures change
// materials 0 and 1 only. An unset material is skipped without shifting the later pairs.
void putTextures(const Items& item) {
    const std::size_t n = std::min(item.Texture_Change_object.size(), item.texture.size());
    for (std::size_t j = 0; j < n; ++j)
        if (pw::Material* m = item.Texture_Change_object[j].get()) m->setTexture("_MainTex", item.texture[j]);
}

// With 4 colours, 0 to 3 are applied; -1 (none chosen) and 4 return early and leave the material's
// current texture.
void putColour(const Items& item, int n) {
    if (n < 0 || std::size_t(n) >= item.Colorize_Texture.size()) return;
    if (pw::Material* m = item.Texturize_Material.get()) m->setTexture("_MainTex", item.Colorize_Texture[std::size_t(n)]);
}

}  // namespace customization
