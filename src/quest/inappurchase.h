// inappurchase: the main menu's hub (despite its name): the play buttons, the choice of game
// (levels or free mode) and of world, free mode opened by rewarded videos, the coin-priced
// wardrobe of body textures, hats and glasses, videos for coins, exit, rate, more apps and the
// sound switch. It lives as long as the "MainMenu" scene.
//
// Contents: scene references and state, creation and frame, scene flow, wardrobe, videos, links.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "quest/player_iap.h"
#include "quest/video_request.h"

class inappurchase : public pw::Component {
public:
    // The hub of the current main menu; null elsewhere.
    static inline inappurchase* ins = nullptr;

    // ---- Scene references and state (in declaration order) ----
    pw::Ref<pw::SceneObject> buyy;            // the wardrobe's buy button
    pw::Ref<pw::SceneObject> BuyPnl;          // buy with coins: confirm
    pw::Ref<pw::SceneObject> ExitPnl;
    pw::Ref<pw::SceneObject> Shop;            // the shop screen, in place of the hub while shown
    pw::Ref<pw::SceneObject> ChooseGamePnl;   // levels or free mode
    pw::Ref<pw::SceneObject> languagePnl;     // shown once on the first start (may be empty)
    pw::Ref<pw::SceneObject> playbtn;
    pw::Ref<pw::SceneObject> UnlockFM_Btn;    // free mode locked: watch videos
    pw::Ref<pw::SceneObject> FM_Btn;          // free mode open
    pw::Ref<pw::Animator> PlatefomAnimator;   // the turntable; plays "Move" on a texture choice
    pw::Ref<pw::SceneObject> scoretxt;        // coin balance label
    pw::Ref<pw::SceneObject> FM_AdsLeft;      // "n / 5"
    pw::Ref<pw::SceneObject> Playerprice;     // price of the item shown
    std::int32_t textureNo = 0;
    std::int32_t HatNo = 0;
    std::int32_t GlassesNo = 0;
    pw::Ref<pw::SceneObject> watchVideoPanel; // watch a video for coins
    std::int32_t p = 0;                       // wardrobe character shown (always 0)
    std::int32_t scorecount = 0;              // coin balance as last read
    std::vector<PlayerIAP> playerData;        // the wardrobe characters
    bool Hatselected = false;                 // none of the three set: body texture
    bool GlassesSelected = false;
    bool ArmorSelected = false;
    pw::Ref<pw::SceneObject> volumeBtn;       // sound switch; its image shows volImg[0 muted, 1 on]
    std::vector<std::string> volImg;
    std::int32_t FM_Ads = 0;                  // videos watched towards free mode
    bool ad = false;                          // a video reward is pending
    std::int32_t adVal = 0;                   // its kind: 0 = 1000 coins, 1 = a step to free mode

    // ---- Configuration of this game ----
    pw::Ref<pw::SceneObject> StuntsBtn;       // world 1's button: needs a "StuntsSelection" scene
    std::string rewardedAdUnit;               // the ad network's rewarded unit for the videos
    std::string StoreAddress;                 // the app store's address (https://...)
    std::string AppId = "io.pawprint.Pawprint";
    std::string MoreAppsAddress;              // the page listing the maker's apps

    static void describe(pw::Describe<inappurchase>& d);

    // ---- Engine hooks ----
    void awake() override;      // creation of the hub
    void update() override;     // back key, coin balance
    void onDestroy() override;

    // ---- Scene flow ----
    void play();
    void openChooseGame();
    void ChooseGame();
    void GoToFreeMode(int FreeMode);
    void chooseWorld(int x);
    // The world buttons: stores "Mode" ("City" for "City", "Village" for anything else), clears
    // "FreeMode" and opens the level grid of that world.
    void ChooseMode(std::string world);
    void GoToLevelSelection();
    void GotoHome();
    void ExitWindow();
    void Exityes();
    void triggerAudio();
    void RateNow();
    void moregames();

    // ---- Wardrobe ----
    void Next();
    void Previous();
    void ChooseTexture(int x);
    void ChooseHat(int x);
    void ChooseGlasses(int x);
    void openBuyPnl();
    void BuyLater();
    void openbuyy();    // buys the item shown when the coins reach its price, else offers a video
    void close();
    void ifVideoNotWatched();

    // ---- Videos and free mode ----
    void getCoins();
    void NowatchVideo();
    void watchVideo(int val);   // asks for a rewarded video; its reward calls ifVideoWatched
    void ifVideoWatched();
    void refreshFreeMode();     // the free-mode buttons for FM_Ads

private:
    PlayerIAP* shownCharacter();
    pw::Routine textureChosen(int x);
    void buy();

    pw::RoutineId m_textureStep;  // the turntable's pending texture change
    VideoRequest m_video;         // the rewarded video asked for by watchVideo
};
