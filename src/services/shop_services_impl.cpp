// The shop screens' way to the ad manager and the analytics logger (game/shop_services.h).
#include <string>

#include "game/shop_services.h"
#include "services/ad_mediation.h"
#include "services/analytics_events.h"

namespace {
class ShopServicesImpl final : public ShopServices {
public:
    // Registers itself on construction, so the static object at the end is all it takes to make
    // the service available.
    ShopServicesImpl() { provide(this); }
    bool showRewardedVideo(pw::Component& requester) override {
        if (!AdMediation::ins) return false;
        AdMediation::ins->ShowRewardedAd(requester);
        // True says that a manager received the request, not that a video was shown.
        return true;
    }
    int onVideoCompleted(std::function<void(pw::Component*)> fn) override {
        // The event is static, so subscribing works before a manager exists. Keep the returned id:
        // removeVideoCompleted needs it.
        return AdMediation::onRewardedVideoAdCompletedEvent.add(std::move(fn));
    }
    void removeVideoCompleted(int id) override { AdMediation::onRewardedVideoAdCompletedEvent.remove(id); }
    bool logTryPurchase(std::string_view data) override {
        if (!AnalyticsEvents::ins) return false;
        AnalyticsEvents::ins->LogTryPurchase(std::string(data));
        return true;
    }
};
ShopServicesImpl s_shopServices;
}  // namespace
