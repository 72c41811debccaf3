// Catalogue records of the playable characters and their accessories, shared by the
// customization screens, the applier of the play scenes and the quest manager. The arrays of one
// character are parallel by index: category k, item i; item 0 of a category is its default.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"

// How an accessory is put on the model.
enum class Customize_Type : std::int32_t {
    Object = 0,   // an object on the model, shown or hidden
    Texture = 1,  // textures put on materials of the model
};

template <>
struct pw::EnumNames<Customize_Type> {
    static constexpr std::array<std::string_view, 2> names{"Object", "Texture"};
};

// One accessory item.
struct Items {
    Customize_Type Type = Customize_Type::Object;
    std::string Name;                                    // rewritten to category name + " " + index
    std::string sprites;                                 // icon in the grid and the cart
    std::vector<pw::Asset<pw::Material>> Texture_Change_object;  // Texture items: materials changed
    std::vector<std::string> texture;                    // Texture items: texture j on material j
    pw::Ref<pw::SceneObject> Object;                     // Object items: the object on the model
    bool is_colorizeable = false;
    pw::Ref<pw::SceneObject> Texture_buttons_panel;      // colour buttons of a recolourable item
    pw::Asset<pw::Material> Texturize_Material;          // the material recolouring changes
    std::vector<std::string> Colorize_Texture;           // colour n is entry n
    pw::Ref<pw::SceneObject> inner_button;               // its grid button while the grid is built
    std::int32_t Coin_price = 20;                        // 0: free

    static void describe(pw::Describe<Items>& d);
};

// One accessory category.
struct Categories {
    std::string Name;                   // also the stem of its item names
    pw::Ref<pw::SceneObject> MainButton;  // its button; the object name identifies the category
    std::vector<Items> Item;

    static void describe(pw::Describe<Categories>& d);
};

// One playable character.
struct Characters {
    pw::Ref<pw::SceneObject> Character;  // the model in this scene
    pw::Ref<pw::SceneObject> Arrow;      // its compass arrow
    bool isunlock = false;               // owned; set at run time from the stored flags
    bool ispurchaseable = true;          // false: "Coming Soon"
    std::int32_t Price = 0;              // unlock price in coins
    bool isUseCategory = false;          // it has accessory categories
    std::vector<Categories> Category;    // accessory categories in display order

    static void describe(pw::Describe<Characters>& d);
};

namespace customization {
// Puts texture j of a Texture item on its material j.
void putTextures(const Items& item);
// Puts colour `n` of a recolourable item on its material; nothing for a colour it lacks.
void putColour(const Items& item, int n);
}  // namespace customization
