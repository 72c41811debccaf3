/*
 * Runs the character side of the shop: the first visit, unlocking, selecting, paging through the
 * dogs and the coin video. ShopTest swaps the global ShopServices for a fake before a scene is
 * loaded, so the controller's video requests and purchase reports end up in the fake, and a test
 * finishes a video by calling `completed` itself. Results are read back from labels, settings and
 * wallet. The fake lives as long as the test and so outlasts the engines that fresh() replaces.
 */
#include "customization/charactercustomization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "custom_fixture.h"
#include "game/shop_services.h"
#include "platform/sdk/callbacks.h"

using custom_test::CustomTest;

namespace {

// Stands in for the services: records requests, analytics data and lets a test finish a video.
struct FakeServices : ShopServices {
    // Keeps copies, since the string_view handed to logTryPurchase need not outlive the call.
    std::vector<std::string> logged;
    pw::Callbacks<pw::Component*> completed;
    pw::Component* requester = nullptr;
    bool showRewardedVideo(pw::Component& r) override {
        // Only notes who asked and reports success; no reward follows until the test calls
        // `completed`.
        requester = &r;
        return true;
    }
    // The id handed back is the one removeVideoCompleted needs to take the same listener out
    // again.
    int onVideoCompleted(std::function<void(pw::Component*)> fn) override { return completed.add(std::move(fn)); }
    void removeVideoCompleted(int id) override { completed.remove(id); }
    bool logTryPurchase(std::string_view d) override {
        logged.emplace_back(d);
        return true;
    }
};

class ShopTest : public CustomTest {
protected:
    // The services in place are remembered before the fake goes in, so TearDown can put them back.
    void SetUp() override {
        CustomTest::SetUp();
        m_real = ShopServices::get();
        ShopServices::provide(&fake);
    }
    // Runs before the fixture's members are destroyed, so the global is not left on a fake that is
    // gone.
    void TearDown() override { ShopServices::provide(m_real); }
    FakeServices fake;

private:
    ShopServices* m_real = nullptr;
};

}  // namespace

TEST_F(ShopTest, FirstVisitStoresTheDefaultLookAndOwnsCharacterZero) {
    Charactercustomization* cc = load();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(key("ActivePlayer"), 0);
    EXPECT_EQ(key("IsCharacterPurchased0"), 1);
    // With 0 as the fallback, a missing key and a stored 0 both count as not purchased.
    EXPECT_EQ(key("IsCharacterPurchased1", 0), 0);
    // key() falls back to -99, so 0 shows that the default item was written for each category and
    // not merely assumed.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(key("ItemId0 " + std::to_string(k)), 0) << k;
    EXPECT_EQ(key("HairColor03"), 0);
    EXPECT_EQ(key("HairColor01"), -99);  // only recolourable items get a colour
    EXPECT_EQ(key("FirstTimeCustomization"), 1);
    EXPECT_EQ(key("TotalCategories"), 4);
    EXPECT_TRUE(shown("Dog0"));
    EXPECT_TRUE(shown("Dog0Hat0"));
    EXPECT_FALSE(shown("Dog0Hat1"));
    EXPECT_TRUE(shown("Dog0Glasses0"));
    EXPECT_FALSE(shown("Dog0Glasses3"));
    EXPECT_EQ(text("Character_Buy_Text"), "Select");
    EXPECT_EQ(text("Price_Panel_Val"), "Free");
    EXPECT_EQ(text("PanelText"), "Hats");
}

TEST_F(ShopTest, UnlockPaysThePriceOrWarnsAndAlwaysReports) {
    struct Case {
        std::int64_t coins;
        bool unlocked;
        std::int64_t left;
    };
    // Dog 1 costs 500. Exactly 500 is enough and leaves 0, 499 is refused and kept whole, and 2000
    // leaves 1500.
    for (const Case c : {Case{500, true, 0}, Case{499, false, 499}, Case{2000, true, 1500}}) {
        SCOPED_TRACE(c.coins);
        fresh();
        // fresh() renews the engine and the store but not the fake, so reports of the case before
        // would still be in the list.
        fake.logged.clear();
        Charactercustomization* cc = load();
        ASSERT_NE(cc, nullptr);
        ASSERT_TRUE(pw::Wallet::set("coins", c.coins));
        cc->Next();
        EXPECT_EQ(text("Character_Buy_Text"), "Unlock");
        EXPECT_EQ(text("Price_Panel_Val"), "500");
        EXPECT_TRUE(shown("Lock"));
        cc->Character_Buy();
        EXPECT_EQ(coins(), c.left);
        EXPECT_EQ(key("IsCharacterPurchased1", 0), c.unlocked ? 1 : 0);
        EXPECT_EQ(shown("WarningPanel"), !c.unlocked);
        EXPECT_EQ(text("Character_Buy_Text"), c.unlocked ? "Select" : "Unlock");
        if (c.unlocked) {
            EXPECT_EQ(text("Character_Coins_val"), std::to_string(c.left));
        }
        // The attempt is reported once whether or not the coins were enough.
        EXPECT_EQ(fake.logged, std::vector<std::string>{"Coin Dog 1"});
    }
}

TEST_F(ShopTest, SelectRecordsTheChoiceAndLeavesForLevelSelection) {
    Charactercustomization* cc = load();
    ASSERT_NE(cc, nullptr);
    ASSERT_TRUE(pw::Wallet::set("coins", 500));
    cc->Next();
    // The same button does two jobs: while the dog is locked it pays the 500, and once it is owned
    // the next press selects it.
    cc->Character_Buy();  // unlock
    cc->Character_Buy();  // select
    EXPECT_EQ(key("ActivePlayer"), 1);
    EXPECT_EQ(pw::Settings::getString("Mode", ""), "Village");
    // The level change is looked for only after another frame has run, not straight after the
    // press.
    e->frame(1.0f / 60);
    EXPECT_EQ(e->sceneName(), "LevelSelection");
}

TEST_F(ShopTest, NextAndPreviousWrapAndShowOneModel) {
    struct Case {
        std::vector<bool> steps;  // true: Next
        int index;
    };
    // The three dogs form a ring: three times Next goes 0, 1, 2, 0, and Previous from 0 gives 2.
    const Case cases[] = {{{true}, 1}, {{true, true, true}, 0}, {{false}, 2}, {{false, true}, 0}, {{true, true, false}, 1}};
    for (const auto& c : cases) {
        fresh();
        Charactercustomization* cc = load();
        ASSERT_NE(cc, nullptr);
        for (bool next : c.steps) next ? cc->Next() : cc->Previous();
        EXPECT_EQ(cc->Character_Index, c.index);
        // Checks the hidden dogs as well, so a model left visible by an earlier step fails the
        // test.
        for (int d = 0; d < 3; ++d) EXPECT_EQ(shown("Dog" + std::to_string(d)), d == c.index) << c.index << " " << d;
    }
}

TEST_F(ShopTest, ComingSoonIsNeverClickableEvenWhenOwned) {
    for (bool owned : {false, true}) {
        fresh();
        if (owned) pw::Settings::setInt("IsCharacterPurchased2", 1);
        Charactercustomization* cc = load();
        ASSERT_NE(cc, nullptr);
        // From dog 0 this wraps to dog 2, the one the scene marks as not purchasable.
        cc->Previous();
        EXPECT_EQ(text("Character_Buy_Text"), "Coming Soon");
        EXPECT_FALSE(pw::widget::clickable(pw::Ref<pw::SceneObject>(find("BuyButton"))));
        EXPECT_FALSE(shown("PricePanel"));
    }
}

TEST_F(ShopTest, TheCoinVideoPaysOnlyForItsOwnRequestOnceAndNotWhileDisabled) {
    Charactercustomization* cc = load();
    ASSERT_NE(cc, nullptr);
    ASSERT_TRUE(pw::Wallet::set("coins", 10));
    // Any component other than the controller will do as a foreign requester; the callback carries
    // only who asked.
    pw::Component* other = find("BuyButton")->get<pw::Button>();
    fake.completed(other);  // another screen's video
    fake.completed(cc);     // not asked for
    EXPECT_EQ(coins(), 10);
    cc->Ad();
    EXPECT_EQ(fake.requester, cc);
    fake.completed(other);
    EXPECT_EQ(coins(), 10);
    fake.completed(cc);
    // One Ad() call is good for one reward: 10 + 1000 = 1010, and the repeated completion adds
    // nothing.
    fake.completed(cc);
    EXPECT_EQ(coins(), 1010);
    EXPECT_EQ(text("Character_Coins_val"), "1010");
    cc->Ad();
    // The request is open this time, but the shop is switched off before its video ends, so the
    // balance stays at 1010.
    find("Shop")->setActive(false);
    fake.completed(cc);
    EXPECT_EQ(coins(), 1010);
}
