// The order of the app's scenes: the start-up loader (LoadingScene), the "Loading" scene's world
// picker (loading), the keep-alive marker (DontDestroyOnloadC), and the helpers the menus share:
// the chosen world, whether a scene is in the scene list, and the store links.
//
// Scene list: 0 the loader, 1 "MainMenu", then "LevelSelection", "Loading" and the play scenes.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

namespace menus {

inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kLevelSelection = "LevelSelection";
inline constexpr std::string_view kLoading = "Loading";
inline constexpr std::string_view kStuntsSelection = "StuntsSelection";

// The world the stored "Mode" names: "City", or "Village" for anything else.
std::string chosenWorld();
// Whether the scene list holds `scene`.
bool sceneListed(std::string_view scene);
// Opens the store's details page of app `appId` under `storeAddress`
// (storeAddress + "/store/apps/details?id=" + appId, the id percent-encoded); logs and does
// nothing without an address.
void openStorePage(std::string_view who, const std::string& storeAddress, const std::string& appId);
// Opens `address` (the maker's page); logs and does nothing without one.
void openPage(std::string_view who, const std::string& address);

}  // namespace menus

// LoadingScene: the start-up loader. With a fill bar it shows a fixed-length fill (0.99 /
// fillSpeed seconds: 9.9 s at the default speed) while the next scene of the list loads held in
// the background, and lets it in when the bar is full; without a bar the next scene loads at once.
class LoadingScene : public pw::Component {
public:
    std::shared_ptr<pw::SceneLoadRequest> async;  // the pending scene load
    pw::Ref<pw::SceneObject> imgLoadingFill;      // the bar's fill image (may be empty)
    float fillSpeed = 0.1f;                       // bar per second
    bool loadingComplete = false;

    static void describe(pw::Describe<LoadingScene>& d);
    void start() override;
    void update() override;

private:
    std::string nextScene() const;
    bool m_started = false;  // the held load has been asked for (end of the first frame)
    float m_bar = 0.0f;      // the bar's fill, 0..1
};

// loading: the "Loading" scene's world picker: after 2 s it loads the play scene of the stored
// world. The scene names are fields, so test content can point both worlds at one scene.
class loading : public pw::Component {
public:
    std::string VillageScene = "GamePlay";
    std::string CityScene = "CityMode";

    static void describe(pw::Describe<loading>& d);
    void start() override;

private:
    pw::Routine loadWorld();
};

// DontDestroyOnloadC: its object (with its whole tree) survives every scene load.
class DontDestroyOnloadC : public pw::Component {
public:
    static void describe(pw::Describe<DontDestroyOnloadC>&) {}
    void awake() override;
};
