/*
 * Runs the shop screen where a player browses characters, unlocks them with coins, tries items on
 * and buys them through a cart. Picks live in arrays indexed by category: a click on a grid button
 * fills them, Ok() turns them into cart buttons and a total, and Buy_through_coins() pays and lets
 * success() write them to the stored keys. Until then a worn item is only a preview, and Onstart()
 * dresses the character from the store again. Made buttons are told apart by their object names,
 * which hold an item index in the grid and a category index in the cart.
 */
#include "customization/charactercustomization.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "game/shop_services.h"
#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/storage/wallet.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

using pw::Ref;
using pw::SceneObject;
using pw::widget::setText;
using pw::widget::show;

namespace {
constexpr std::string_view kCoins = "coins";
constexpr int kEmoteCount = 12;
constexpr int kGridPerRow = 4;
constexpr int kCartPerRow = 4;

// A named part of a button template ("Price", "Selected", "Icon", "Check").
Ref<SceneObject> part(const Ref<SceneObject>& button, std::string_view name) {
    // A missing button or part gives an empty reference, which the callers pass straight on.
    if (!button) return {};
    pw::Transform* t = button->transform().find(name);
    return t ? Ref<SceneObject>(&t->object()) : Ref<SceneObject>();
}

Ref<SceneObject> parentOf(const Ref<SceneObject>& o) {
    // Lets Lock_Unlock() reach the buy button and the price panel from the texts placed directly
    // inside them.
    if (!o) return {};
    pw::Transform* p = o->transform().parent();
    return p ? Ref<SceneObject>(&p->object()) : Ref<SceneObject>();
}

void setSprite(const Ref<SceneObject>& o, const std::string& sprite) {
    if (o)
        if (auto* im = o->get<pw::Image>()) im->sprite = sprite;
}

// The name of the button being pressed, when there is one.
bool pressedName(std::string& out) {
    // Listeners get no argument, so a handler learns which button was pressed from its name. out
    // is left alone when nothing is pressed.
    SceneObject* o = pw::Ui::pressedObject();
    if (!o) return false;
    out = o->name();
    return true;
}

// Object items: hide every item's object of the category, recolour the recolourable ones from
// their stored colour, then show item s.
void wearObject(int c, Categories& cat, int s) {
    for (std::size_t i = 0; i < cat.Item.size(); ++i) {
        Items& it = cat.Item[i];
        show(it.Object, false);
        if (it.is_colorizeable) customization::putColour(it, keys::HairColor(c, int(i)).get());
    }
    // Shown after the loop, which has hidden every item including this one. s must be a valid
    // index; wearStored() brings it into range first.
    show(cat.Item[std::size_t(s)].Object, true);
}

// Lays the n-th made button out left to right in rows of `perRow` from its parent's top-left
// corner (the templates give the size), so a grid or a cart reads like one on screen.
void placeInRow(const Ref<SceneObject>& button, int n, int perRow) {
    pw::UiRect* r = button ? button->get<pw::UiRect>() : nullptr;
    if (!r) return;
    constexpr float kGap = 12;
    // Anchor and pivot both sit at the top left, so positions count right and down, hence the
    // minus. With 4 per row and a size of 100 by 80, button 5 is in column 1 of row 1, at (112,
    // -92).
    r->anchorMin = r->anchorMax = pw::Vec2(0, 1);
    r->pivot = pw::Vec2(0, 1);
    r->position = pw::Vec2(float(n % perRow) * (r->size.x + kGap), -float(n / perRow) * (r->size.y + kGap));
}

void logPurchase(const std::string& data) {
    if (ShopServices* s = ShopServices::get()) s->logTryPurchase(data);
}
}  // namespace

void Charactercustomization::describe(pw::Describe<Charactercustomization>& d) {
    d.field("Character", &Charactercustomization::Character);
    d.field("Character_Index", &Charactercustomization::Character_Index).range(0, keys::kMaxIndex);
    // Several methods compare Category_Index only with its upper end, so it must not become
    // negative.
    d.field("Category_Index", &Charactercustomization::Category_Index).range(0, keys::kMaxIndex);
    d.field("Our_coins", &Charactercustomization::Our_coins);
    d.field("Character_Coins_val", &Charactercustomization::Character_Coins_val);
    d.field("PanelText", &Charactercustomization::PanelText);
    d.field("Price_Panel_Val", &Charactercustomization::Price_Panel_Val);
    d.field("Character_Buy_Text", &Charactercustomization::Character_Buy_Text);
    d.field("Lock", &Charactercustomization::Lock);
    d.field("WarningPanel", &Charactercustomization::WarningPanel);
    d.field("Character_Panel", &Charactercustomization::Character_Panel);
    d.field("Customize_Panel", &Charactercustomization::Customize_Panel);
    d.field("player_animator", &Charactercustomization::player_animator);
    d.field("Click", &Charactercustomization::Click);
    d.field("Instantiate_inner_btn", &Charactercustomization::Instantiate_inner_btn);
    d.field("Instantiate_cart_btn", &Charactercustomization::Instantiate_cart_btn);
    d.field("InnerButtonsPanel", &Charactercustomization::InnerButtonsPanel);
    d.field("CartButtonsPanel", &Charactercustomization::CartButtonsPanel);
    d.field("Warning_message", &Charactercustomization::Warning_message);
    d.field("successpanel", &Charactercustomization::successpanel);
    d.field("Current_Price", &Charactercustomization::Current_Price);
    d.field("totalprice_coins", &Charactercustomization::totalprice_coins);
    d.field("Confirm_message", &Charactercustomization::Confirm_message);
    d.field("Buy_button", &Charactercustomization::Buy_button);
    d.op("Next", &Charactercustomization::Next);
    d.op("Previous", &Charactercustomization::Previous);
    d.op("Character_Buy", &Charactercustomization::Character_Buy);
    d.op("ModeSelection", &Charactercustomization::ModeSelection);
    d.op("Scene_Call", &Charactercustomization::Scene_Call);
    d.op("Back_to_Character_Shop", &Charactercustomization::Back_to_Character_Shop);
    d.op("HatInvoke", &Charactercustomization::HatInvoke);
    d.op("Emotes", &Charactercustomization::Emotes);
    d.op("Ad", &Charactercustomization::Ad);
    d.op("Main_panel_buttons", &Charactercustomization::Main_panel_buttons);
    d.op("button_instantiator", &Charactercustomization::button_instantiator);
    d.op("CutomButtonClick", &Charactercustomization::CutomButtonClick);
    d.op("Texturize_Object_button", &Charactercustomization::Texturize_Object_button);
    d.op("Ok", &Charactercustomization::Ok);
    d.op("CartButton", &Charactercustomization::CartButton);
    d.op("Coins_buy_button", &Charactercustomization::Coins_buy_button);
    d.op("Buy_through_coins", &Charactercustomization::Buy_through_coins);
    d.op("success", &Charactercustomization::success);
    d.op("destroy", &Charactercustomization::destroy);
    d.op("destroy_buttons", &Charactercustomization::destroy_buttons);
    d.showInStateDump();
}

// ---- Lifecycle ----------------------------------------------------------------------------

void Charactercustomization::awake() {
    ins = this;
    Character_Index = 0;  // the screen always opens on character 0
    // Must come before onEnable(), which takes the length of Store_Item_Index from
    // Selected_Item_Index.
    sizeArrays();
}

void Charactercustomization::onEnable() {
    Store_Item_Index.assign(Selected_Item_Index.size(), -1);
    // On the very first visit the key is still 0 and the initial setup is left to start(). Later
    // visits refresh the panel each time it is enabled.
    if (keys::FirstTimeCustomization.get() != 0) Onstart();
    // A nonzero m_adListener means the screen is already registered; a second registration would
    // handle one video twice.
    if (ShopServices* s = ShopServices::get(); s && !m_adListener) {
        Ref<Charactercustomization> self(this);
        m_adListener = s->onVideoCompleted([self](pw::Component* requester) {
            Charactercustomization* me = self.get();
            // The service reports videos of other requesters too, so only this screen's own
            // pending request counts. Clearing the flag before AfterAd() keeps a repeated report
            // from paying again.
            if (!me || requester != me || !me->m_adPending) return;
            me->m_adPending = false;
            me->AfterAd();
        });
    }
}

void Charactercustomization::start() {
    // Clears picks and total once more; Store_Item_Index survives when its length is already
    // right.
    sizeArrays();
    Onstart();
    show(WarningPanel, false);
    setText(Character_Coins_val, std::to_string(balance()));
}

void Charactercustomization::onDisable() {
    destroy();
    destroy_buttons();
    // A video that finishes after the screen has closed then pays nothing.
    m_adPending = false;
    if (ShopServices* s = ShopServices::get(); s && m_adListener) s->removeVideoCompleted(m_adListener);
    // Zero lets the next onEnable() register again, and makes the removal in onDestroy() a no-op.
    m_adListener = 0;
}

void Charactercustomization::onDestroy() {
    if (ShopServices* s = ShopServices::get(); s && m_adListener) s->removeVideoCompleted(m_adListener);
    m_adListener = 0;
    // A newer screen may have taken over ins in the meantime and must keep it.
    if (ins == this) ins = nullptr;
}

void Charactercustomization::sizeArrays() {
    std::size_t n = 0;
    // Sized for the character with the most categories, so switching characters needs no resizing:
    // with 4 and 6 categories every array has 6 slots. In all of them -1 stands for nothing
    // chosen.
    for (const Characters& c : Character) n = std::max(n, c.Category.size());
    Selected_Item_Index.assign(n, -1);
    Coin_price_array.assign(n, -1);
    temp2.assign(n, -1);
    colour.assign(n, -1);
    if (Store_Item_Index.size() != n) Store_Item_Index.assign(n, -1);
    setTotal(0);
}

Characters* Charactercustomization::shown() {
    // Null when the index is outside the catalogue. Next() and Previous() skip the null test
    // because they have just set a valid index.
    if (Character_Index < 0 || std::size_t(Character_Index) >= Character.size()) return nullptr;
    return &Character[std::size_t(Character_Index)];
}

int Charactercustomization::categoryCount(const Characters& c) const {
    // Bounded by the arrays as well as the catalogue, so an index below this count is valid in
    // both even if the catalogue changed after sizing.
    return int(std::min(c.Category.size(), Selected_Item_Index.size()));
}

std::int64_t Charactercustomization::balance() const { return pw::Wallet::get(kCoins); }

void Charactercustomization::setTotal(std::int64_t t) {
    // m_total is the amount Buy_through_coins() charges, so it changes together with its label.
    m_total = t;
    setText(totalprice_coins, std::to_string(t));
}

// ---- Character panel ------------------------------------------------------------------------

void Charactercustomization::Onstart() {
    setText(Our_coins, std::to_string(balance()));
    show(Character_Panel, true);
    show(Customize_Panel, false);
    setText(PanelText, "");
    Characters* ch = shown();
    // A character without categories stops here: nothing is unlocked, dressed or stored for it,
    // which is why Next() and Previous() call Lock_Unlock() themselves.
    if (!ch || !ch->isUseCategory) return;
    const int c = Character_Index;
    const int count = categoryCount(*ch);
    if (Category_Index < count) setText(PanelText, ch->Category[std::size_t(Category_Index)].Name);

    if (keys::FirstTimeCustomization.get() == 0) {
        // First visit: character 0 becomes the active one and is marked as purchased before
        // characterRefresh() reads the purchase keys, so it already appears unlocked.
        keys::ActivePlayer.set(0);
        keys::IsCharacterPurchased(0).set(1);
        characterRefresh();
        for (int k = 0; k < count; ++k) {
            Categories& cat = ch->Category[std::size_t(k)];
            if (cat.Item.empty()) {
                // An empty category still gets a stored index, and wearStored() skips it because
                // it has no items.
                keys::ItemId(c, k).set(0);
                continue;
            }
            const Items& first = cat.Item[0];
            if (first.Type == Customize_Type::Texture) customization::putTextures(first);
            else if (first.Type == Customize_Type::Object) {
                // All objects of the category are hidden first, because the scene may have several
                // of them switched on.
                for (Items& it : cat.Item) show(it.Object, false);
                show(first.Object, true);
            }
            for (std::size_t i = 0; i < cat.Item.size(); ++i) {
                Items& it = cat.Item[i];
                // Ownership, the worn item and the colours all start from 0, so the character
                // wears item 0 of each category in colour 0.
                if (!it.Name.empty()) keys::wardrobeItem(it.Name).set(0);
                keys::ItemId(c, k).set(0);
                if (it.is_colorizeable) {
                    keys::HairColor(c, int(i)).set(0);
                    customization::putColour(it, 0);
                }
            }
        }
        // Set only after the defaults are written, so a setup that was cut short runs again on the
        // next visit.
        keys::FirstTimeCustomization.set(1);
    } else {
        characterRefresh();
        wearStored(c, *ch);
    }
    keys::TotalCategories.set(int(ch->Category.size()));
}

void Charactercustomization::wearStored(int c, Characters& ch) {
    const int count = categoryCount(ch);
    // Slots past this character's categories get -1: with 6 slots and 4 categories, slots 4 and 5
    // are cleared and keep nothing of the previous character.
    for (std::size_t k = 0; k < Store_Item_Index.size(); ++k)
        Store_Item_Index[k] = int(k) < count ? keys::ItemId(c, int(k)).get() : -1;
    for (int k = 0; k < count; ++k) {
        Categories& cat = ch.Category[std::size_t(k)];
        int s = Store_Item_Index[std::size_t(k)];
        // With -1 stored the category stays as it is in the scene.
        if (s == -1 || cat.Item.empty()) continue;
        if (s < 0 || std::size_t(s) >= cat.Item.size()) s = 0;  // a damaged store: the default item
        const Items& it = cat.Item[std::size_t(s)];
        if (it.Type == Customize_Type::Object) wearObject(c, cat, s);
        else if (it.Type == Customize_Type::Texture) customization::putTextures(it);
    }
}

void Charactercustomization::characterRefresh() {
    setText(Character_Coins_val, std::to_string(balance()));
    // Purchases only ever switch isunlock on. A character unlocked in the catalogue stays so
    // without a purchase key.
    for (std::size_t a = 0; a < Character.size(); ++a)
        if (keys::IsCharacterPurchased(int(a)).get() == 1) Character[a].isunlock = true;
    if (Characters* ch = shown()) show(ch->Character, true);
    Lock_Unlock();
}

void Charactercustomization::Lock_Unlock() {
    Characters* ch = shown();
    if (!ch) return;
    const Ref<SceneObject> button = parentOf(Character_Buy_Text);
    const Ref<SceneObject> pricePanel = parentOf(Price_Panel_Val);
    // A character not for sale gets a dead button, and its label matches neither branch of
    // Character_Buy().
    if (!ch->ispurchaseable) {
        pw::widget::setClickable(button, false);
        setText(Character_Buy_Text, "Coming Soon");
        show(pricePanel, false);
        return;
    }
    pw::widget::setClickable(button, true);
    show(pricePanel, true);
    show(Lock, !ch->isunlock);
    setText(Price_Panel_Val, ch->isunlock ? std::string("Free") : std::to_string(ch->Price));
    // Character_Buy() reads this label back to decide what a press does, so the words must stay
    // the same in both places.
    setText(Character_Buy_Text, ch->isunlock ? "Select" : "Unlock");
}

void Charactercustomization::Next() {
    if (Character.empty()) return;
    const int last = int(Character.size()) - 1;
    const int before = Character_Index;
    // Wraps around: with 3 characters, index 2 is followed by 0.
    Character_Index = Character_Index >= last ? 0 : Character_Index + 1;
    // Hide before show matters when there is only one character: old and new are then the same
    // object, which must end up visible.
    if (before >= 0 && before <= last) show(Character[std::size_t(before)].Character, false);
    show(Character[std::size_t(Character_Index)].Character, true);
    Lock_Unlock();
    Onstart();
    // The picks were item indices of the previous character and mean nothing for this one.
    std::fill(Selected_Item_Index.begin(), Selected_Item_Index.end(), -1);
    // Emotes() plays on the character now shown; without a model the reference is empty and emotes
    // do nothing.
    player_animator = Ref<pw::Animator>(shown()->Character ? shown()->Character->get<pw::Animator>() : nullptr);
}

void Charactercustomization::Previous() {
    if (Character.empty()) return;
    const int last = int(Character.size()) - 1;
    const int before = Character_Index;
    // The mirror of Next(): index 0 is followed by the last character.
    Character_Index = Character_Index <= 0 ? last : Character_Index - 1;
    if (before >= 0 && before <= last) show(Character[std::size_t(before)].Character, false);
    show(Character[std::size_t(Character_Index)].Character, true);
    Lock_Unlock();
    Onstart();
    std::fill(Selected_Item_Index.begin(), Selected_Item_Index.end(), -1);
    player_animator = Ref<pw::Animator>(shown()->Character ? shown()->Character->get<pw::Animator>() : nullptr);
}

void Charactercustomization::Character_Buy() {
    Characters* ch = shown();
    if (!ch) return;
    // The label holds the state Lock_Unlock() has set: "Select" for an unlocked character,
    // "Unlock" for one still to be paid.
    const std::string label = pw::widget::text(Character_Buy_Text);
    if (label == "Select") {
        destroy_buttons();
        destroy();
        Category_Index = 0;
        keys::ActivePlayer.set(Character_Index);
        // Also records a character that was unlocked by the catalogue alone and never bought.
        keys::IsCharacterPurchased(Character_Index).set(1);
        ModeSelection("Village");
    } else if (label == "Unlock") {
        const std::int64_t bal = balance();
        // Having exactly the price is enough: 100 coins buy a character of 100 and leave 0.
        if (bal - ch->Price < 0) {
            show(WarningPanel, true);
        } else if (auto r = pw::Wallet::increase(kCoins, -std::int64_t(ch->Price)); r) {
            // The unlock is stored only once the wallet has accepted the payment; a refused one
            // falls to the warning below and changes nothing.
            setText(Character_Coins_val, std::to_string(r.balance));
            keys::IsCharacterPurchased(Character_Index).set(1);
            ch->isunlock = true;
            Lock_Unlock();
        } else {
            pw::log::warn("customization", "Charactercustomization: the unlock was not paid: {}", r.error);
        }
        // Logged for every attempt, whether it was paid, refused or too expensive.
        logPurchase("Coin Dog " + std::to_string(Character_Index));
    }
}

void Charactercustomization::ModeSelection(std::string val) {
    // Stored before the scene change is requested, so the mode is in place for the scene that
    // follows.
    keys::Mode.set(val);
    pw::engine().loadScene("LevelSelection");
}

void Charactercustomization::Back_to_Character_Shop() {
    Onstart();
    destroy_buttons();
    destroy();
}

void Charactercustomization::HatInvoke() {
    Characters* ch = shown();
    if (!ch || ch->Category.empty() || !ch->Category[0].MainButton) return;
    // Presses the main button of category 0 as a player would, so whatever listens to that button
    // runs.
    if (auto* b = ch->Category[0].MainButton->get<pw::Button>()) b->press();
}

void Charactercustomization::Emotes() {
    // The Animator's emote states are named by plain numbers, such as "7".
    if (pw::Animator* a = player_animator.get()) a->play(std::to_string(pw::Random::range(0, kEmoteCount)));
}

void Charactercustomization::Ad() {
    ShopServices* s = ShopServices::get();
    if (!s) return;
    // Raised before the request so that a completion reported during the call is still accepted,
    // and lowered again if the service declines to show a video.
    m_adPending = true;
    if (!s->showRewardedVideo(*this)) m_adPending = false;
}

void Charactercustomization::AfterAd() {
    // The label follows the balance the wallet returns, and stays as it was if the coins were not
    // added.
    if (auto r = pw::Wallet::increase(kCoins, kAdCoins); r) setText(Character_Coins_val, std::to_string(r.balance));
}

// ---- Customize panel ------------------------------------------------------------------------

void Charactercustomization::Main_panel_buttons() {
    // The old grid goes first, even when no category matches. This only selects Category_Index;
    // button_instantiator() builds the new grid from it and so has to run afterwards.
    destroy_buttons();
    if (!pressedName(name)) return;
    Characters* ch = shown();
    if (!ch) return;
    for (int k = 0; k < categoryCount(*ch); ++k) {
        const Ref<SceneObject>& b = ch->Category[std::size_t(k)].MainButton;
        // A name that fits no main button leaves the category as it was.
        if (b && b->name() == name) {
            Category_Index = k;
            break;
        }
    }
}

void Charactercustomization::button_instantiator() {
    Characters* ch = shown();
    if (!ch || Category_Index >= categoryCount(*ch)) return;
    Categories& K = ch->Category[std::size_t(Category_Index)];
    const int c = Character_Index;
    if (K.MainButton) setText(PanelText, K.MainButton->name());
    if (!Instantiate_inner_btn) pw::log::warn("customization", "Charactercustomization: no Instantiate_inner_btn; the grid stays empty");
    Ref<Charactercustomization> self(this);
    for (std::size_t p = 0; p < K.Item.size(); ++p) {
        Items& it = K.Item[p];
        // The name is built from category name and index and replaces the catalogue's. It forms
        // the ownership key, so success() has to write under the same name that is read here.
        it.Name = keys::itemName(K.Name, int(p));
        // An owned item's price is set to 0 in the loaded catalogue itself, so a later click shows
        // it as "Open" and adds nothing to the cart.
        if (it.Coin_price == 0 || keys::ownedItem(c, it.Name).get() == 1) it.Coin_price = 0;
        Ref<SceneObject> button;
        if (Instantiate_inner_btn)
            if (SceneObject* b = pw::instantiate(Instantiate_inner_btn, InnerButtonsPanel.get())) button = Ref<SceneObject>(b);
        if (button) {
            // The name is the item's index as text; CutomButtonClick() finds the item by comparing
            // it.
            button->setName(std::to_string(p));
            setText(part(button, "Price"), it.Coin_price == 0 ? std::string("Open") : std::to_string(it.Coin_price));
            setSprite(button, it.sprites);
            if (auto* bt = button->get<pw::Button>())
                bt->addListener([self] {
                    // The listener holds a reference and tests it, since the screen may be gone by
                    // the time the button is pressed.
                    if (auto* me = self.get()) me->CutomButtonClick();
                });
            show(part(button, "Selected"), false);
            // The place comes from the number of buttons made so far, not from p, so a button that
            // could not be made leaves no gap.
            placeInRow(button, int(m_gridButtons.size()), kGridPerRow);
            m_gridButtons.push_back(button);
        }
        // Assigned even when empty, so an item does not keep the button of an earlier grid.
        it.inner_button = button;
        // Item 0 alone decides for the whole category: if it can be recoloured its colour panel
        // opens and is remembered, otherwise the panel remembered from an earlier category is
        // hidden.
        if (p == 0 && it.is_colorizeable) {
            show(it.Texture_buttons_panel, true);
            texture_btn_panel_temp = it.Texture_buttons_panel;
        } else if (p == 0 && texture_btn_panel_temp) {
            show(texture_btn_panel_temp, false);
        }
    }
}

void Charactercustomization::CutomButtonClick() {
    Characters* ch = shown();
    if (!ch || Category_Index >= categoryCount(*ch) || !pressedName(inner_name)) return;
    Categories& K = ch->Category[std::size_t(Category_Index)];
    bool found = false;
    // Runs through all items without stopping at the match, because every other button has to lose
    // its "Selected" mark.
    for (std::size_t i = 0; i < K.Item.size(); ++i) {
        const Ref<SceneObject>& b = K.Item[i].inner_button;
        show(part(b, "Selected"), false);
        if (b && b->name() == inner_name) {
            if (Item_Index != int(i)) colour[std::size_t(Category_Index)] = -1;  // a colour belongs to its item
            Item_Index = int(i);
            found = true;
            show(part(b, "Selected"), true);
        }
    }
    // A press on a button that is not in this grid changes no picks.
    if (!found || Item_Index >= int(K.Item.size())) return;
    const Items& T = K.Item[std::size_t(Item_Index)];
    setText(Current_Price, T.Coin_price > 0 ? std::to_string(T.Coin_price) : std::string("Open"));
    if (auto* a = Click.get()) a->play();
    // The item is put on as a preview; nothing reaches the stored keys before success().
    if (T.Type == Customize_Type::Texture) customization::putTextures(T);
    else if (T.Type == Customize_Type::Object) {
        for (Items& it : K.Item) show(it.Object, false);
        show(T.Object, true);
    } else
        pw::log::info("customization", "You missed something in inspector panel, please check it and try again");
    const std::size_t k = std::size_t(Category_Index);
    // The pick is kept twice: CartButton() sets Selected_Item_Index to -1 when the item is
    // unchecked and takes it back from temp2 when it is checked again.
    Selected_Item_Index[k] = Item_Index;
    temp2[k] = Item_Index;
    Coin_price_array[k] = T.Coin_price;
}

void Charactercustomization::Texturize_Object_button(int val) {
    Characters* ch = shown();
    if (!ch || Category_Index >= categoryCount(*ch)) return;
    Categories& K = ch->Category[std::size_t(Category_Index)];
    if (Item_Index < 0 || std::size_t(Item_Index) >= K.Item.size()) return;
    const Items& it = K.Item[std::size_t(Item_Index)];
    // Colour buttons count from 1 and textures from 0: with 5 textures, 1 to 5 are accepted and
    // button 1 gives colour 0.
    if (val < 1 || std::size_t(val) > it.Colorize_Texture.size()) return;
    haircolor = val - 1;
    if (!it.is_colorizeable) return;
    customization::putColour(it, haircolor);
    // Kept per category until success() stores it. Picking another item resets it to -1, so a
    // colour never passes to a different item.
    colour[std::size_t(Category_Index)] = haircolor;
}

void Charactercustomization::Ok() {
    setText(Our_coins, std::to_string(balance()));
    // The cart is rebuilt from the picks every time, so the old buttons must go or a second press
    // would double them.
    destroy();
    Characters* ch = shown();
    std::int64_t sum = 0;
    if (ch) {
        Ref<Charactercustomization> self(this);
        for (int k = 0; k < categoryCount(*ch); ++k) {
            const int s = Selected_Item_Index[std::size_t(k)];
            Categories& cat = ch->Category[std::size_t(k)];
            // Categories with nothing picked hold -1 and are left out.
            if (s < 0 || std::size_t(s) >= cat.Item.size()) continue;
            const Items& it = cat.Item[std::size_t(s)];
            // An unset price is -1 and must not lower the total.
            const std::int32_t price = std::max(0, Coin_price_array[std::size_t(k)]);
            // Added before a button is made, so the total is right even without a cart template.
            // Two picks at 50 and 0 give 50.
            sum += price;
            if (!Instantiate_cart_btn) continue;
            SceneObject* made = pw::instantiate(Instantiate_cart_btn, CartButtonsPanel.get());
            if (!made) continue;
            Ref<SceneObject> button(made);
            // Here the name is the category index, unlike the grid, where it is the item index.
            // CartButton() parses it back.
            button->setName(std::to_string(k));
            setSprite(part(button, "Icon"), it.sprites);
            if (auto* bt = button->get<pw::Button>())
                bt->addListener([self] {
                    if (auto* me = self.get()) me->CartButton();
                });
            const bool free = it.Coin_price == 0 || keys::ownedItem(Character_Index, it.Name).get() == 1;
            setText(part(button, "Price"), free ? std::string("Free") : std::to_string(price));
            // Every item starts checked, in agreement with the total that already includes it.
            show(part(button, "Check"), true);
            placeInRow(button, int(m_cartButtons.size()), kCartPerRow);
            m_cartButtons.push_back(button);
        }
    }
    setTotal(sum);
}

void Charactercustomization::CartButton() {
    if (auto* a = Click.get()) a->play();
    std::string n;
    if (!pressedName(n)) return;
    int k = -1;
    // The whole name has to be a number: "2" is category 2, while "2x" or an empty name is
    // ignored.
    if (auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), k); ec != std::errc() || p != n.data() + n.size()) return;
    if (k < 0 || std::size_t(k) >= Selected_Item_Index.size()) return;
    Ref<SceneObject> button;
    for (const auto& b : m_cartButtons)
        if (b && b->name() == n) button = b;
    const Ref<SceneObject> check = part(button, "Check");
    // The price stays in the array while the item is unchecked, so the same amount is taken off
    // and put back.
    const std::int64_t price = std::max(0, Coin_price_array[std::size_t(k)]);
    // The check mark itself is the state. With a total of 80 and a price of 30, the first press
    // gives 50 and drops the pick, the second gives 80 and restores it.
    if (pw::widget::shown(check)) {
        show(check, false);
        setTotal(m_total - price);
        Selected_Item_Index[std::size_t(k)] = -1;
    } else {
        show(check, true);
        setTotal(m_total + price);
        Selected_Item_Index[std::size_t(k)] = temp2[std::size_t(k)];
    }
}

void Charactercustomization::Coins_buy_button() {
    setText(Confirm_message, "You really want to buy these item by Coins?");
    if (!Buy_button) return;
    if (auto* b = Buy_button->get<pw::Button>()) {
        // The previous listener is replaced, not joined. Otherwise opening the confirmation twice
        // would run the purchase twice on one press.
        if (m_buyListener) b->removeListener(m_buyListener);
        Ref<Charactercustomization> self(this);
        m_buyListener = b->addListener([self] {
            if (auto* me = self.get()) me->Buy_through_coins();
        });
    }
}

void Charactercustomization::Buy_through_coins() {
    // With every item unchecked or none picked, no coins are touched and no panel opens.
    const bool anything = std::any_of(Selected_Item_Index.begin(), Selected_Item_Index.end(), [](int s) { return s != -1; });
    if (anything) {
        const std::int64_t bal = balance();
        if (bal - m_total < 0) {
            show(WarningPanel, true);
            setText(Warning_message, "You don't have enough Coins to buy these items");
        } else {
            // A cart of free or owned items costs 0 and bypasses the wallet; the ready-made result
            // with the old balance lets it go through success() like a paid one.
            auto r = m_total > 0 ? pw::Wallet::increase(kCoins, -m_total) : pw::WalletStore::Result{true, bal, {}};
            if (r) {
                setText(Our_coins, std::to_string(r.balance));
                success();
                // success() refreshes the panel before it writes the new picks. This second call
                // reads them from the store, so the character wears them and Store_Item_Index
                // holds them for the log below.
                Onstart();
                show(WarningPanel, false);
            } else {
                pw::log::warn("customization", "Charactercustomization: the cart was not paid: {}", r.error);
            }
        }
    }
    // The labels belong to categories 0 to 3 by position: stored item 5 in category 2 is logged as
    // "Coin Skin 5". Later categories are not logged.
    static constexpr const char* kLabels[] = {"Coin Hat ", "Coin Glasses ", "Coin Skin ", "Coin Pet "};
    // Logs the stored items rather than the cart, whatever became of the payment.
    for (std::size_t k = 0; k < 4 && k < Store_Item_Index.size(); ++k)
        if (Store_Item_Index[k] != -1) logPurchase(kLabels[k] + std::to_string(Store_Item_Index[k]));
}

void Charactercustomization::success() {
    show(successpanel, true);
    // Clears both sets of buttons and returns to the character panel. The picks are not touched by
    // this, so the loop below can still store them.
    Back_to_Character_Shop();
    Characters* ch = shown();
    const int c = Character_Index;
    if (ch) {
        for (int k = 0; k < categoryCount(*ch); ++k) {
            const int s = Selected_Item_Index[std::size_t(k)];
            Categories& cat = ch->Category[std::size_t(k)];
            if (s < 0 || std::size_t(s) >= cat.Item.size()) continue;
            const Items& it = cat.Item[std::size_t(s)];
            // Ownership goes by character and item name, the worn item by character and category
            // index.
            keys::ownedItem(c, it.Name).set(1);
            keys::ItemId(c, k).set(s);
            // With no colour chosen the value is -1 and the colour stored earlier stays. The key
            // uses the item's index without its category, which is why the catalogue must pass
            // checkColourKeys().
            if (it.is_colorizeable && colour[std::size_t(k)] >= 0) keys::HairColor(c, s).set(colour[std::size_t(k)]);
        }
    }
    // Cleared so that confirming again finds nothing picked and charges nothing.
    std::fill(Selected_Item_Index.begin(), Selected_Item_Index.end(), -1);
    // 0 here and -1 in sizeArrays() amount to the same, since prices are read through max(0, ...).
    std::fill(Coin_price_array.begin(), Coin_price_array.end(), 0);
    std::fill(colour.begin(), colour.end(), -1);
    setTotal(0);
}

void Charactercustomization::destroy() {
    // Removes the cart buttons only. Some may already be gone with their panel, so each reference
    // is tested first.
    for (auto& b : m_cartButtons)
        if (b) pw::destroy(b.get());
    m_cartButtons.clear();
}

void Charactercustomization::destroy_buttons() {
    for (auto& b : m_gridButtons)
        if (b) pw::destroy(b.get());
    // Also restarts the layout, because button_instantiator() takes the next place from this
    // list's size.
    m_gridButtons.clear();
}

PW_COMPONENT(Charactercustomization)
