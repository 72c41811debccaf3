// A fresh install with its own engine, the ad network's settings and helpers to run real time.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/sdk/ad_network.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "services/ad_mediation.h"
#include "test_data_dir.h"

namespace svc {

inline const std::string kKey(86, 'k');
inline const std::string kInterstitial = "fedcba9876543210";
inline const std::string kRewarded = "0123456789abcdef";
inline const std::string kBanner = "00112233445566aa";

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        install.emplace();
        engine = std::make_unique<pw::Engine>();
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) engine->setContentDir(dir);
        pw::log::clear();
        pw::Settings::setString(pw::AdNetwork::kSdkKeySetting, kKey);
    }
    void TearDown() override {
        engine.reset();
        install.reset();
    }
    pw::Engine& e() { return *engine; }
    pw::AdNetwork& ads() { return pw::AdNetwork::get(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e().frame(1.0f / 60);
    }
    void seconds(double s) { frames(int(std::lround(s * 60))); }

    // Unit settings of the interstitial, rewarded video and banner: a valid id or a placeholder.
    void unitSettings(bool interstitial = true, bool rewarded = true, bool banner = true) {
        pw::Settings::setString(AdMediation::kInterstitialSetting, interstitial ? kInterstitial : "unit-placeholder");
        pw::Settings::setString(AdMediation::kRewardedSetting, rewarded ? kRewarded : "unit-placeholder");
        pw::Settings::setString(AdMediation::kBannerSetting, banner ? kBanner : "unit-placeholder");
    }
    // A manager on an object of its own, the network set to `c`, initialised and loaded.
    AdMediation* manager(pw::AdNetworkConfig c = quick()) {
        pw::SceneObject* o = e().create("Ads");
        AdMediation* m = o->add<AdMediation>();
        frames(1);  // start: initialise (reads the configuration, replaced here)
        ads().setConfig(c);
        seconds(0.5 + c.initSeconds + c.loadSeconds);
        return m;
    }
    static pw::AdNetworkConfig quick() {
        pw::AdNetworkConfig c;
        c.initSeconds = 0.1f;
        c.loadSeconds = 0.1f;
        c.videoSeconds = 1.0f;
        return c;
    }
    static int count(std::string_view text) {
        int n = 0;
        for (const auto& l : pw::log::lines())
            if (l.text == text) ++n;
        return n;
    }
    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& l : pw::log::lines()) out.push_back(l.text);
        return out;
    }

    std::optional<pw::test::FreshInstall> install;
    std::unique_ptr<pw::Engine> engine;
};

}  // namespace svc
