// inappurchase: creation, the frame step, the scene flow of the menu, the wardrobe, the videos
// and free mode, the sound switch and the store links.
#include "quest/inappurchase.h"

#include <string>

#include "game/preferences.h"
#include "game/stored_keys.h"
#include "platform/audio/audio_service.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/storage/wallet.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "quest/game_menu.h"
#include "quest/level_lock.h"
#include "quest/scene_flow.h"

namespace {

// refreshFreeMode compares FM_Ads with this using >=, so the fifth counted video opens free mode
// and any later ones keep it open.
constexpr int kFreeModeVideos = 5;  // videos that open free mode for good
// Paid by ifVideoWatched when the video was asked for with adVal 0; a video with adVal 1 counts
// toward free mode instead.
constexpr int kVideoCoins = 1000;

// The item at `i` of a list of references, or null.
pw::SceneObject* itemAt(const std::vector<pw::Ref<pw::SceneObject>>& list, int i) {
    // The sign is tested before the cast, because a negative int turned into size_t would become a
    // huge index. An empty reference in the list gives null just like a bad index, so callers need
    // a single test.
    return i >= 0 && i < int(list.size()) ? list[std::size_t(i)].get() : nullptr;
}

// The price lists run parallel to the item lists and may be shorter: an index past the end gives
// 0. With prices {0, 500}, item 1 costs 500 and item 2 costs 0.
int priceAt(const std::vector<std::int32_t>& prices, int i) {
    return i >= 0 && i < int(prices.size()) ? prices[std::size_t(i)] : 0;
}

// Ownership is stored under the item's name, not its index, so reordering a list keeps what the
// player owns, while renaming an item drops it. An empty name never counts as owned.
bool owned(const std::string& itemName) { return !itemName.empty() && keys::wardrobeItem(itemName).get() == 1; }

}  // namespace

// ---- Fields ---------------------------------------------------------------------------------

void PlayerIAP::describe(pw::Describe<PlayerIAP>& d) {
    // The strings are the registered names, independent of the C++ identifiers. The three price
    // lists must keep the order of P_BodyTexture, Hats and Glasses, since one index serves both.
    d.field("Player", &PlayerIAP::Player);
    d.field("PlayerBody", &PlayerIAP::PlayerBody);
    d.field("P_BodyTexture", &PlayerIAP::P_BodyTexture);
    d.field("Hats", &PlayerIAP::Hats);
    d.field("Glasses", &PlayerIAP::Glasses);
    d.field("texturePrices", &PlayerIAP::texturePrices);
    d.field("HatsPrices", &PlayerIAP::HatsPrices);
    d.field("GlassesPrices", &PlayerIAP::GlassesPrices);
}

// The same eight fields as PlayerIAP, registered on their own: a field added to one type does not
// appear in the other. The wardrobe code below reads only PlayerIAP, through playerData.
void playerSetting::describe(pw::Describe<playerSetting>& d) {
    d.field("Player", &playerSetting::Player);
    d.field("PlayerBody", &playerSetting::PlayerBody);
    d.field("P_BodyTexture", &playerSetting::P_BodyTexture);
    d.field("Hats", &playerSetting::Hats);
    d.field("Glasses", &playerSetting::Glasses);
    d.field("texturePrices", &playerSetting::texturePrices);
    d.field("HatsPrices", &playerSetting::HatsPrices);
    d.field("GlassesPrices", &playerSetting::GlassesPrices);
}

void InAppPlyersData::describe(pw::Describe<InAppPlyersData>& d) { d.field("Players", &InAppPlyersData::Players); }

// Registers the fields first, then the operations that can be called by name. Values given for p,
// scorecount, FM_Ads and the three item numbers do not last, as awake sets each of them itself.
void inappurchase::describe(pw::Describe<inappurchase>& d) {
    using H = inappurchase;
    d.field("buyy", &H::buyy);
    d.field("BuyPnl", &H::BuyPnl);
    d.field("ExitPnl", &H::ExitPnl);
    d.field("Shop", &H::Shop);
    d.field("ChooseGamePnl", &H::ChooseGamePnl);
    d.field("languagePnl", &H::languagePnl);
    d.field("playbtn", &H::playbtn);
    d.field("UnlockFM_Btn", &H::UnlockFM_Btn);
    d.field("FM_Btn", &H::FM_Btn);
    d.field("PlatefomAnimator", &H::PlatefomAnimator);
    d.field("scoretxt", &H::scoretxt);
    d.field("FM_AdsLeft", &H::FM_AdsLeft);
    d.field("Playerprice", &H::Playerprice);
    d.field("textureNo", &H::textureNo);
    d.field("HatNo", &H::HatNo);
    d.field("GlassesNo", &H::GlassesNo);
    d.field("watchVideoPanel", &H::watchVideoPanel);
    d.field("p", &H::p);
    d.field("scorecount", &H::scorecount);
    d.field("playerData", &H::playerData);
    d.field("Hatselected", &H::Hatselected);
    d.field("GlassesSelected", &H::GlassesSelected);
    d.field("ArmorSelected", &H::ArmorSelected);
    d.field("volumeBtn", &H::volumeBtn);
    d.field("volImg", &H::volImg);
    d.field("FM_Ads", &H::FM_Ads);
    d.field("ad", &H::ad);
    d.field("adVal", &H::adVal);
    d.field("StuntsBtn", &H::StuntsBtn);
    d.field("rewardedAdUnit", &H::rewardedAdUnit);
    d.field("StoreAddress", &H::StoreAddress);
    d.field("AppId", &H::AppId);
    d.field("MoreAppsAddress", &H::MoreAppsAddress);

    // Handlers are bound through these strings, so a method can only be reached by name if it is
    // listed. buy and refreshFreeMode are left out on purpose of reach: they run only through
    // other methods here.
    d.op("play", &H::play);
    d.op("openChooseGame", &H::openChooseGame);
    d.op("ChooseGame", &H::ChooseGame);
    d.op("GoToFreeMode", &H::GoToFreeMode);
    d.op("chooseWorld", &H::chooseWorld);
    d.op("ChooseMode", &H::ChooseMode);
    d.op("GoToLevelSelection", &H::GoToLevelSelection);
    d.op("GotoHome", &H::GotoHome);
    d.op("ExitWindow", &H::ExitWindow);
    d.op("Exityes", &H::Exityes);
    d.op("triggerAudio", &H::triggerAudio);
    d.op("RateNow", &H::RateNow);
    d.op("moregames", &H::moregames);
    d.op("Next", &H::Next);
    d.op("Previous", &H::Previous);
    d.op("ChooseTexture", &H::ChooseTexture);
    d.op("ChooseHat", &H::ChooseHat);
    d.op("ChooseGlasses", &H::ChooseGlasses);
    d.op("openBuyPnl", &H::openBuyPnl);
    d.op("BuyLater", &H::BuyLater);
    d.op("openbuyy", &H::openbuyy);
    d.op("close", &H::close);
    d.op("ifVideoNotWatched", &H::ifVideoNotWatched);
    d.op("getCoins", &H::getCoins);
    d.op("NowatchVideo", &H::NowatchVideo);
    d.op("watchVideo", &H::watchVideo);
    d.op("ifVideoWatched", &H::ifVideoWatched);
}

// Returns a pointer into playerData, which stays good only while that vector is not resized.
// Callers therefore ask again on each use, textureChosen even after its wait, and handle null for
// an empty list or a bad p.
PlayerIAP* inappurchase::shownCharacter() {
    return p >= 0 && p < int(playerData.size()) ? &playerData[std::size_t(p)] : nullptr;
}

// ---- Creation and frame ---------------------------------------------------------------------

void inappurchase::awake() {
    // The latest instance to wake takes over ins; onDestroy allows for that.
    ins = this;
    pw::widget::show(playbtn, true);

    // The wardrobe choice starts from the first items on every visit of the menu.
    keys::setHat.set(0);
    keys::setP.set(0);
    keys::setTexture.set(0);
    keys::setGlasses.set(0);

    pw::widget::show(buyy, false);
    p = 0;
    scorecount = int(pw::Wallet::get("coins"));
    pw::widget::setText(scoretxt, std::to_string(scorecount));
    textureNo = HatNo = GlassesNo = 0;

    // Item 0 of each list is marked as owned here. This matches the choice keys reset to 0 above:
    // the starting outfit must never show a buy button.
    if (PlayerIAP* c = shownCharacter()) {
        pw::widget::show(c->Player, true);
        if (!c->P_BodyTexture.empty()) {
            if (c->PlayerBody) c->PlayerBody->setSharedMaterial(0, c->P_BodyTexture[0]);
            keys::wardrobeItem(c->P_BodyTexture[0].name()).set(1);
        }
        if (pw::SceneObject* hat = itemAt(c->Hats, 0)) keys::wardrobeItem(hat->name()).set(1);
        if (pw::SceneObject* glasses = itemAt(c->Glasses, 0)) keys::wardrobeItem(glasses->name()).set(1);
    } else {
        pw::log::warn("menu", "inappurchase: no wardrobe character {}", p);
    }

    // The key is set as soon as the panel opens, not when a language is picked, so the panel comes
    // up by itself once. Without a panel the key stays 0.
    if (keys::Lang.get() == 0 && languagePnl) {
        languagePnl->setActive(true);
        keys::Lang.set(1);
    }

    // World 1 has no scene of its own in this build: its button stays off until one is listed.
    if (!menus::sceneListed(menus::kStuntsSelection)) pw::widget::setClickable(StuntsBtn, false);

    // The stored count must be read before refreshFreeMode, because that method writes FM_Ads back
    // to the same key. In the other order the player's watched videos would be overwritten.
    FM_Ads = keys::FM_Ads.get();
    refreshFreeMode();
}

void inappurchase::update() {
    // While the shop is open, Escape and the controller's B leave it rather than the game.
    pw::InputService& input = pw::Input::service();
    // The shop and the exit panel sit in separate branches, so one Escape cannot both leave a shop
    // page and open the exit panel in the same frame.
    if (Shop && Shop->activeInHierarchy()) {
        const bool back = input.keyUp(pw::Key::Escape) || input.padButtonDown(pw::PadButton::East);
        // The first page's close button; on the other pages each page's own Back leads there.
        pw::Transform* close = Shop->transform().find("ShopUI/CharacterPanel/BackBtn");
        // The close button is pressed rather than Shop hidden here, so leaving by key or
        // controller takes the same path as leaving by pointer. If the button is missing or
        // inactive, nothing happens.
        if (back && close && close->object().activeInHierarchy() && !GameMenu::holdsEscape()) pw::Ui::press(&close->object());
    } else if (pw::Input::getKeyUp(pw::Key::Escape) && !GameMenu::holdsEscape()) {
        // An Escape that the pause or settings menu takes is not the exit panel's.
        if (pw::widget::shown(ExitPnl)) ExitPnl->setActive(false);
        else pw::widget::show(ExitPnl, true);
    }
    // The wallet is read again every frame, so coins gained or spent elsewhere reach the label and
    // the price test in openbuyy without any notification.
    scorecount = int(pw::Wallet::get("coins"));
    pw::widget::setText(scoretxt, std::to_string(scorecount));
}

void inappurchase::onDestroy() {
    // Drops a video request still open, so that it does not outlast the component that made it.
    m_video.cancel();
    // Cleared only if it still points here: a newer instance may have woken before this one goes,
    // and its pointer must survive.
    if (ins == this) ins = nullptr;
}

// ---- Scene flow -----------------------------------------------------------------------------

void inappurchase::play() {
    // A value of 1 is taken back to 0 before either scene is loaded; other values are left as they
    // are.
    if (keys::DM_Progress.get() == 1) keys::DM_Progress.set(0);
    // A level not yet open in the chosen world is picked on the level grid instead.
    if (keys::FreeMode.get() != 1 && !levelUnlocked(menus::chosenWorld(), keys::CurrentLevel.get())) {
        pw::log::info("menu", "inappurchase: level {} of {} is locked; opening the level grid",
                      keys::CurrentLevel.get(), menus::chosenWorld());
        pw::engine().loadScene(menus::kLevelSelection);
        return;
    }
    pw::engine().loadScene(menus::kLoading);
}

void inappurchase::openChooseGame() {
    // While Tutorial is 0 there is no choice of game: the player goes straight to the level grid.
    // Later visits get the panel, with the free mode buttons brought up to date.
    if (keys::Tutorial.get() == 0) {
        pw::engine().loadScene(menus::kLevelSelection);
        return;
    }
    pw::widget::show(ChooseGamePnl, true);
    refreshFreeMode();
}

void inappurchase::ChooseGame() { pw::widget::show(ChooseGamePnl, true); }

void inappurchase::GoToFreeMode(int FreeMode) {
    // Any nonzero argument is stored as 1, because play() compares the key with exactly 1.
    keys::FreeMode.set(FreeMode != 0 ? 1 : 0);
    pw::engine().loadScene(FreeMode != 0 ? menus::kLoading : menus::kLevelSelection);
}

void inappurchase::chooseWorld(int x) {
    // The world is stored before a scene is loaded, so the next scene can read it. Free mode is
    // cleared because picking a world means playing its levels. Values other than 0 and 1 load
    // nothing.
    keys::World.set(x);
    keys::FreeMode.set(0);
    if (x == 1) {
        if (menus::sceneListed(menus::kStuntsSelection)) pw::engine().loadScene(menus::kStuntsSelection);
        else pw::log::info("menu", "inappurchase: world 1 has no \"{}\" scene", menus::kStuntsSelection);
    } else if (x == 0) {
        pw::engine().loadScene(menus::kLevelSelection);
    }
}

void inappurchase::ChooseMode(std::string world) {
    // Only the exact text "City" selects City. Anything else, an empty string or "city" included,
    // becomes Village, so this method writes just those two values.
    keys::Mode.set(world == "City" ? "City" : "Village");
    keys::FreeMode.set(0);
    pw::engine().loadScene(menus::kLevelSelection);
}

void inappurchase::GoToLevelSelection() { pw::engine().loadScene(menus::kLevelSelection); }
void inappurchase::GotoHome() { pw::engine().loadScene(menus::kMainMenu); }
void inappurchase::ExitWindow() { pw::widget::show(ExitPnl, true); }
void inappurchase::Exityes() { pw::engine().quit(); }

void inappurchase::triggerAudio() {
    auto& audio = pw::engine().service<pw::AudioService>();
    // The live volume itself is the switch; no separate flag is kept. With a preferred volume of
    // 0.6, one press gives 0 and sprite 0, the next gives 0.6 and sprite 1. The preference is not
    // written, which is why it can be restored.
    const bool mute = audio.masterVolume() > 0.0f;
    // Sound back on is the player's own master volume from the settings, not full volume.
    audio.setMasterVolume(mute ? 0.0f : prefs::get(prefs::MasterVolume));
    const int entry = mute ? 0 : 1;
    if (entry < int(volImg.size()) && volumeBtn)
        if (auto* img = volumeBtn->get<pw::Image>()) img->sprite = volImg[std::size_t(entry)];
}

void inappurchase::RateNow() { menus::openStorePage("inappurchase.RateNow", StoreAddress, AppId); }
void inappurchase::moregames() { menus::openPage("inappurchase.moregames", MoreAppsAddress); }

// ---- Wardrobe -------------------------------------------------------------------------------

void inappurchase::Next() {
    const PlayerIAP* c = shownCharacter();
    const int n = c ? int(c->P_BodyTexture.size()) : 0;
    // An empty list must stop here, since the remainder by zero below is undefined.
    if (n == 0) return;
    // Wraps at the end: with 4 textures, 3 leads to 0. textureNo changes only when the routine
    // finishes its wait, so a second press during the wait asks for the same texture again and
    // restarts the wait.
    ChooseTexture((textureNo + 1) % n);
}

void inappurchase::Previous() {
    const PlayerIAP* c = shownCharacter();
    const int n = c ? int(c->P_BodyTexture.size()) : 0;
    if (n == 0) return;
    // Adding n keeps the left side from going negative. With 4 textures, 0 gives (0 - 1 + 4) % 4 =
    // 3; without it C++ would yield -1, which ChooseTexture rejects.
    ChooseTexture((textureNo - 1 + n) % n);
}

void inappurchase::ChooseTexture(int x) {
    const PlayerIAP* c = shownCharacter();
    if (!c || x < 0 || x >= int(c->P_BodyTexture.size())) {
        pw::log::warn("menu", "inappurchase: no body texture {}", x);
        return;
    }
    // With the hat and glasses flags both false, openbuyy and buy treat the body texture as the
    // item on offer.
    ArmorSelected = Hatselected = GlassesSelected = false;
    // A new choice replaces one still turning, and its buy button waits for the new item.
    stopRoutine(m_textureStep);
    pw::widget::show(buyy, false);
    if (PlatefomAnimator) PlatefomAnimator->play("Move");
    // The handle is kept so that the next choice of a texture, hat or glasses can stop this one
    // before it takes effect.
    m_textureStep = startRoutine(textureChosen(x));
}

pw::Routine inappurchase::textureChosen(int x) {
    // Gives the platform's "Move" animation time to run before the texture changes. Everything
    // after the wait must be checked again, as the character data may have changed meanwhile.
    co_await pw::wait(0.4f);
    PlayerIAP* c = shownCharacter();
    if (!c || x >= int(c->P_BodyTexture.size())) co_return;
    textureNo = x;
    const auto& texture = c->P_BodyTexture[std::size_t(x)];
    if (c->PlayerBody) c->PlayerBody->setSharedMaterial(0, texture);
    pw::widget::setText(Playerprice, std::to_string(priceAt(c->texturePrices, x)));
    // An item not owned can be looked at but not played with: the play button is hidden and
    // setTexture keeps the last owned choice. Hats and glasses follow the same rule.
    if (!owned(texture.name())) {
        pw::widget::show(buyy, true);
        pw::widget::show(playbtn, false);
    } else {
        pw::widget::show(buyy, false);
        pw::widget::show(playbtn, true);
        keys::setTexture.set(x);
    }
}

void inappurchase::ChooseHat(int x) {
    PlayerIAP* c = shownCharacter();
    pw::SceneObject* hat = c ? itemAt(c->Hats, x) : nullptr;
    if (!hat) {
        pw::log::warn("menu", "inappurchase: no hat {}", x);
        return;
    }
    // A texture change still waiting would otherwise finish after this choice and put the
    // texture's price and buttons over those of the hat.
    stopRoutine(m_textureStep);
    pw::widget::show(buyy, false);
    Hatselected = true;
    GlassesSelected = ArmorSelected = false;
    // The old hat is switched off before the new one is switched on. The order matters when x
    // equals HatNo: the other way round, choosing the same hat again would hide it.
    if (pw::SceneObject* shown = itemAt(c->Hats, HatNo)) shown->setActive(false);
    HatNo = x;
    hat->setActive(true);
    pw::widget::setText(Playerprice, std::to_string(priceAt(c->HatsPrices, x)));
    if (owned(hat->name())) {
        pw::widget::show(playbtn, true);
        keys::setHat.set(x);
    } else {
        pw::widget::show(buyy, true);
        pw::widget::show(playbtn, false);
    }
}

void inappurchase::ChooseGlasses(int x) {
    PlayerIAP* c = shownCharacter();
    pw::SceneObject* glasses = c ? itemAt(c->Glasses, x) : nullptr;
    if (!glasses) {
        pw::log::warn("menu", "inappurchase: no glasses {}", x);
        return;
    }
    // Stops a waiting texture change for the same reason as in ChooseHat: its price and buttons
    // would replace those of the glasses.
    stopRoutine(m_textureStep);
    pw::widget::show(buyy, false);
    GlassesSelected = true;
    Hatselected = ArmorSelected = false;
    // Off first, then on, so that choosing the glasses already worn leaves them visible.
    if (pw::SceneObject* shown = itemAt(c->Glasses, GlassesNo)) shown->setActive(false);
    GlassesNo = x;
    glasses->setActive(true);
    pw::widget::setText(Playerprice, std::to_string(priceAt(c->GlassesPrices, x)));
    if (owned(glasses->name())) {
        pw::widget::show(playbtn, true);
        keys::setGlasses.set(x);
    } else {
        pw::widget::show(buyy, true);
        pw::widget::show(playbtn, false);
    }
}

void inappurchase::openBuyPnl() { pw::widget::show(BuyPnl, true); }

void inappurchase::BuyLater() {
    // The item flags and numbers are left alone, so the same item is still on offer when the
    // player comes back to buy it.
    pw::widget::show(BuyPnl, false);
    pw::widget::show(buyy, true);
}

void inappurchase::openbuyy() {
    const PlayerIAP* c = shownCharacter();
    if (!c) return;
    // The flags are tested in the same order as in buy, hat, then glasses, then texture. The two
    // must agree, or the price tested here would not be the price charged there.
    const int price = Hatselected ? priceAt(c->HatsPrices, HatNo)
                      : GlassesSelected ? priceAt(c->GlassesPrices, GlassesNo)
                                        : priceAt(c->texturePrices, textureNo);
    // An exact match is enough: 500 coins buy an item priced 500. This test only picks between
    // buying and offering a video; the wallet has the last word in buy.
    if (scorecount >= price) {
        buy();
        return;
    }
    pw::widget::show(watchVideoPanel, true);
    pw::widget::show(BuyPnl, false);
}

void inappurchase::buy() {
    PlayerIAP* c = shownCharacter();
    if (!c) return;
    std::string item;
    int price = 0;
    // Each branch fills the same four values, so payment and storage below are written once: the
    // name marks ownership, while choice and index record what is worn.
    const keys::IntKey* choice = nullptr;
    int index = 0;
    if (Hatselected) {
        if (pw::SceneObject* hat = itemAt(c->Hats, HatNo)) item = hat->name();
        price = priceAt(c->HatsPrices, HatNo);
        choice = &keys::setHat;
        index = HatNo;
    } else if (GlassesSelected) {
        if (pw::SceneObject* glasses = itemAt(c->Glasses, GlassesNo)) item = glasses->name();
        price = priceAt(c->GlassesPrices, GlassesNo);
        choice = &keys::setGlasses;
        index = GlassesNo;
    } else {
        if (textureNo >= 0 && textureNo < int(c->P_BodyTexture.size())) item = c->P_BodyTexture[std::size_t(textureNo)].name();
        price = priceAt(c->texturePrices, textureNo);
        choice = &keys::setTexture;
        index = textureNo;
    }
    // Ownership is keyed by name, so an item without one could never be recognised as owned.
    // Stopping here comes before any coins are taken.
    if (item.empty()) {
        pw::log::warn("menu", "inappurchase: the item shown has no name; nothing bought");
        return;
    }
    // The coins go first: an item is owned only once it is paid for.
    auto paid = pw::Wallet::increase("coins", -std::int64_t(price));
    // A refusal leaves ownership, the stored choice and the buttons untouched, so the player can
    // try again.
    if (!paid) {
        pw::log::warn("menu", "inappurchase: the wallet refused {} coins for {}: {}", price, item, paid.error);
        return;
    }
    scorecount = int(paid.balance);
    pw::widget::show(playbtn, true);
    pw::widget::show(buyy, false);
    pw::widget::show(BuyPnl, false);
    // The purchase is stored under the item's name and also becomes the current choice by its
    // index, so it is worn without being picked again.
    keys::wardrobeItem(item).set(1);
    choice->set(index);
}

void inappurchase::close() {
    // The same button state that the wardrobe gives an item not yet owned: buying offered, playing
    // not.
    pw::widget::show(buyy, true);
    pw::widget::show(playbtn, false);
}

void inappurchase::ifVideoNotWatched() { close(); }

// ---- Videos and free mode -------------------------------------------------------------------

void inappurchase::refreshFreeMode() {
    // FM_Ads is the working copy and is written to storage on each call, so callers change the
    // member first and then call this.
    keys::FM_Ads.set(FM_Ads);
    if (FM_Ads >= kFreeModeVideos) {
        pw::widget::show(UnlockFM_Btn, false);
        pw::widget::show(FM_Btn, true);
        return;
    }
    pw::widget::show(UnlockFM_Btn, true);
    pw::widget::show(FM_Btn, false);
    // A count of 3 reads "3 / 5". The label is set only while free mode is still locked.
    pw::widget::setText(FM_AdsLeft, std::to_string(FM_Ads) + " / " + std::to_string(kFreeModeVideos));
}

void inappurchase::getCoins() { pw::widget::show(watchVideoPanel, true); }

void inappurchase::NowatchVideo() {
    if (pw::widget::shown(watchVideoPanel)) watchVideoPanel->setActive(false);
}

void inappurchase::watchVideo(int val) {
    // Both members are set before the request, because the callback relies on them: ad lets the
    // reward through and adVal picks which one.
    adVal = val;
    ad = true;
    pw::Ref<inappurchase> self(this);
    m_video.request(*this, rewardedAdUnit, [self] {
        // The reference guards against the component being gone when the video ends. ad is cleared
        // once the reward is given, so a repeated callback for the same video adds nothing.
        if (self && self->ad) self->ifVideoWatched();
    });
}

void inappurchase::ifVideoWatched() {
    if (pw::widget::shown(watchVideoPanel)) watchVideoPanel->setActive(false);
    if (adVal == 1) {
        // The step becomes 0 at kMaxCount, so the sum cannot go past the limit before the clamp. A
        // count of 4 becomes 5, and refreshFreeMode then swaps the unlock button for the free mode
        // button.
        FM_Ads = keys::FM_Ads.clamp(FM_Ads + (FM_Ads < keys::kMaxCount ? 1 : 0));
        refreshFreeMode();
    } else if (adVal == 0) {
        auto r = pw::Wallet::increase("coins", kVideoCoins);
        if (r) scorecount = int(r.balance);
        else pw::log::error("menu", "inappurchase: the wallet refused {} coins: {}", kVideoCoins, r.error);
    }
    // Reached for every adVal and also when the wallet refuses, so no outcome leaves a reward
    // pending.
    ad = false;
    m_video.cancel();
}

// Registers the two component types; PlayerIAP and playerSetting are only described above, not
// registered here.
PW_COMPONENT(inappurchase)
PW_COMPONENT(InAppPlyersData)
