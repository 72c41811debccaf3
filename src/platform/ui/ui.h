// The UI service: the screen size, the draw order and hit test of screen objects, the pressed
// object, and the immediate-mode GUI's draw list. Game code uses the facades:
//
//   Ui::pressedObject()    the button object being pressed (during its handlers), else the last
//                          one pressed; nullptr once that object is removed
//   Screen::width()        the screen in pixels (1920 x 1080 headless; the window sets it)
//
// Screen points are pixels with the origin at the bottom left (y up), as the input kit reports
// pointers; the immediate-mode GUI alone uses a top-left origin.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/ui/gui.h"

namespace pw {

class Button;
class ScrollView;
class SoundClip;

class UiService : public EngineService {
public:
    // Before the input service, which feeds this frame's clicks to the immediate-mode GUI.
    int order() const override { return -200; }
    Subsystem subsystem() const override { return Subsystem::Ui; }
    void beginFrame(float unscaledDt) override;
    void gui() override;
    void sceneUnloading() override;

    Vec2 screenSize() const { return m_screen; }
    void setScreenSize(Vec2 size);
    // The player's interface scale (0.75 .. 2): every canvas's pixels per unit are multiplied by
    // it, so panels and text grow together and a layout that fits the reference screen at 2
    // fits every screen.
    float uiScale() const { return m_uiScale; }
    void setUiScale(float scale);

    // Screen objects (objects with a UiRect) that are shown, in drawing order (first drawn first):
    // canvases by sort order, then the hierarchy depth first.
    std::vector<SceneObject*> screenObjects() const;
    // The topmost shown object under the screen point that catches presses (an enabled graphic
    // with raycastTarget, or a button), or nullptr.
    SceneObject* raycast(Vec2 screenPoint) const;

    // Keyboard and controller focus over the buttons on screen: a direction moves it to the
    // nearest uncovered, interactable button that way (the first one when nothing has the focus),
    // `step` moves it through them in reading order (+1 next, -1 back). The front end draws a
    // frame round the focused button. A screen that runs its own focus (the game menu) sets
    // `keyboardTaken` while it shows.
    void moveFocus(Vec2 direction, int step);
    SceneObject* focused() const;
    void clearFocus() {
        m_focus = {};
        m_returnTo.clear();
    }
    // Keeps the focus on a reachable button each frame while the keyboard or controller drives
    // the screens: when a panel opens over the focused button (or hides it), the focus goes to
    // the first button of what is on top now, and comes back to that button once it is
    // reachable again (the panel closed).
    void keepFocus();
    // Buttons the focus can go to: shown, interactable, and not covered at their centre.
    std::vector<SceneObject*> focusableButtons() const;
    bool keyboardTaken = false;

    // Pressing: the object stack seen by Ui::pressedObject().
    void beginPress(SceneObject* object);
    void endPress();
    SceneObject* pressedObject() const;
    bool pressing() const { return !m_pressStack.empty(); }

    // The interface's click, heard when a button takes a press: the sound clip "click" (none
    // when the content has no such clip), in the Effects group.
    void playClick();

    // The immediate-mode GUI of this frame.
    std::vector<GuiCommand>& drawList() { return m_draw; }
    // Clicks (pointer releases) of this frame, in GUI coordinates (top-left origin).
    void addGuiClick(Vec2 guiPoint) { m_clicks.push_back(guiPoint); }
    const std::vector<Vec2>& guiClicks() const { return m_clicks; }
    Color guiColor{1, 1, 1, 1};
    int guiDepth = 0;

    // Scroll views announce themselves while enabled; the service places their content.
    void addScrollView(ScrollView* s);
    void removeScrollView(ScrollView* s);

private:
    std::vector<Ref<ScrollView>> m_scrollViews;
    std::shared_ptr<SoundClip> m_click;
    bool m_clickLoaded = false;
    Vec2 m_screen{1920, 1080};
    float m_uiScale = 1.0f;
    Ref<SceneObject> m_focus;
    std::vector<Ref<SceneObject>> m_returnTo;  // buttons that lost the focus to a panel, innermost last
    std::vector<Ref<SceneObject>> m_pressStack;
    Ref<SceneObject> m_lastPressed;
    std::vector<GuiCommand> m_draw;
    std::vector<Vec2> m_clicks;
};

struct Ui {
    static UiService& service();
    static SceneObject* pressedObject();
    // Presses the button on `object` as a click would; false when it has no button or the button
    // does not take the press.
    static bool press(SceneObject* object);
    static SceneObject* raycast(Vec2 screenPoint) { return service().raycast(screenPoint); }
};

struct Screen {
    static int width();
    static int height();
    static Vec2 size();
    // The front end calls this when the window is created or resized.
    static void setSize(int width, int height);
};

}  // namespace pw
