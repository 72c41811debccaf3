/*
 * Moves the app from scene to scene and gives the menus their shared lookups and page opening. The
 * start-up loader takes the scene after its own in the engine's list, holds it while a bar fills,
 * then lets it in; the world picker waits, then loads the play scene of the stored world. Both
 * page helpers end in one function, so a missing address or a failed open is logged in one place.
 */
#include "quest/scene_flow.h"

#include <algorithm>

#include "game/stored_keys.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/sdk/url_opener.h"
#include "platform/ui/widgets.h"

// ---- Shared helpers -------------------------------------------------------------------------

namespace menus {

// The match is exact: "city" or an absent key gives "Village", so callers can compare against just
// these two strings.
std::string chosenWorld() { return keys::Mode.get() == "City" ? "City" : "Village"; }

bool sceneListed(std::string_view scene) {
    const auto& list = pw::engine().sceneList();
    return std::find(list.begin(), list.end(), scene) != list.end();
}

namespace {
std::string percentEncoded(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned because a negative char would index kHex out of bounds. A space,
    // 0x20, becomes "%20".
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
}  // namespace

void openPage(std::string_view who, const std::string& address) {
    if (address.empty()) {
        pw::log::info("menu", "{}: no address is configured", who);
        return;
    }
    pw::UrlOpenResult r = pw::UrlOpener::open(address);
    if (!r.ok()) pw::log::warn("menu", "{}: cannot open the page: {}", who, r.reason);
}

void openStorePage(std::string_view who, const std::string& storeAddress, const std::string& appId) {
    if (storeAddress.empty()) {
        openPage(who, storeAddress);
        return;
    }
    // Trailing slashes are dropped so that the path appended below does not start with a doubled
    // one.
    std::string base = storeAddress;
    while (!base.empty() && base.back() == '/') base.pop_back();
    openPage(who, base + "/store/apps/details?id=" + percentEncoded(appId));
}

}  // namespace menus

// ---- Start-up loader ------------------------------------------------------------------------

void LoadingScene::describe(pw::Describe<LoadingScene>& d) {
    d.field("imgLoadingFill", &LoadingScene::imgLoadingFill);
    d.field("fillSpeed", &LoadingScene::fillSpeed).range(0.001, 100);
    d.field("loadingComplete", &LoadingScene::loadingComplete);
}

std::string LoadingScene::nextScene() const {
    const auto& list = pw::engine().sceneList();
    // A negative build index counts as 0, so the next scene is 1. In a list of five, index 4 gives
    // 5, past the end, and the result is empty.
    const int next = std::max(pw::engine().sceneBuildIndex(), 0) + 1;
    return next < int(list.size()) ? list[std::size_t(next)] : std::string();
}

void LoadingScene::start() {
    if (!imgLoadingFill) {
        const std::string next = nextScene();
        if (next.empty()) pw::log::error("scene", "LoadingScene: the scene list has no scene after the loader");
        else pw::engine().loadScene(next);
        // Without a bar, this keeps update from asking for the scene a second time.
        loadingComplete = true;
        return;
    }
    m_bar = 0.0f;
    pw::widget::setFill(imgLoadingFill, m_bar);
    loadingComplete = false;
}

void LoadingScene::update() {
    if (loadingComplete) return;
    if (!m_started) {
        // The held load is asked for once the first frame has run; the engine holds it.
        m_started = true;
        const std::string next = nextScene();
        if (next.empty()) {
            pw::log::error("scene", "LoadingScene: the scene list has no scene after the loader");
        } else {
            async = pw::engine().loadSceneAsync(next);
            async->allowSceneActivation = false;
        }
    }
    // The bar's value is kept here, so a bar object without an image still ends the show.
    if (m_bar < 0.99f) m_bar += pw::Time::deltaTime() * fillSpeed;
    // At the default speed a 0.2 s frame adds 0.02, so 0.98 passes the threshold and is set to
    // exactly 1. With no next scene async stays null, hence the test before the release.
    if (m_bar >= 0.99f) {
        m_bar = 1.0f;
        if (async) async->allowSceneActivation = true;
        loadingComplete = true;
    }
    pw::widget::setFill(imgLoadingFill, m_bar);
}

// ---- World picker ---------------------------------------------------------------------------

void loading::describe(pw::Describe<loading>& d) {
    d.field("VillageScene", &loading::VillageScene);
    d.field("CityScene", &loading::CityScene);
}

void loading::start() { startRoutine(loadWorld()); }

pw::Routine loading::loadWorld() {
    co_await pw::wait(2.0f);
    // The world is read after the wait, so a Mode stored during those two seconds still counts.
    pw::engine().loadScene(menus::chosenWorld() == "City" ? CityScene : VillageScene);
}

// ---- Keep-alive marker ----------------------------------------------------------------------

void DontDestroyOnloadC::awake() { pw::engine().dontDestroyOnLoad(&object()); }

PW_COMPONENT(LoadingScene)
PW_COMPONENT(loading)
PW_COMPONENT(DontDestroyOnloadC)
