/*
 * Plays one rewarded video for a screen and turns its outcome into at most one call of the
 * screen's callback. request() drops any earlier request, picks the manager's ad unit or else the
 * caller's, subscribes and then shows. The four subscription ids are the whole state: 0 means not
 * subscribed, and cancel() brings them all back to 0.
 */
#include "quest/video_request.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/ad_network.h"
#include "services/ad_mediation.h"

void VideoRequest::request(pw::Component& owner, const std::string& networkUnit, std::function<void()> granted) {
    cancel();
    pw::AdNetwork& ads = pw::AdNetwork::get();
    AdMediation* mediation = AdMediation::ins;
    const std::string unit = mediation ? mediation->RewardedAdUnitId : networkUnit;
    if (!ads.isRewardedAdReady(unit)) {
        if (mediation) {
            mediation->ShowRewardedAd(owner);  // logs "Ad not ready"; the manager keeps loading
            return;
        }
        pw::log::info("ads", "VideoRequest: no rewarded video is ready");
        if (ads.isInitialized() && pw::AdNetwork::validAdUnit(unit)) ads.loadRewardedAd(unit);
        return;
    }
    if (mediation) {
        pw::Component* self = &owner;
        m_mediation = AdMediation::onRewardedVideoAdCompletedEvent.add([this, self, granted](pw::Component* r) {
            if (r != self || !pending()) return;
            // Cancelling comes before the callback, so a new request made inside granted() keeps
            // its own subscriptions.
            cancel();
            granted();
        });
    } else {
        m_reward = ads.rewarded.onRewardReceived.add(
            [this, unit, granted](const std::string& id, const pw::AdReward&, const pw::AdInfo&) {
                if (id != unit || !pending()) return;
                cancel();
                granted();
            });
    }
    m_hidden = ads.rewarded.onHidden.add([this, unit](const std::string& id, const pw::AdInfo&) {
        if (id == unit) cancel();
    });
    m_failed = ads.rewarded.onDisplayFailed.add(
        [this, unit](const std::string& id, const pw::AdError&, const pw::AdInfo&) {
            if (id == unit) cancel();
        });
    // Showing comes last: the listeners are already in place if the network raises an event during
    // the call.
    if (mediation) mediation->ShowRewardedAd(owner);
    else ads.showRewardedAd(unit);
}

void VideoRequest::cancel() {
    if (m_mediation) AdMediation::onRewardedVideoAdCompletedEvent.remove(m_mediation);
    if (m_reward || m_hidden || m_failed)
        if (pw::AdNetwork* ads = pw::Engine::exists() ? pw::engine().findService<pw::AdNetwork>() : nullptr) {
            ads->rewarded.onRewardReceived.remove(m_reward);
            ads->rewarded.onHidden.remove(m_hidden);
            ads->rewarded.onDisplayFailed.remove(m_failed);
        }
    m_reward = m_hidden = m_failed = m_mediation = 0;
}
