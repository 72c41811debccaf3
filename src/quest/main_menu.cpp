/*
 * Four small menu components that share no state with one another; each reacts to a button press
 * or to its object starting or being enabled. MainMenu forwards presses to the store, the web
 * pages, the engine and the wallet, with the video reward arriving later through a callback.
 * gameStartPoint swaps two panels, ModeTuriningon mirrors a stored unlock key, and questOpenClose
 * pairs a slide animation with a delayed change of picture.
 */
#include "quest/main_menu.h"

#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/storage/wallet.h"
#include "platform/ui/image.h"
#include "platform/ui/widgets.h"
#include "quest/inappurchase.h"
#include "quest/scene_flow.h"

// ---- MainMenu -------------------------------------------------------------------------------

void MainMenu::describe(pw::Describe<MainMenu>& d) {
    d.field("rewardedAdUnit", &MainMenu::rewardedAdUnit);
    d.field("StoreAddress", &MainMenu::StoreAddress);
    d.field("AppId", &MainMenu::AppId);
    d.field("MoreAppsAddress", &MainMenu::MoreAppsAddress);
    d.op("RateNow", &MainMenu::RateNow);
    d.op("moregames", &MainMenu::moregames);
    d.op("Exityes", &MainMenu::Exityes);
    d.op("getReward", &MainMenu::getReward);
    d.op("WatchVideo", &MainMenu::WatchVideo);
}

void MainMenu::RateNow() { menus::openStorePage("MainMenu.RateNow", StoreAddress, AppId); }
void MainMenu::moregames() { menus::openPage("MainMenu.moregames", MoreAppsAddress); }
void MainMenu::Exityes() { pw::engine().quit(); }

void MainMenu::getReward() {
    auto r = pw::Wallet::increase("coins", 1000);
    // A refused increase is only logged; the player gets no coins and the menu carries on.
    if (!r) pw::log::error("menu", "MainMenu: the wallet refused 1000 coins: {}", r.error);
}

void MainMenu::WatchVideo() {
    // The reward may come long after the press, so the callback holds a Ref and not a bare this:
    // once the menu is destroyed the Ref tests false and no coins are paid. onDestroy() also
    // cancels the request.
    pw::Ref<MainMenu> self(this);
    m_video.request(*this, rewardedAdUnit, [self] {
        if (self) self->getReward();
    });
}

// ---- gameStartPoint -------------------------------------------------------------------------

void gameStartPoint::describe(pw::Describe<gameStartPoint>& d) {
    d.field("setValues", &gameStartPoint::setValues);
    d.field("InApp", &gameStartPoint::InApp);
    d.field("MainMenu", &gameStartPoint::MainMenu);
    d.op("gotoMainMenu", &gameStartPoint::gotoMainMenu);
    d.op("gotoInApp", &gameStartPoint::gotoInApp);
}

void gameStartPoint::start() {
    // A hub assigned in the scene is kept; otherwise the current one is taken. With neither,
    // setValues stays empty.
    if (!setValues && inappurchase::ins) setValues = inappurchase::ins;
}

// This and gotoInApp() are mirror images: each sets both panels, so exactly one is meant to show
// whichever was on before.
void gameStartPoint::gotoMainMenu() {
    pw::widget::show(InApp, false);
    pw::widget::show(MainMenu, true);
}

void gameStartPoint::gotoInApp() {
    pw::widget::show(InApp, true);
    pw::widget::show(MainMenu, false);
}

// ---- ModeTuriningon -------------------------------------------------------------------------

void ModeTuriningon::describe(pw::Describe<ModeTuriningon>& d) {
    d.field("btn", &ModeTuriningon::btn);
    d.field("TimeText", &ModeTuriningon::TimeText);
}

// The key is read again each time the object is enabled, so an unlock earned while it was off
// shows on its return. A value other than 0 or 1 leaves the button and the text as they are.
void ModeTuriningon::onEnable() {
    const int unlocked = keys::IsUnlockcityMode.get();
    if (unlocked == 1) {
        pw::widget::setClickable(btn, true);
        pw::widget::show(TimeText, false);
    } else if (unlocked == 0) {
        pw::widget::setClickable(btn, false);
        pw::widget::show(TimeText, true);
    }
}

// ---- questOpenClose -------------------------------------------------------------------------

void questOpenClose::describe(pw::Describe<questOpenClose>& d) {
    d.field("anim", &questOpenClose::anim);
    d.field("isOpen", &questOpenClose::isOpen);
    d.field("questTray", &questOpenClose::questTray);
    d.field("openCloseBtn", &questOpenClose::openCloseBtn);
    d.op("OpenClose", &questOpenClose::OpenClose);
}

void questOpenClose::OpenClose() {
    // The old state is kept because both the slide and the picture depend on it. From open, isOpen
    // turns false, "QuestSlide" plays and picture 1 follows; the next press plays "QuestSlideR"
    // and brings picture 0.
    const bool wasOpen = isOpen;
    isOpen = !isOpen;
    if (anim) anim->play(wasOpen ? "QuestSlide" : "QuestSlideR");
    startRoutine(setPicture(wasOpen ? 1 : 0));
}

// The entry is fixed at the press and not read from isOpen after the wait. Every press starts its
// own routine with the same delay, so after quick presses the last one settles the picture.
pw::Routine questOpenClose::setPicture(int entry) {
    co_await pw::wait(1.5f);
    // Checked after the wait, since the button can be gone by then. A list too short for the entry
    // leaves the picture unchanged.
    if (entry >= int(questTray.size()) || !openCloseBtn) co_return;
    if (auto* img = openCloseBtn->get<pw::Image>()) img->sprite = questTray[std::size_t(entry)];
}

PW_COMPONENT(MainMenu)
PW_COMPONENT(gameStartPoint)
PW_COMPONENT(ModeTuriningon)
PW_COMPONENT(questOpenClose)
