/*
 * Passes enable, disable and press events of scene objects on to the ad manager. AdMediation::ins
 * is read anew at each call, so nothing here holds a manager pointer that could go stale. The
 * press listener lives from enable to disable, on the button that awake looked up.
 */
#include "services/ad_placements.h"

#include "platform/sdk/ad_network.h"
#include "services/ad_mediation.h"
#include "platform/core/reflect_json.h"

void ShowBannerAd::describe(pw::Describe<ShowBannerAd>& d) {
    d.field("onEnable", &ShowBannerAd::showOnEnable);
    d.op("ShowBanner", &ShowBannerAd::ShowBanner);
}

void ShowNativeBanner::describe(pw::Describe<ShowNativeBanner>& d) {
    d.base<ShowBannerAd>();
}

void ShowBannerAd::onEnable() {
    if (showOnEnable) ShowBanner();
}

void ShowBannerAd::onDisable() {
    if (AdMediation::ins) AdMediation::ins->HideBanner();
}

void ShowBannerAd::ShowBanner() {
    if (AdMediation::ins) AdMediation::ins->ShowBanner();
}

void ShowInterstitialAd::describe(pw::Describe<ShowInterstitialAd>& d) {
    d.field("clickListener", &ShowInterstitialAd::clickListener);
    d.op("OnClick", &ShowInterstitialAd::OnClick);
}

void Show_Ad::describe(pw::Describe<Show_Ad>& d) {
    d.base<ShowInterstitialAd>();
}

void ShowInterstitialAd::awake() { btn = get<pw::Button>(); }

void ShowInterstitialAd::onEnable() {
    // A non-zero m_listener means a handler is already bound, so enabling again cannot make one
    // press ask for two interstitials.
    if (!clickListener || !btn || m_listener) return;
    m_listener = btn->addListener([this] { OnClick(); });
}

void ShowInterstitialAd::onDisable() {
    if (btn && m_listener) btn->removeListener(m_listener);
    m_listener = 0;
}

void ShowInterstitialAd::OnClick() {
    if (AdMediation::ins) AdMediation::ins->ShowInterstitial();
}

void adAvailable::update() {
    pw::Button* b = get<pw::Button>();
    if (!b) return;
    AdMediation* ads = AdMediation::ins;
    // Written on each update, so a value set elsewhere lasts only until the next one. A null
    // manager ends the test before its unit id is read.
    b->interactable = ads && pw::AdNetwork::get().isRewardedAdReady(ads->RewardedAdUnitId);
}

PW_COMPONENT(ShowBannerAd)
PW_COMPONENT(ShowNativeBanner)
PW_COMPONENT(ShowInterstitialAd)
PW_COMPONENT(Show_Ad)
PW_COMPONENT(adAvailable)
