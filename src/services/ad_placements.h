// Ad placements that scenes put on panels and buttons: a banner shown while a panel is open
// (ShowBannerAd, ShowNativeBanner), a button that shows an interstitial (ShowInterstitialAd,
// Show_Ad) and a button clickable only while a rewarded video is ready (adAvailable). Without an
// ad manager they do nothing, and an adAvailable button is not clickable.
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/reflect_json.h"  // the describe below is defined in the class
#include "platform/ui/button.h"

// Shows the one shared banner while its object is enabled; disabling any placement hides it.
class ShowBannerAd : public pw::Component {
public:
    bool showOnEnable = true;  // the field "onEnable": show the banner when enabled

    static void describe(pw::Describe<ShowBannerAd>& d);
    void onEnable() override;
    void onDisable() override;
    void ShowBanner();
};

class ShowNativeBanner : public ShowBannerAd {
public:
    static void describe(pw::Describe<ShowNativeBanner>& d);
};

// Shows an interstitial when pressed; with clickListener the press is bound here in code, and
// only that listener is removed on disable (other handlers on the button stay).
class ShowInterstitialAd : public pw::Component {
public:
    bool clickListener = false;
    pw::Button* btn = nullptr;

    static void describe(pw::Describe<ShowInterstitialAd>& d);
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void OnClick();

private:
    int m_listener = 0;
};

class Show_Ad : public ShowInterstitialAd {
public:
    static void describe(pw::Describe<Show_Ad>& d);
};

// The button on its object is clickable exactly in the frames a rewarded video is ready.
class adAvailable : public pw::Component {
public:
    static void describe(pw::Describe<adAvailable>&) {}
    void update() override;
};
