/*
 * Drives the shop's grid and cart by pressing the scene's buttons and calling the controller, then
 * compares labels, totals, coins and stored keys. A category button fills the grid, a press in the
 * grid makes the choice, Ok turns the choices into cart entries, and a coin purchase writes them
 * to the settings and takes their price from the wallet. Settings and wallet are reached through
 * static calls and not through the engine, so the table tests call fresh() before each load().
 */
#include <gtest/gtest.h>

#include <string>

#include "custom_fixture.h"
#include "customization/charactercustomization.h"

using custom_test::CustomTest;

namespace {

class CartTest : public CustomTest {
protected:
    // Opens category button `category` and presses item `item` of its grid.
    void choose(const char* category, int item) {
        // The order matters: the grid has this category's items only after its button is pressed.
        // A failed assertion leaves just this helper, and the calling test runs on.
        ASSERT_TRUE(press(category));
        ASSERT_TRUE(pressIn("Grid", std::to_string(item)));
    }
    std::string cartPrice(int k) {
        pw::SceneObject* cart = find("Cart");
        pw::Transform* b = cart ? cart->transform().find(std::to_string(k)) : nullptr;
        pw::Transform* p = b ? b->find("Price") : nullptr;
        return p ? pw::widget::text(pw::Ref<pw::SceneObject>(&p->object())) : std::string("<none>");
    }
};

}  // namespace

TEST_F(CartTest, PricesReadOpenForFreeAndOwnedItemsAndTheirNumberOtherwise) {
    struct Case {
        int item;
        bool owned;
        const char* grid;
        const char* current;
        const char* cart;
        std::int64_t total;
    };
    // Hat 0 is free and hat 2 costs 20. The same hat 2 appears twice, owned and not owned, so
    // ownership alone turns "20" into "Open" in the grid and "Free" in the cart, and the total
    // from 20 into 0.
    const Case cases[] = {
        {0, false, "Open", "Open", "Free", 0},
        {2, true, "Open", "Open", "Free", 0},
        {2, false, "20", "20", "20", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        fresh();
        // Ownership is a key made of character, category and item: "0Hats 2" set to 1 means
        // character 0 owns hat 2. It has to be stored before load() so the screen finds it.
        if (c.owned) pw::Settings::setInt("0Hats " + std::to_string(c.item), 1);
        Charactercustomization* cc = load();
        ASSERT_NE(cc, nullptr);
        choose("HatsButton", c.item);
        pw::Transform* b = find("Grid")->transform().find(std::to_string(c.item));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(pw::widget::text(pw::Ref<pw::SceneObject>(&b->find("Price")->object())), c.grid);
        EXPECT_EQ(text("Current_Price"), c.current);
        // Choosing an item already puts it on the dog, before anything is paid.
        EXPECT_TRUE(shown("Dog0Hat" + std::to_string(c.item)));
        cc->Ok();
        EXPECT_EQ(cartPrice(0), c.cart);
        EXPECT_EQ(cc->total(), c.total);
        EXPECT_EQ(text("totalprice_coins"), std::to_string(c.total));
    }
}

TEST_F(CartTest, OneEntryPerCategoryAndTogglingRestoresItemAndTotal) {
    Charactercustomization* cc = load();
    ASSERT_NE(cc, nullptr);
    choose("HatsButton", 1);
    choose("HatsButton", 2);
    choose("GlassesButton", 5);
    cc->Ok();
    // Hat 2 replaced hat 1 in the same category, so three choices leave two entries: one hat and
    // one pair of glasses, 20 + 20 = 40.
    EXPECT_EQ(childCount("Cart"), 2);
    EXPECT_EQ(cc->Selected_Item_Index[0], 2);
    EXPECT_EQ(cc->total(), 40);
    // Entry "1" is the glasses. The first press takes them out (40 - 20 = 20, index -1); the
    // second must bring back item 5 itself, so the entry has to remember its item while it is
    // switched off.
    ASSERT_TRUE(pressIn("Cart", "1"));
    EXPECT_EQ(cc->total(), 20);
    EXPECT_EQ(cc->Selected_Item_Index[1], -1);
    ASSERT_TRUE(pressIn("Cart", "1"));
    EXPECT_EQ(cc->total(), 40);
    EXPECT_EQ(cc->Selected_Item_Index[1], 5);
    // The next dog has no choices yet, so opening the cart for it must drop the entries of the dog
    // before.
    cc->Next();
    cc->Ok();
    e->frame(1.0f / 60);  // removed buttons go at the end of the frame
    EXPECT_EQ(childCount("Cart"), 0);
    EXPECT_EQ(cc->total(), 0);
}

TEST_F(CartTest, BuyingChargesTheWalletNowOnceAndOnlyWithEnoughCoins) {
    struct Case {
        const char* label;
        std::int64_t coins;
        std::int64_t videoCoins;  // coins won between opening the cart and paying
        bool bought;
    };
    // The cart holds two items at 20, so the price is 40. The first two cases sit on either side
    // of that limit: 40 coins pay, 39 do not.
    const Case cases[] = {
        {"exact", 40, 0, true},
        {"one short", 39, 0, false},
        {"video in between", 40, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fresh();
        Charactercustomization* cc = load();
        ASSERT_NE(cc, nullptr);
        ASSERT_TRUE(pw::Wallet::set("coins", c.coins));
        choose("HatsButton", 3);
        choose("GlassesButton", 5);
        cc->Ok();
        // These coins arrive after the cart was opened. The purchase must work on the balance at
        // the time of paying, giving 40 + 1000 - 40 = 1000; a balance remembered from Ok() would
        // lose the 1000.
        if (c.videoCoins) {
            ASSERT_TRUE(pw::Wallet::increase("coins", c.videoCoins));
        }
        cc->Coins_buy_button();
        cc->Coins_buy_button();  // pressed twice: still one binding
        ASSERT_TRUE(press("ConfirmBuy"));
        const std::int64_t after = c.bought ? c.coins + c.videoCoins - 40 : c.coins;
        EXPECT_EQ(coins(), after);
        // A refused purchase leaves 0 here, the default look stored on the first visit. Without a
        // second argument key() gives -99 for a missing key, so 0 proves the value is really
        // stored.
        EXPECT_EQ(key("ItemId0 0"), c.bought ? 3 : 0);
        EXPECT_EQ(key("ItemId0 1"), c.bought ? 5 : 0);
        EXPECT_EQ(key("0Hats 3", 0), c.bought ? 1 : 0);
        EXPECT_EQ(key("0Glasses 5", 0), c.bought ? 1 : 0);
        EXPECT_EQ(shown("successpanel"), c.bought);
        EXPECT_EQ(shown("WarningPanel"), !c.bought);
        if (!c.bought) {
            EXPECT_EQ(text("Warning_message"), "You don't have enough Coins to buy these items");
            EXPECT_EQ(cc->total(), 40);  // the cart keeps its entries
            continue;
        }
        EXPECT_TRUE(shown("Dog0Hat3"));
        EXPECT_TRUE(shown("Dog0Glasses5"));
        // The bought hat replaces the default one on the model, so two hats are never worn
        // together.
        EXPECT_FALSE(shown("Dog0Hat0"));
        ASSERT_TRUE(press("ConfirmBuy"));  // a second press charges nothing
        EXPECT_EQ(coins(), after);
    }
}

TEST_F(CartTest, TheChosenColourIsStoredUnderItsOwnItem) {
    Charactercustomization* cc = load();
    ASSERT_NE(cc, nullptr);
    ASSERT_TRUE(pw::Wallet::set("coins", 100));
    choose("HatsButton", 3);
    // Button 2 is followed by a refused 9 and then by 0, so the last valid press decides the
    // colour. It is stored one higher than the button's index: button 0 gives 1 below, while 0 is
    // what the first visit stores.
    cc->Texturize_Object_button(2);
    cc->Texturize_Object_button(9);  // no such colour: nothing
    cc->Texturize_Object_button(0);
    // Moving on to glasses 5 makes another item the current one before paying. The colour must
    // stay with hat 3 and not land under "HairColor05".
    choose("GlassesButton", 5);
    cc->Ok();
    cc->Buy_through_coins();
    EXPECT_EQ(key("HairColor03"), 1);
    EXPECT_EQ(key("HairColor05", -1), -1);
}

TEST_F(CartTest, PressesWithoutAPressedButtonOrOutOfRangeDoNothing) {
    Charactercustomization* cc = load();
    ASSERT_NE(cc, nullptr);
    // No category or grid button has been pressed since the load, so these handlers have no
    // pressed button to work from and must leave the choices at -1.
    cc->CutomButtonClick();
    cc->CartButton();
    cc->Texturize_Object_button(1);
    cc->Buy_through_coins();  // empty cart
    EXPECT_EQ(cc->total(), 0);
    EXPECT_FALSE(shown("successpanel"));
    for (int s : cc->Selected_Item_Index) EXPECT_EQ(s, -1);
}
