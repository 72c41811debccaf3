// GameMenu: the pause menu and the settings screen that every scene gets from one template
// (content/templates/game_menu.json). It builds its screens by code on a canvas of its own,
// above the scene's HUD:
//
//   pause menu       Resume, Settings, Retry the quest, Main menu, Quit the game. Opened by the "Pause" input
//                    (Escape, a game controller's Start), by the window losing the focus, or by the
//                    operation "Pause" (the HUD's pause button). In a play scene the quest
//                    manager's Pause holds the game and refuses over the end panels; elsewhere
//                    the menu holds game time itself.
//   settings screen  one page per section (Sound, Camera, Display, Interface, Controls); each row
//                    changes one preference (game/preferences.h), applied and stored at once. The
//                    Controls page lists every action with its keys and controller button,
//                    shows conflicts, remaps (Return, then the new key or button; Delete clears a
//                    key) and resets.
//
// Every screen works by keyboard (arrows and Tab move, Left/Right change, Return chooses, Escape
// goes back), by game controller (d-pad, A, B) and by pointer (the rows are buttons); the
// focused row is drawn highlighted.
//
// Layout: panels are at most 900 x 520 canvas units, so they fit a 1920 x 1080 reference screen
// at interface scale 2; every label is cut to its row by fitText().
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"

class GameMenu : public pw::Component {
public:
    enum class Screen { None, Pause, Settings };

    // Scene fields.
    bool pauseAllowed = true;  // false in menus: the "Pause" input does nothing there
    std::string mainMenuScene = "MainMenu";

    static void describe(pw::Describe<GameMenu>& d);
    void awake() override;
    void update() override;
    void onDestroy() override;

    // Bound operations.
    void Pause();          // opens the pause menu (when the scene lets the game pause)
    void Resume();
    void OpenSettings();   // from the pause menu or the main menu
    void CloseSettings();  // back to where the settings were opened from
    void Retry();
    void LeaveToMainMenu();
    void Quit();

    Screen screen() const { return m_screen; }
    // The rows of the screen shown, top to bottom, and the focused one.
    std::vector<std::string> rowTexts() const;
    int focus() const { return m_focus; }
    std::string message() const { return m_message; }
    // The panel every text of the shown screen lies in.
    pw::SceneObject* panel() const { return m_panel.get(); }
    // True while a menu is shown, and until an Escape pressed in it is let go (so the Escape that
    // closed it does not also reach the scene's own Escape handling).
    static bool holdsEscape();
    static GameMenu* ins;

    // The widest text that fits `width` canvas units at `fontSize`, cut with "..." when needed.
    static std::string fitText(std::string_view text, float width, int fontSize);

private:
    struct Row {
        std::string label, value;
        enum class Kind { Action, Pref, Tab, Binding } kind = Kind::Action;
        const void* pref = nullptr;  // prefs::Pref for a Pref row
        std::string action;          // input action for a Binding row; op name for an Action row
    };
    void build();
    void show(Screen s);
    void rebuildRows();
    void refresh();
    void activate(int row);
    void change(int row, int dir);
    void navigate();
    bool capture();
    void holdTime(bool hold);
    pw::SceneObject* makeRow(int index);

    Screen m_screen = Screen::None;
    Screen m_settingsFrom = Screen::None;
    int m_section = 0;
    int m_focus = 0;
    int m_scroll = 0;
    std::vector<Row> m_rows;
    std::string m_message;
    std::string m_capturing;  // action waiting for its new key or button
    bool m_holdingTime = false;
    float m_savedTimeScale = 1;
    bool m_wasEnginePaused = false;
    bool m_escapeHeld = false;
    pw::Ref<pw::SceneObject> m_canvas, m_panel, m_title, m_status;
    std::vector<pw::Ref<pw::SceneObject>> m_rowObjects;
};
