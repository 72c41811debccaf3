// AdNetwork: a local stand-in for the ad-mediation SDK. It loads, fails with named error codes,
// shows and rewards like the real service, on timers instead of a server: a load takes
// `loadSeconds` and fills with the chance `fillRate` (else it fails with the next code of
// `failureCodes`); a full-screen ad "plays" for `videoSeconds` of real time (a timed overlay in a
// window, a timed completion headless), then a rewarded one grants its reward and closes. Every
// callback is delivered on the main thread at the start of a frame.
//
// Configuration (JSON, comments allowed), from the data directory's ads.json, else
// content/ads/ads.json, else the built-in defaults below:
//   {"fillRate": 1.0, "loadSeconds": 1.0, "videoSeconds": 5.0, "initSeconds": 0.5,
//    "failureCodes": ["NO_FILL", "NETWORK_ERROR", "TIMEOUT"], "revenuePerImpression": 0.002}
// A file that does not parse is reported (file, JSON path, reason) and the defaults are used.
//
// Error codes (their names are what callbacks and logs print): NO_FILL, NETWORK_ERROR, TIMEOUT
// (load failures drawn from the configuration), INVALID_AD_UNIT (the unit is not 16 lowercase
// hexadecimal digits), NOT_INITIALIZED (load before a successful initialize), AD_NOT_READY (show
// with nothing loaded), FULLSCREEN_AD_ALREADY_SHOWING.
//
// The SDK key comes from setSdkKey or else the setting "ads.sdkKey"; it is never built into the
// code and never written to the log.
#pragma once
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/reflect.h"
#include "platform/sdk/callbacks.h"

namespace pw {

enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, Banner, MRec };
enum class AdErrorCode { NoFill, NetworkError, Timeout, InvalidAdUnit, NotInitialized, AdNotReady, FullscreenAdAlreadyShowing };
enum class AdViewPosition { TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight };

template <>
struct EnumNames<AdErrorCode> {
    static constexpr std::array<std::string_view, 7> names{"NO_FILL", "NETWORK_ERROR", "TIMEOUT", "INVALID_AD_UNIT",
                                                           "NOT_INITIALIZED", "AD_NOT_READY",
                                                           "FULLSCREEN_AD_ALREADY_SHOWING"};
};
template <>
struct EnumNames<AdFormat> {
    static constexpr std::array<std::string_view, 5> names{"Interstitial", "Rewarded", "RewardedInterstitial", "Banner", "MRec"};
};

std::string_view adErrorName(AdErrorCode code);
std::string_view adFormatName(AdFormat format);

struct AdInfo {
    std::string adUnitId;
    AdFormat format = AdFormat::Interstitial;
    std::string networkName = "local";
    std::string placement;
    double revenue = 0;
};
struct AdError {
    AdErrorCode code = AdErrorCode::NoFill;
    std::string message;
};
struct AdReward {
    std::string label = "reward";
    int amount = 1;
};
struct SdkConfiguration {
    bool isSuccessfullyInitialized = false;
    std::string error;  // why not
};

// Callbacks of the interstitial, rewarded and rewarded-interstitial formats; onRewardReceived is
// raised for the two rewarded formats only.
struct FullscreenAdEvents {
    Callbacks<const std::string&, const AdInfo&> onLoaded;
    Callbacks<const std::string&, const AdError&> onLoadFailed;
    Callbacks<const std::string&, const AdError&, const AdInfo&> onDisplayFailed;
    Callbacks<const std::string&, const AdInfo&> onDisplayed;
    Callbacks<const std::string&, const AdInfo&> onClicked;
    Callbacks<const std::string&, const AdInfo&> onHidden;
    Callbacks<const std::string&, const AdInfo&> onRevenuePaid;
    Callbacks<const std::string&, const AdReward&, const AdInfo&> onRewardReceived;
};
// Callbacks of the banner and the medium rectangle.
struct AdViewEvents {
    Callbacks<const std::string&, const AdInfo&> onLoaded;
    Callbacks<const std::string&, const AdError&> onLoadFailed;
    Callbacks<const std::string&, const AdInfo&> onClicked;
    Callbacks<const std::string&, const AdInfo&> onRevenuePaid;
};

struct AdNetworkConfig {
    float fillRate = 1.0f;
    float loadSeconds = 1.0f;
    float videoSeconds = 5.0f;
    float initSeconds = 0.5f;
    std::vector<AdErrorCode> failureCodes{AdErrorCode::NoFill};
    double revenuePerImpression = 0.002;
    static void describe(Describe<AdNetworkConfig>& d);
};

class AdNetwork : public EngineService {
public:
    static constexpr const char* kSdkKeySetting = "ads.sdkKey";
    static AdNetwork& get();

    void beginFrame(float unscaledDt) override;

    // ---- set-up ----
    void setSdkKey(std::string key) { m_key = std::move(key); }
    Callbacks<const SdkConfiguration&> onSdkInitialized;
    // Reads the configuration, checks the key, reports through onSdkInitialized.
    void initialize();
    bool isInitialized() const { return m_initialized; }
    const AdNetworkConfig& config() const { return m_config; }
    void setConfig(const AdNetworkConfig& c) { m_config = c; }
    const std::string& configError() const { return m_configError; }
    // Reads a configuration file; false with `error` (file, path, reason) when it does not parse.
    static bool readConfig(const std::filesystem::path& file, AdNetworkConfig& out, std::string& error);

    FullscreenAdEvents interstitial, rewarded, rewardedInterstitial;
    AdViewEvents banner, mrec;
    FullscreenAdEvents& events(AdFormat f);
    AdViewEvents& viewEvents(AdFormat f);

    // ---- full-screen formats ----
    void load(AdFormat f, const std::string& adUnitId);
    bool isReady(AdFormat f, const std::string& adUnitId) const;
    void show(AdFormat f, const std::string& adUnitId, const std::string& placement = {});
    void loadInterstitial(const std::string& id) { load(AdFormat::Interstitial, id); }
    bool isInterstitialReady(const std::string& id) const { return isReady(AdFormat::Interstitial, id); }
    void showInterstitial(const std::string& id) { show(AdFormat::Interstitial, id); }
    void loadRewardedAd(const std::string& id) { load(AdFormat::Rewarded, id); }
    bool isRewardedAdReady(const std::string& id) const { return isReady(AdFormat::Rewarded, id); }
    void showRewardedAd(const std::string& id) { show(AdFormat::Rewarded, id); }
    void loadRewardedInterstitialAd(const std::string& id) { load(AdFormat::RewardedInterstitial, id); }
    bool isRewardedInterstitialAdReady(const std::string& id) const { return isReady(AdFormat::RewardedInterstitial, id); }
    void showRewardedInterstitialAd(const std::string& id) { show(AdFormat::RewardedInterstitial, id); }

    // The full-screen ad on screen, for the front end's overlay and for tests.
    struct Showing {
        AdFormat format;
        std::string adUnitId;
        std::string placement;
        float length = 0;
        float remaining = 0;
    };
    const std::optional<Showing>& showing() const { return m_showing; }
    // The player closes the ad (before the end of a rewarded video: no reward).
    void closeAd();
    void clickAd();

    // ---- banner and medium rectangle (created hidden; they load on creation) ----
    void createBanner(const std::string& id, AdViewPosition pos) { createView(AdFormat::Banner, id, pos); }
    void createMRec(const std::string& id, AdViewPosition pos) { createView(AdFormat::MRec, id, pos); }
    void setBannerExtraParameter(const std::string& id, const std::string& key, const std::string& value);
    void showBanner(const std::string& id) { setViewVisible(id, true); }
    void hideBanner(const std::string& id) { setViewVisible(id, false); }
    void showMRec(const std::string& id) { setViewVisible(id, true); }
    void hideMRec(const std::string& id) { setViewVisible(id, false); }
    void destroyView(const std::string& id);
    void clickView(const std::string& id);
    struct View {
        AdFormat format = AdFormat::Banner;
        std::string adUnitId;
        AdViewPosition position = AdViewPosition::BottomCenter;
        bool loaded = false;
        bool visible = false;
        std::map<std::string, std::string> extraParameters;
    };
    const View* view(const std::string& id) const;
    std::vector<View> views() const;

    // Ad units are 16 lowercase hexadecimal digits.
    static bool validAdUnit(std::string_view id);

private:
    struct Slot {
        enum class State { Idle, Loading, Ready } state = State::Idle;
    };
    struct Pending {
        double due;
        std::function<void()> fire;
    };
    void later(double seconds, std::function<void()> fire);
    void createView(AdFormat f, const std::string& id, AdViewPosition pos);
    void setViewVisible(const std::string& id, bool visible);
    void loadView(const std::string& id);
    AdInfo infoFor(AdFormat f, const std::string& id, const std::string& placement = {}) const;
    bool decideFill(AdErrorCode& code);
    void finishShowing(bool completed);

    std::string m_key;
    bool m_initialized = false;
    bool m_initializing = false;
    AdNetworkConfig m_config;
    std::string m_configError;
    std::map<std::pair<AdFormat, std::string>, Slot> m_slots;
    std::map<std::string, View> m_views;
    std::optional<Showing> m_showing;
    std::vector<Pending> m_pending;
    double m_now = 0;
    std::size_t m_failureIndex = 0;
    std::mt19937_64 m_rng;
};

}  // namespace pw
