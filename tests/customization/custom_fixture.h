// A small customization screen: three dogs (the third not purchasable), each with four
// categories: "Hats" (4 object items: 0 free, 1..3 at 20, 3 recolourable with 3 colours),
// "Glasses" (6 object items at 20, 0 free), "Skin" (2 texture items on the coat) and "Pets"
// (2 object items). Labels and panels are named after the controller's fields.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "customization/charactercustomization.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "platform/ui/button.h"
#include "platform/ui/widgets.h"

namespace custom_test {

// The models and the catalogue entry of dog c.
inline std::string dogModel(int c) {
    // Ids such as "d0hat3" are what the catalogue refers to with "@", and names such as "Dog0Hat3"
    // are what the tests look up. A change to either pattern has to be made in dogEntry or in the
    // tests too.
    const std::string d = "d" + std::to_string(c);
    std::string kids;
    for (int i = 0; i < 4; ++i) kids += R"({"id": ")" + d + "hat" + std::to_string(i) + R"(", "name": "Dog)" + std::to_string(c) + "Hat" + std::to_string(i) + R"("},)";
    for (int i = 0; i < 6; ++i) kids += R"({"id": ")" + d + "gl" + std::to_string(i) + R"(", "name": "Dog)" + std::to_string(c) + "Glasses" + std::to_string(i) + R"("},)";
    for (int i = 0; i < 2; ++i) kids += R"({"id": ")" + d + "pet" + std::to_string(i) + R"(", "name": "Dog)" + std::to_string(c) + "Pet" + std::to_string(i) + R"("},)";
    // Each child was written with a trailing comma, which JSON does not allow after the last one.
    kids.pop_back();
    // The dog starts inactive, so a test that finds it shown knows that the code under test
    // switched it on. Its items carry no such flag, so the unchosen ones have to be hidden by that
    // code.
    return R"({"id": ")" + d + R"(", "name": "Dog)" + std::to_string(c) + R"(", "active": false, "children": [)" + kids + "]}";
}

inline std::string dogEntry(int c, bool purchasable, int price) {
    const std::string d = "d" + std::to_string(c);
    // Writes n object items as JSON. Items 0 to freeUpTo are free and colourItem is the
    // recolourable one; -1 matches no index and gives none. The hats use (4, 0, 3): four items,
    // the first free, the last with colours.
    auto objects = [&](const std::string& stem, int n, int freeUpTo, int colourItem) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += R"({"Type": "Object", "Object": "@)" + d + stem + std::to_string(i) + R"(", "sprites": ")" + stem + std::to_string(i) + R"(")";
            // The other items leave the price out and get the catalogue's default, which the cart
            // tests read as 20. A change to that default changes their totals.
            if (i <= freeUpTo) s += R"(, "Coin_price": 0)";
            if (i == colourItem)
                s += R"(, "is_colorizeable": true, "Texture_buttons_panel": "@colours", "Texturize_Material": "custom_hat_paint", "Colorize_Texture": ["red", "green", "blue"])";
            s += "},";
        }
        s.pop_back();
        return s;
    };
    // The Hats, Glasses, Skin, Pets order is part of the tests: it gives the category number in
    // keys such as "ItemId0 1" for the glasses and in Selected_Item_Index.
    return R"({"Character": "@)" + d + R"(", "ispurchaseable": )" + (purchasable ? "true" : "false") +
           R"(, "Price": )" + std::to_string(price) + R"(, "isUseCategory": true, "Category": [
        {"Name": "Hats", "MainButton": "@hatsbtn", "Item": [)" + objects("hat", 4, 0, 3) + R"(]},
        {"Name": "Glasses", "MainButton": "@glassesbtn", "Item": [)" + objects("gl", 6, 0, -1) + R"(]},
        {"Name": "Skin", "MainButton": "@skinbtn", "Item": [
            {"Type": "Texture", "Coin_price": 0, "Texture_Change_object": ["custom_coat"], "texture": ["coat_plain"]},
            {"Type": "Texture", "Texture_Change_object": ["custom_coat"], "texture": ["coat_spots"]}]},
        {"Name": "Pets", "MainButton": "@petsbtn", "Item": [)" + objects("pet", 2, 0, -1) + R"(]}]})";
}

inline std::string shopScene() {
    // The label's object name is what text() searches for, while the id serves the "@" references
    // of the controller's fields.
    auto label = [](const char* id, const char* name) {
        return std::string(R"({"id": ")") + id + R"(", "name": ")" + name + R"(", "components": [{"type": "Text"}]})";
    };
    auto catButton = [](const char* id, const char* name) {
        // A press runs two operations on the shop, listed in this order: Main_panel_buttons and
        // then button_instantiator. The tests need both done by the time press() returns, since
        // they go on to the grid at once.
        return std::string(R"({"id": ")") + id + R"(", "name": ")" + name +
               R"(", "components": [{"type": "Button", "onClick": [{"target": "@shop:Charactercustomization", "op": "Main_panel_buttons"}, {"target": "@shop:Charactercustomization", "op": "button_instantiator"}]}]})";
    };
    // The dogs cost 0, 500 and 900, and the last is not purchasable. Lock and WarningPanel start
    // active, so a test that expects them hidden proves that the controller hid them; successpanel
    // starts inactive for the opposite reason. The category buttons' ids must match the MainButton
    // references in dogEntry.
    return R"({"objects": [
        {"id": "shop", "name": "Shop", "components": [{"type": "Charactercustomization",
            "Character": [)" + dogEntry(0, true, 0) + "," + dogEntry(1, true, 500) + "," + dogEntry(2, false, 900) + R"(],
            "Our_coins": "@ourcoins", "Character_Coins_val": "@charcoins", "PanelText": "@paneltext",
            "Price_Panel_Val": "@priceval", "Character_Buy_Text": "@buytext", "Lock": "@lock",
            "WarningPanel": "@warning", "Character_Panel": "@charpanel", "Customize_Panel": "@custpanel",
            "Instantiate_inner_btn": "custom_item_button", "Instantiate_cart_btn": "custom_cart_button",
            "InnerButtonsPanel": "@grid", "CartButtonsPanel": "@cart", "Warning_message": "@warnmsg",
            "successpanel": "@success", "Current_Price": "@curprice", "totalprice_coins": "@total",
            "Confirm_message": "@confirm", "Buy_button": "@buybtn"}]},
        )" + dogModel(0) + "," + dogModel(1) + "," + dogModel(2) + R"(,
        )" + label("ourcoins", "Our_coins") + "," + label("charcoins", "Character_Coins_val") + "," +
           label("paneltext", "PanelText") + "," + label("curprice", "Current_Price") + "," + label("total", "totalprice_coins") + "," +
           label("confirm", "Confirm_message") + "," + label("warnmsg", "Warning_message") + R"(,
        {"id": "buybutton", "name": "BuyButton", "components": [{"type": "Button"}], "children": [)" + label("buytext", "Character_Buy_Text") + R"(]},
        {"id": "pricepanel", "name": "PricePanel", "children": [)" + label("priceval", "Price_Panel_Val") + R"(]},
        {"id": "lock", "name": "Lock"},
        {"id": "warning", "name": "WarningPanel"},
        {"id": "charpanel", "name": "Character_Panel"},
        {"id": "custpanel", "name": "Customize_Panel", "active": false},
        {"id": "success", "name": "successpanel", "active": false},
        {"id": "colours", "name": "ColourButtons", "active": false},
        {"id": "grid", "name": "Grid"},
        {"id": "cart", "name": "Cart"},
        {"id": "buybtn", "name": "ConfirmBuy", "components": [{"type": "Button"}]},
        )" + catButton("hatsbtn", "HatsButton") + "," + catButton("glassesbtn", "GlassesButton") + "," +
           catButton("skinbtn", "SkinButton") + "," + catButton("petsbtn", "PetsButton") + R"(
    ]})";
}

// Base of the customization tests. It owns the engine, loads scenes given as JSON text and offers
// lookups by object name. A test stores the settings it needs, calls load(), and then presses
// buttons or reads labels. Settings and wallet do not belong to the engine, which is why SetUp and
// fresh() clear them separately.
class CustomTest : public ::testing::Test {
protected:
    void SetUp() override {
        pw::log::clear();
        useContent();
        // Keys left by an earlier test would make this one start as a returning visitor.
        pw::Settings::deleteAll();
    }
    void useContent() {
        // Without the variable the engine keeps the content folder it already has.
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e->setContentDir(dir);
    }
    // Stages the scene, commits it to the engine and runs one frame, so the components have had an
    // update before the test looks at them. The return value is the shop controller's static
    // instance, so it means something only for scenes with a shop; the applier and pack tests
    // ignore it.
    Charactercustomization* load(const std::string& scene = shopScene()) {
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(scene), "customization test scene");
        // A scene that does not load fails the test with the loader's first message and gives
        // null, which is why the shop tests assert on the result before using it.
        if (!staged) {
            ADD_FAILURE() << (loader.errorTexts().empty() ? "scene does not load" : loader.errorTexts().front());
            return nullptr;
        }
        e->activateLoaded(loader.commit(*staged, e->sceneId()));
        e->frame(1.0f / 60);
        return Charactercustomization::ins;
    }
    pw::SceneObject* find(std::string_view name) {
        // Inactive objects are found too, which shown() depends on. Of several objects with one
        // name the first live one in the engine's order wins, so names that repeat, such as "0" in
        // the grid and in the cart, need pressIn().
        for (const auto& o : e->objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }
    bool shown(std::string_view name) {
        pw::SceneObject* o = find(name);
        // Looks at the object's own flag and not at its parents': a hat can count as shown while
        // its dog is hidden. A missing object counts as not shown, so a misspelt name passes an
        // EXPECT_FALSE.
        return o && o->activeSelf();
    }
    std::string text(std::string_view name) { return pw::widget::text(pw::Ref<pw::SceneObject>(find(name))); }
    // Presses the button object `name` as a click would.
    bool press(std::string_view name) {
        pw::SceneObject* o = find(name);
        auto* b = o ? o->get<pw::Button>() : nullptr;
        // False covers a missing object, an object without a Button and a press that the button
        // itself turned down.
        return b && b->press();
    }
    // Presses child `name` of `parent` (grid and cart buttons share names).
    bool pressIn(std::string_view parent, std::string_view name) {
        // The search starts at the parent, because "1" may be an item in the grid and an entry in
        // the cart at the same time.
        pw::SceneObject* p = find(parent);
        if (!p) return false;
        pw::Transform* t = p->transform().find(name);
        auto* b = t ? t->object().get<pw::Button>() : nullptr;
        return b && b->press();
    }
    int childCount(std::string_view parent) {
        pw::SceneObject* p = find(parent);
        int n = 0;
        // Destroyed children are left out, as they may still hang on their parent. A missing
        // parent also gives 0, the same as an empty one.
        if (p)
            for (pw::Transform* t : p->transform().children())
                if (!t->object().destroyed()) ++n;
        return n;
    }
    // No test stores -99, so the fallback tells a missing key from a stored 0.
    static int key(const std::string& k, int def = -99) { return pw::Settings::getInt(k, def); }
    static std::int64_t coins() { return pw::Wallet::get("coins"); }
    // A new engine and an empty store for the next case of a table.
    void fresh() {
        // The old engine is destroyed before the new one is built. Assigning straight away would
        // build the new one first and have two alive for a moment.
        e.reset();
        e = std::make_unique<pw::Engine>();
        // The content folder was set on the old engine, so the new one has to be given it again.
        useContent();
        pw::Settings::deleteAll();
        ASSERT_TRUE(pw::Wallet::set("coins", 0));
    }

    // Built along with the fixture, so the engine is already there when SetUp sets its content
    // folder.
    std::unique_ptr<pw::Engine> e = std::make_unique<pw::Engine>();
};

}  // namespace custom_test
