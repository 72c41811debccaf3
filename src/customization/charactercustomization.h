// Charactercustomization: the controller of the customization screen. The character panel picks
// the character to play, unlocks it with coins and selects it; the customize panel opens an
// accessory category as a grid of item buttons, previews a pressed item on the model and keeps
// one chosen item per category in a cart that is paid with coins. Onstart puts the stored look
// (the "ItemId", "HairColor" and owned-item keys) on the shown character.
//
// Per-category arrays are sized to the largest category count of the catalogue, and every loop
// over a character's categories stops at the smaller of the two, so characters with differing
// counts are safe. Wallet changes are computed from the wallet's balance in integers; labels only
// display numbers. The coin video pays only for this screen's own request, once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "customization/characters.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class Charactercustomization : public pw::Component {
public:
    static inline Charactercustomization* ins = nullptr;
    static constexpr int kAdCoins = 1000;

    // ---- Catalogue and character panel ----
    std::vector<Characters> Character;
    std::int32_t Character_Index = 0;
    std::int32_t Category_Index = 0;
    std::vector<std::int32_t> Store_Item_Index;  // equipped item per category, -1 none
    pw::Ref<pw::SceneObject> Our_coins, Character_Coins_val, PanelText, Price_Panel_Val, Character_Buy_Text;
    pw::Ref<pw::SceneObject> Lock, WarningPanel, Character_Panel, Customize_Panel;
    pw::Ref<pw::Animator> player_animator;

    // ---- Customize panel ----
    pw::Ref<pw::AudioSource> Click;
    std::string name, inner_name;
    pw::Asset<pw::ObjectTemplate> Instantiate_inner_btn, Instantiate_cart_btn;
    pw::Ref<pw::SceneObject> InnerButtonsPanel, CartButtonsPanel, Warning_message, successpanel;
    pw::Ref<pw::SceneObject> Current_Price, totalprice_coins, Confirm_message, Buy_button;
    std::int32_t Item_Index = 0;
    pw::Ref<pw::SceneObject> texture_btn_panel_temp;
    std::vector<std::int32_t> Selected_Item_Index, Coin_price_array, temp2;
    std::vector<std::int32_t> colour;  // chosen colour per category, -1 none
    std::int32_t haircolor = 0;

    static void describe(pw::Describe<Charactercustomization>& d);
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- Character panel ----
    void Onstart();
    void Lock_Unlock();
    void Next();
    void Previous();
    void Character_Buy();
    void ModeSelection(std::string val);
    void Scene_Call() { Onstart(); }
    void Back_to_Character_Shop();
    void HatInvoke();
    void Emotes();
    void Ad();
    void AfterAd();

    // ---- Customize panel ----
    void Main_panel_buttons();
    void button_instantiator();
    void CutomButtonClick();
    void Texturize_Object_button(int val);
    void Ok();
    void CartButton();
    void Coins_buy_button();
    void Buy_through_coins();
    void success();
    void destroy();
    void destroy_buttons();

    // The cart total in coins (the label shows it).
    std::int64_t total() const { return m_total; }
    bool adPending() const { return m_adPending; }

private:
    Characters* shown();
    int categoryCount(const Characters& c) const;  // min(its count, the arrays' size)
    void sizeArrays();
    void characterRefresh();
    void wearStored(int c, Characters& ch);
    void setTotal(std::int64_t t);
    std::int64_t balance() const;

    std::int64_t m_total = 0;
    bool m_adPending = false;
    int m_adListener = 0;
    int m_buyListener = 0;
    std::vector<pw::Ref<pw::SceneObject>> m_gridButtons, m_cartButtons;
};
