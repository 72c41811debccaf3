#include "quest/video_request.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/ad_network.h"

void VideoRequest::request(const std::string& unit, std::function<void()> granted) {
    cancel();
    pw::AdNetwork& ads = pw::AdNetwork::get();
    if (!ads.isRewardedAdReady(unit)) {
        pw::log::info("ads", "VideoRequest: no rewarded video is ready");
        if (ads.isInitialized() && pw::AdNetwork::validAdUnit(unit)) ads.loadRewardedAd(unit);
        return;
    }
    m_reward = ads.rewarded.onRewardReceived.add(
        [this, unit, granted](const std::string& id, const pw::AdReward&, const pw::AdInfo&) {
            if (id != unit || !pending()) return;
            cancel();
            granted();
        });
    m_hidden = ads.rewarded.onHidden.add([this, unit](const std::string& id, const pw::AdInfo&) {
        if (id == unit) cancel();
    });
    m_failed = ads.rewarded.onDisplayFailed.add(
        [this, unit](const std::string& id, const pw::AdError&, const pw::AdInfo&) {
            if (id == unit) cancel();
        });
    ads.showRewardedAd(unit);
}

void VideoRequest::cancel() {
    if (!m_reward && !m_hidden && !m_failed) return;
    if (pw::AdNetwork* ads = pw::Engine::exists() ? pw::engine().findService<pw::AdNetwork>() : nullptr) {
        ads->rewarded.onRewardReceived.remove(m_reward);
        ads->rewarded.onHidden.remove(m_hidden);
        ads->rewarded.onDisplayFailed.remove(m_failed);
    }
    m_reward = m_hidden = m_failed = 0;
}
