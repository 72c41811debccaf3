// The customization outside the shop.
//
// Customizationapplyer: in a play scene, shows the character chosen in the shop and dresses it
// with the stored accessories and colours; the quest then plays that model. With no owned choice
// character 0 is shown and the quest keeps its own player.
//
// collectionsController: a panel of packs, each unlocked after a number of rewarded videos
// watched for it; the last pack of the list unlocks them all. An unlocked pack owns the accessory
// items it lists.
//
// RandomSkinChanger: gives a model one skin drawn at random when it starts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "customization/characters.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

class Customizationapplyer : public pw::Component {
public:
    std::vector<Characters> Character;
    std::vector<std::int32_t> temp;  // equipped item per category
    std::int32_t character_index = 0;
    bool character = false;          // an owned stored choice was found

    static void describe(pw::Describe<Customizationapplyer>& d);
    void start() override;
};

struct PackInfo {
    std::string PackID;                   // stored key of the pack; 1 = unlocked
    std::int32_t AdsToWatch = 0;
    pw::Ref<pw::SceneObject> infoField;   // progress or "Unlocked"
    pw::Ref<pw::SceneObject> Btn;         // its watch button; child 2 hides once unlocked
    std::vector<std::string> UnlockItems; // owned-item keys (character + item name) it grants

    static void describe(pw::Describe<PackInfo>& d);
};

class collectionsController : public pw::Component {
public:
    std::vector<PackInfo> Collection = std::vector<PackInfo>(4);
    std::int32_t ad = 0;  // the pack whose video is being watched

    static void describe(pw::Describe<collectionsController>& d);
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void watchAnAd(int x);
    void rewardAfterAdd();

private:
    void unlock(PackInfo& p);
    void listen(bool on);
    bool m_pending = false;
    int m_listener = 0;
};

class RandomSkinChanger : public pw::Component {
public:
    std::vector<pw::Ref<pw::MeshRenderer>> BodyRenderer;
    std::vector<pw::Asset<pw::Material>> Skins;
    std::int32_t x = 0;

    static void describe(pw::Describe<RandomSkinChanger>& d);
    void start() override;
};
