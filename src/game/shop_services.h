// ShopServices: what the shop screens (customization, one layer beside the services) need from
// the ad manager and the analytics logger. The services layer provides the one implementation
// (services/shop_services_impl.cpp); without it every call reports "not there" and does nothing.
#pragma once
#include <functional>
#include <string_view>

namespace pw {
class Component;
}

class ShopServices {
public:
    virtual ~ShopServices() = default;
    // Asks the ad manager for a rewarded video on behalf of `requester`; false without one.
    virtual bool showRewardedVideo(pw::Component& requester) = 0;
    // Subscribes to granted rewarded videos (called with the requester); the id unsubscribes.
    virtual int onVideoCompleted(std::function<void(pw::Component*)> fn) = 0;
    virtual void removeVideoCompleted(int id) = 0;
    // Logs "click_item" with `data`; false without an analytics logger.
    virtual bool logTryPurchase(std::string_view data) = 0;

    static ShopServices* get() { return s_impl; }
    static void provide(ShopServices* impl) { s_impl = impl; }

private:
    static inline ShopServices* s_impl = nullptr;
};
