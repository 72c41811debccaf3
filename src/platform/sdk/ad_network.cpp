/*
 * Simulates an ad network on a local clock, with fills, failures and delays taken from a
 * configuration. Requests queue their outcome through later(), and beginFrame advances m_now and
 * delivers what is due, so game code gets its events from the frame loop and not from inside its
 * own call. A fullscreen ad goes from load to Ready, is used up by show, and ends through
 * finishShowing; m_showing holds the one on screen. Banners and MRecs live apart in m_views, keyed
 * by ad unit. Loads fail until initialize() has completed with a valid key.
 */
#include "platform/sdk/ad_network.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

namespace pw {

std::string_view adErrorName(AdErrorCode code) {
    auto i = std::size_t(code);
    return i < EnumNames<AdErrorCode>::names.size() ? EnumNames<AdErrorCode>::names[i] : "UNKNOWN";
}

std::string_view adFormatName(AdFormat f) {
    auto i = std::size_t(f);
    return i < EnumNames<AdFormat>::names.size() ? EnumNames<AdFormat>::names[i] : "Unknown";
}

void AdNetworkConfig::describe(Describe<AdNetworkConfig>& d) {
    d.field("fillRate", &AdNetworkConfig::fillRate).range(0, 1);
    d.field("loadSeconds", &AdNetworkConfig::loadSeconds).range(0, 3600);
    d.field("videoSeconds", &AdNetworkConfig::videoSeconds).range(0, 3600);
    d.field("initSeconds", &AdNetworkConfig::initSeconds).range(0, 3600);
    d.field("failureCodes", &AdNetworkConfig::failureCodes);
    d.field("revenuePerImpression", &AdNetworkConfig::revenuePerImpression).range(0, 1000);
}

AdNetwork& AdNetwork::get() { return Engine::current().service<AdNetwork>(); }

// An ad unit id is exactly 16 lowercase hexadecimal characters: 0123456789abcdef passes, the same
// text in capitals does not.
bool AdNetwork::validAdUnit(std::string_view id) {
    if (id.size() != 16) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {
bool validKey(const std::string& k) {
    return !k.empty() && k.size() <= 256 && std::all_of(k.begin(), k.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}
}  // namespace

// Reads into a local copy and assigns out only when the whole file has loaded, so a failed read
// leaves the caller's configuration as it was.
bool AdNetwork::readConfig(const std::filesystem::path& file, AdNetworkConfig& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot open the file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    JsonProblem problem;
    auto parsed = parseJson(ss.str(), problem);
    if (!parsed) {
        error = file.string() + ": " + problem.path + ": " + problem.reason;
        return false;
    }
    const Json& j = *parsed;
    LoadContext ctx;
    ctx.file = file.string();
    AdNetworkConfig c;
    if (!readDescribed(c, j, ctx, "") || !ctx.ok()) {
        error.clear();
        for (auto& e : ctx.errors) error += (error.empty() ? "" : "; ") + e.text();
        return false;
    }
    // A file that names no failure codes still gets one, so a failed fill has a code to report.
    if (c.failureCodes.empty()) c.failureCodes = {AdErrorCode::NoFill};
    out = c;
    return true;
}

void AdNetwork::initialize() {
    if (m_initialized || m_initializing) return;
    // The configuration: the player's own file first, then the game's.
    m_configError.clear();
    std::filesystem::path file = DataDir::file("ads.json");
    std::error_code ec;
    // Only a missing player file leads to the game's file. A player file that exists but does not
    // load leaves m_config unchanged, without trying the other.
    if (file.empty() || !std::filesystem::exists(file, ec)) file = Engine::current().contentDir() / "ads" / "ads.json";
    if (std::filesystem::exists(file, ec)) {
        AdNetworkConfig c;
        if (readConfig(file, c, m_configError)) {
            m_config = c;
            log::info("ads", "ad network configured from {}", file.string());
        } else {
            log::error("ads", "ad configuration does not load, using the defaults: {}", m_configError);
        }
    }
    // Deriving the seed from the game's current one makes fill decisions repeat with it, while the
    // constant starts this generator from a different value.
    m_rng.seed(Random::currentSeed() ^ 0xad5eedULL);
    // A key held in m_key takes precedence over the stored setting.
    std::string key = m_key.empty() ? Settings::getString(kSdkKeySetting) : m_key;
    SdkConfiguration result;
    if (key.empty()) result.error = std::string("no SDK key is set (setting \"") + kSdkKeySetting + "\")";
    else if (!validKey(key)) result.error = "the SDK key is not valid (letters, digits, '_' and '-' only)";
    else result.isSuccessfullyInitialized = true;
    m_initializing = true;
    // A bad key is reported after the same delay as a success. Both flags are set before the event
    // fires, and a failure leaves both false, so initialize() can be called again.
    later(m_config.initSeconds, [this, result] {
        m_initializing = false;
        m_initialized = result.isSuccessfullyInitialized;
        if (!m_initialized) log::error("ads", "ad network not initialised: {}", result.error);
        onSdkInitialized(result);
    });
}

FullscreenAdEvents& AdNetwork::events(AdFormat f) {
    switch (f) {
        case AdFormat::Rewarded: return rewarded;
        case AdFormat::RewardedInterstitial: return rewardedInterstitial;
        default: return interstitial;
    }
}

AdViewEvents& AdNetwork::viewEvents(AdFormat f) { return f == AdFormat::MRec ? mrec : banner; }

// Negative delays count as zero. Even a zero delay waits for beginFrame to collect it, which lets
// callers finish their own work before any handler runs.
void AdNetwork::later(double seconds, std::function<void()> fire) {
    m_pending.push_back({m_now + std::max(0.0, seconds), std::move(fire)});
}

void AdNetwork::beginFrame(float dt) {
    m_now += dt;
    if (m_showing) {
        m_showing->remaining -= dt;
        // The small tolerance absorbs rounding from subtracting frame times. Finishing before the
        // queue is scanned lets the reward and hidden events go out in this same frame.
        if (m_showing->remaining <= 1e-4f) finishShowing(true);
    }
    // Due callbacks in the order they were scheduled; ones scheduled while delivering wait for
    // the next frame.
    std::vector<Pending> due;
    // Due entries move to a local list first because handlers may call later(), which appends to
    // m_pending and would invalidate an iterator over it.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->due <= m_now + 1e-9) {
            due.push_back(std::move(*it));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // Sorting is by due time, and the stable sort keeps queue order for ties. That is what
    // delivers an ad's displayed event ahead of its hidden event when both fall due together.
    std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
    for (auto& p : due) p.fire();
}

AdInfo AdNetwork::infoFor(AdFormat f, const std::string& id, const std::string& placement) const {
    AdInfo info;
    info.adUnitId = id;
    info.format = f;
    info.placement = placement;
    info.revenue = m_config.revenuePerImpression;
    return info;
}

// A rate of 1 or more fills without drawing a random number, and a rate of 0 never fills. Failures
// step through the configured codes in turn, shared by all units: two codes come out as first,
// second, first.
bool AdNetwork::decideFill(AdErrorCode& code) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    if (m_config.fillRate >= 1.0f || u(m_rng) < m_config.fillRate) return true;
    const auto& codes = m_config.failureCodes;
    code = codes.empty() ? AdErrorCode::NoFill : codes[m_failureIndex++ % codes.size()];
    return false;
}

void AdNetwork::load(AdFormat f, const std::string& id) {
    // Views use the format stored when they were created, so f only selects this path.
    if (f == AdFormat::Banner || f == AdFormat::MRec) return loadView(id);
    auto fail = [this, f, id](AdErrorCode code, std::string message, double after) {
        later(after, [this, f, id, code, message] { events(f).onLoadFailed(id, AdError{code, message}); });
    };
    if (!m_initialized) return fail(AdErrorCode::NotInitialized, "the ad network is not initialised", 0);
    if (!validAdUnit(id)) return fail(AdErrorCode::InvalidAdUnit, "no ad unit \"" + id + "\"", 0);
    Slot& slot = m_slots[{f, id}];
    if (slot.state == Slot::State::Loading) return;  // one load at a time per unit
    if (slot.state == Slot::State::Ready) {
        // An ad already waiting is announced again without a new fill decision. Readiness is
        // checked again on delivery because the ad may have been shown in between.
        later(0, [this, f, id] {
            if (isReady(f, id)) events(f).onLoaded(id, infoFor(f, id));
        });
        return;
    }
    slot.state = Slot::State::Loading;
    AdErrorCode code = AdErrorCode::NoFill;
    // Deciding at request time ties the random draws to the order of requests, not to the order in
    // which loads complete.
    bool fills = decideFill(code);
    later(m_config.loadSeconds, [this, f, id, fills, code] {
        Slot& s = m_slots[{f, id}];
        if (s.state != Slot::State::Loading) return;
        if (fills) {
            // The state changes before the event, so an onLoaded handler can call show at once;
            // likewise the Idle state below lets a failure handler call load again.
            s.state = Slot::State::Ready;
            events(f).onLoaded(id, infoFor(f, id));
        } else {
            s.state = Slot::State::Idle;
            events(f).onLoadFailed(id, AdError{code, std::string(adErrorName(code))});
        }
    });
}

bool AdNetwork::isReady(AdFormat f, const std::string& id) const {
    auto it = m_slots.find({f, id});
    return it != m_slots.end() && it->second.state == Slot::State::Ready;
}

void AdNetwork::show(AdFormat f, const std::string& id, const std::string& placement) {
    AdInfo info = infoFor(f, id, placement);
    auto displayFail = [this, f, id, info](AdErrorCode code, std::string msg) {
        later(0, [this, f, id, info, code, msg] { events(f).onDisplayFailed(id, AdError{code, msg}, info); });
    };
    if (m_showing) return displayFail(AdErrorCode::FullscreenAdAlreadyShowing, "another ad is on screen");
    if (!isReady(f, id)) return displayFail(AdErrorCode::AdNotReady, "no ad loaded for this unit");
    // Showing uses up the ad, so the unit needs another load before its next show.
    m_slots[{f, id}].state = Slot::State::Idle;  // an ad shows once
    m_showing = Showing{f, id, placement, m_config.videoSeconds, m_config.videoSeconds};
    later(0, [this, f, id, info] {
        events(f).onDisplayed(id, info);
        events(f).onRevenuePaid(id, info);
    });
}

// Clears m_showing before queueing the events, so another ad can be shown by the time handlers
// run. The reward comes before the hidden event and only for a completed ad of a rewarded format;
// an ad closed early reports just hidden.
void AdNetwork::finishShowing(bool completed) {
    if (!m_showing) return;
    Showing s = *m_showing;
    m_showing.reset();
    AdInfo info = infoFor(s.format, s.adUnitId, s.placement);
    bool rewards = completed && (s.format == AdFormat::Rewarded || s.format == AdFormat::RewardedInterstitial);
    later(0, [this, s, info, rewards] {
        if (rewards) events(s.format).onRewardReceived(s.adUnitId, AdReward{}, info);
        events(s.format).onHidden(s.adUnitId, info);
    });
}

void AdNetwork::closeAd() {
    if (!m_showing) return;
    // Closing a 5 second video after 3 seconds leaves 2 remaining, so it counts as not completed
    // and earns no reward.
    finishShowing(m_showing->remaining <= 1e-4f);
}

void AdNetwork::clickAd() {
    if (!m_showing) return;
    // The copy keeps the click tied to this ad even if it has ended by the time the event is
    // delivered. Clicking does not close the ad.
    Showing s = *m_showing;
    later(0, [this, s] { events(s.format).onClicked(s.adUnitId, infoFor(s.format, s.adUnitId, s.placement)); });
}

// ---- views ----------------------------------------------------------------------------------

void AdNetwork::createView(AdFormat f, const std::string& id, AdViewPosition pos) {
    View& v = m_views[id];
    // Creating a view under an id already in use resets it, dropping its loaded state and extra
    // parameters.
    v = View{};
    v.format = f;
    v.adUnitId = id;
    v.position = pos;
    loadView(id);
}

void AdNetwork::loadView(const std::string& id) {
    auto it = m_views.find(id);
    if (it == m_views.end()) return;
    AdFormat f = it->second.format;
    auto fail = [this, f, id](AdErrorCode code, std::string msg) {
        later(0, [this, f, id, code, msg] { viewEvents(f).onLoadFailed(id, AdError{code, msg}); });
    };
    if (!m_initialized) return fail(AdErrorCode::NotInitialized, "the ad network is not initialised");
    if (!validAdUnit(id)) return fail(AdErrorCode::InvalidAdUnit, "no ad unit \"" + id + "\"");
    AdErrorCode code = AdErrorCode::NoFill;
    bool fills = decideFill(code);
    later(m_config.loadSeconds, [this, f, id, fills, code] {
        // The view is looked up again by id because destroyView may have erased it during the
        // delay. A failed reload leaves the loaded flag as it was.
        auto vit = m_views.find(id);
        if (vit == m_views.end()) return;  // destroyed meanwhile
        if (!fills) {
            viewEvents(f).onLoadFailed(id, AdError{code, std::string(adErrorName(code))});
            return;
        }
        vit->second.loaded = true;
        viewEvents(f).onLoaded(id, infoFor(f, id));
        if (vit->second.visible) viewEvents(f).onRevenuePaid(id, infoFor(f, id));
    });
}

void AdNetwork::setBannerExtraParameter(const std::string& id, const std::string& key, const std::string& value) {
    auto it = m_views.find(id);
    if (it != m_views.end()) it->second.extraParameters[key] = value;
}

void AdNetwork::setViewVisible(const std::string& id, bool visible) {
    auto it = m_views.find(id);
    if (it == m_views.end()) return;
    bool was = it->second.visible;
    it->second.visible = visible;
    // Revenue is paid each time a loaded view goes from hidden to visible; repeating visible =
    // true pays nothing more. A view made visible before its load completes is paid when the load
    // succeeds.
    if (visible && !was && it->second.loaded) {
        AdFormat f = it->second.format;
        later(0, [this, f, id] { viewEvents(f).onRevenuePaid(id, infoFor(f, id)); });
    }
}

void AdNetwork::destroyView(const std::string& id) { m_views.erase(id); }

void AdNetwork::clickView(const std::string& id) {
    auto it = m_views.find(id);
    // Only a view the player could see counts as clicked: it must be both visible and loaded.
    if (it == m_views.end() || !it->second.visible || !it->second.loaded) return;
    AdFormat f = it->second.format;
    later(0, [this, f, id] { viewEvents(f).onClicked(id, infoFor(f, id)); });
}

// The pointer refers to the stored view, so it must not be kept past destroyView; views() returns
// copies instead.
const AdNetwork::View* AdNetwork::view(const std::string& id) const {
    auto it = m_views.find(id);
    return it == m_views.end() ? nullptr : &it->second;
}

std::vector<AdNetwork::View> AdNetwork::views() const {
    std::vector<View> out;
    for (auto& [id, v] : m_views) out.push_back(v);
    return out;
}

}  // namespace pw
