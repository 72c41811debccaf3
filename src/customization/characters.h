// Catalogue records of the playable characters and their accessories, shared by the
// customization screens and the quest manager. Only the fields the quest manager reads so far
// are declared; the customization shop adds the rest.
#pragma once
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

// One accessory item.
struct Items {
    pw::Ref<pw::SceneObject> Object;  // the item's object on the model (shown when equipped)

    static void describe(pw::Describe<Items>& d);
};

// One accessory category; item 0 is the default.
struct Categories {
    std::vector<Items> Item;

    static void describe(pw::Describe<Categories>& d);
};

// One playable character.
struct Characters {
    pw::Ref<pw::SceneObject> Character;  // the model in this scene
    pw::Ref<pw::SceneObject> Arrow;      // its compass arrow
    std::vector<Categories> Category;    // accessory categories in display order

    static void describe(pw::Describe<Characters>& d);
};
