// The main menu's small parts: its button set (MainMenu), the switch between the hub's panel and
// the main-menu panel (gameStartPoint), the city world's button lock (ModeTuriningon), and the
// play scene's quest tray toggle (questOpenClose).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "quest/video_request.h"

class inappurchase;

// The main menu's buttons: rate, more apps, exit, and 1000 coins for a rewarded video.
class MainMenu : public pw::Component {
public:
    std::string rewardedAdUnit;   // the ad network's rewarded unit for WatchVideo
    std::string StoreAddress;     // the app store's address (https://...)
    std::string AppId = "io.pawprint.Pawprint";
    std::string MoreAppsAddress;  // the page listing the maker's apps

    static void describe(pw::Describe<MainMenu>& d);
    void onDestroy() override { m_video.cancel(); }

    void RateNow();
    void moregames();
    void Exityes();
    void getReward();   // 1000 coins
    void WatchVideo();  // asks for a rewarded video; its reward calls getReward

private:
    VideoRequest m_video;
};

// Switches between the hub's panel (InApp) and the main-menu panel.
class gameStartPoint : public pw::Component {
public:
    pw::Ref<inappurchase> setValues;      // the hub of this scene, found at creation
    pw::Ref<pw::SceneObject> InApp;
    pw::Ref<pw::SceneObject> MainMenu;

    static void describe(pw::Describe<gameStartPoint>& d);
    void start() override;
    void gotoMainMenu();
    void gotoInApp();
};

// The city world's button: clickable once "IsUnlockcityMode" is 1; `TimeText` shows while locked.
class ModeTuriningon : public pw::Component {
public:
    pw::Ref<pw::SceneObject> btn;
    pw::Ref<pw::SceneObject> TimeText;

    static void describe(pw::Describe<ModeTuriningon>& d);
    void onEnable() override;
};

// The quest tray of a play scene: slides open and shut; its button's picture follows 1.5 s later.
class questOpenClose : public pw::Component {
public:
    pw::Ref<pw::Animator> anim;
    bool isOpen = true;
    std::vector<std::string> questTray;   // pictures: 0 while open, 1 while shut
    pw::Ref<pw::SceneObject> openCloseBtn;

    static void describe(pw::Describe<questOpenClose>& d);
    void OpenClose();

private:
    pw::Routine setPicture(int entry);
};
