// The wardrobe's characters as the menu hub sells their looks: body textures (materials put on
// the body), hats and glasses, each with its price in coins at the same index. An item is owned
// when the stored int under its name (the hat's or glasses' object name, the texture's material
// name) is 1.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

struct PlayerIAP {
    pw::Ref<pw::SceneObject> Player;
    pw::Ref<pw::MeshRenderer> PlayerBody;        // the body; slot 0 takes the chosen texture
    std::vector<pw::Asset<pw::Material>> P_BodyTexture;
    std::vector<pw::Ref<pw::SceneObject>> Hats;
    std::vector<pw::Ref<pw::SceneObject>> Glasses;
    std::vector<std::int32_t> texturePrices;
    std::vector<std::int32_t> HatsPrices;
    std::vector<std::int32_t> GlassesPrices;

    static void describe(pw::Describe<PlayerIAP>& d);
};

// The same record as the customization data holds it; nothing reads it yet.
struct playerSetting {
    pw::Ref<pw::SceneObject> Player;
    pw::Ref<pw::MeshRenderer> PlayerBody;
    std::vector<pw::Asset<pw::Material>> P_BodyTexture;
    std::vector<pw::Ref<pw::SceneObject>> Hats;
    std::vector<pw::Ref<pw::SceneObject>> Glasses;
    std::vector<std::int32_t> texturePrices;
    std::vector<std::int32_t> HatsPrices;
    std::vector<std::int32_t> GlassesPrices;

    static void describe(pw::Describe<playerSetting>& d);
};

// Holder of the three customization characters' wardrobe records (configuration only).
class InAppPlyersData : public pw::Component {
public:
    std::vector<playerSetting> Players = std::vector<playerSetting>(3);

    static void describe(pw::Describe<InAppPlyersData>& d);
};
