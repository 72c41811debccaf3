// The input kit: axes, buttons, keys, touches and the cursor lock, fed by every source at once:
// SDL events from the window (keyboard, mouse, touch, game controller), the on-screen Joystick and
// TouchButton objects, and automation (the --script runner and tests). Game code reads it through
// the static facade `Input`; values change only at the start of a frame (the input phase).
//
// Key bindings (the table lives in input_bindings.h; README.md repeats it):
//
//   name                 keyboard              mouse            game controller       on screen
//   Horizontal   (axis)  A / D, Left / Right   -                left stick x, d-pad   Joystick x
//   Vertical     (axis)  S / W, Down / Up      -                left stick y, d-pad   Joystick y
//   Mouse X      (axis)  -                     motion x 0.1/px  right stick x         -
//   Mouse Y      (axis)  -                     motion y 0.1/px  right stick y         -
//   Mouse ScrollWheel    -                     wheel 0.1/notch  -                     -
//   Jump                 Space                 -                A (south)             TouchButton "Jump"
//   Fire1                Left Ctrl             left button      X (west)              TouchButton "Fire1"
//   Fire2                Left Alt              right button     B (east)              TouchButton "Fire2"
//   Fire3                -                     middle button    Y (north)             -
//   Run                  Left Shift            -                left shoulder         -
//   Submit / Cancel      Return / Escape       -                Start / Back          -
//   Pause                Escape                -                Start                 -
//   StrifeL, StrifeR     Q, E                  -                -                     (snake)
//   Running              Left Shift            -                right shoulder        (snake)
//   TurnL, TurnR         Z, C                  -                -                     (snake)
//   Jump1, Strike, Flex  Space, F, G           -                A, X, Y               (snake)
//   keys read directly   R (run switch), P (aim mode), 1 2 3 (skills), Escape (back)
//
// These are the defaults: the player's remapping changes the service's copy of the table (see
// "bindings and tuning" below).
//
// Keyboard axes ease in and out (3 units per second) in getAxis and jump in getAxisRaw; sticks,
// joysticks and automation are analogue and read the same in both. A button's name also reads as
// an axis (1 while held). Screen points are pixels with the origin at the bottom left, y up.
// Touches get small finger ids (0 for the first finger down); the mouse's left button counts as
// finger 0 while no real finger touches (setMouseAsTouch), and the first real finger moves the
// mouse position and holds mouse button 0 (setSimulateMouseWithTouches).
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/input/input_bindings.h"
#include "platform/input/input_recording.h"
#include "platform/input/key.h"
#include "platform/input/pointer_event.h"
#include "platform/ui/ray.h"

union SDL_Event;

namespace pw {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};
    Vec2 deltaPosition{0};
    float deltaTime = 0;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

class Joystick;
class TouchButton;

class InputService : public EngineService {
public:
    InputService();
    ~InputService() override;
    int order() const override { return -100; }
    Subsystem subsystem() const override { return Subsystem::Ui; }
    void beginFrame(float unscaledDt) override;
    void sceneUnloading() override;

    // ---- reading (see Input) ----
    float axis(std::string_view name, bool raw);
    bool button(std::string_view name);
    bool buttonDown(std::string_view name);
    bool buttonUp(std::string_view name);
    bool key(Key k) const { return m_keys.test(std::size_t(k)); }
    bool keyDown(Key k) const { return m_keys.test(std::size_t(k)) && !m_prevKeys.test(std::size_t(k)); }
    bool keyUp(Key k) const { return !m_keys.test(std::size_t(k)) && m_prevKeys.test(std::size_t(k)); }
    Vec2 mousePosition() const { return m_mousePosition; }
    bool mouseButton(int b) const;
    // A game controller's button held this frame, and pressed in this frame.
    bool padButton(PadButton b) const { return b != PadButton::None && b != PadButton::Count && m_padNow[std::size_t(b)]; }
    bool padButtonDown(PadButton b) const {
        return padButton(b) && !m_padPrev[std::size_t(b)];
    }
    const std::vector<Touch>& touches() const { return m_touches; }

    bool cursorLocked = false;
    bool cursorVisible = true;
    bool mouseAsTouch = true;
    bool simulateMouseWithTouches = true;

    // ---- raw sources (the window's SDL events end up here; tests feed them directly) ----
    void handleSdlEvent(const SDL_Event& event);
    // A controller button whose press a menu took: the game's named buttons ("Jump") do not see
    // it from now until it is let go. The menu's own reads (padButton) still do.
    void spendPadButton(PadButton b);
    // How many times an on-screen joystick or button came up (enabled on an active object): who
    // shows or hides them sees from it that new ones need setting too.
    std::uint64_t controlsAdded() const { return m_controlsAdded; }
    // Closes the game controllers opened from SDL's events (before SDL's controller subsystem
    // goes, which frees them).
    void closePads();
    void setKey(Key k, bool down);
    void setMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
    void setMousePosition(Vec2 screenPoint);
    void addMouseMotion(Vec2 pixels);            // x right, y up
    void addMouseWheel(float notches);
    void setPadAxis(PadAxis axis, float value);  // -1..1 (triggers 0..1), before the dead zone
    void setPadButton(PadButton b, bool down);
    // A finger: `id` is the source's own id (SDL finger ids); positions are screen points.
    void touchDown(std::int64_t id, Vec2 screenPoint);
    void touchMove(std::int64_t id, Vec2 screenPoint);
    void touchUp(std::int64_t id, bool canceled = false);

    // ---- automation (the --script runner, tests) ----
    // Presses a UI button as a click would: its bound operations run at once, with the pressed
    // object readable. False (and `why` set) when the object has no button that takes the press.
    bool pressButtonObject(SceneObject* object, std::string* why = nullptr);
    // Holds an axis at `value`, a key or a button for `seconds` of real time from the next frame.
    bool holdAxis(std::string_view name, float value, float seconds, std::string* why = nullptr);
    void holdKey(Key k, float seconds);
    bool holdButton(std::string_view name, float seconds, std::string* why = nullptr);
    // A tap at a screen point: down in the next frame, up in the one after, routed like a finger
    // (UI buttons and joysticks under it, else pointer events of a 2D collider or the world pick).
    void touchAt(Vec2 screenPoint);
    bool knowsAxis(std::string_view name) const;

    // ---- bindings and tuning (input_remap.cpp) ----
    // The tables start as input_bindings.h gives them; the player's settings change them at run
    // time. An action is a button ("Jump") or one direction of a keyboard axis ("Horizontal-",
    // "Horizontal+"); each has up to three keys and one game-controller button.
    struct Action {
        std::string name;
        std::string label;  // what the controls screen calls it ("Move left")
        std::string group;  // actions of one group are used together; only they conflict
        std::vector<Key> keys;  // every key slot, Key::None where empty
        PadButton pad = PadButton::None;
    };
    std::vector<Action> actions() const;
    std::optional<Action> action(std::string_view name) const;
    // Other actions of the same group that share a key or the controller button with `name`.
    std::vector<std::string> conflicts(std::string_view name) const;
    // Puts `k` (Key::None clears) in key slot `slot` of action `name`. Refused, with `why`, for an
    // unknown action or slot, or when the action would be left with no key and no button.
    bool bindKey(std::string_view name, int slot, Key k, std::string* why = nullptr);
    bool bindPad(std::string_view name, PadButton b, std::string* why = nullptr);
    void resetBindings();
    // The bindings that differ from the defaults as text ("Jump=Space,None,None/South;..."), and
    // back. Reading is all or nothing: a malformed text changes nothing and says why.
    std::string bindingsText() const;
    bool readBindings(std::string_view text, std::string* why = nullptr);

    // How the look axes and sticks read: the mouse's pixels and the right stick are multiplied by
    // their sensitivity, the look's y axis may be inverted, and sticks below the dead zone read 0.
    struct Tuning {
        float mouseSensitivity = 1.0f;  // 0.1 .. 5
        float stickSensitivity = 1.0f;  // 0.1 .. 5
        float deadZone = kStickDeadZone;  // 0 .. 0.9
        bool invertLookY = false;
    };
    Tuning tuning;
    // The kind of device that gave the last press or motion (for controls shown by touch); None
    // until the first one.
    enum class Device { None, Keyboard, Mouse, Pad, Touch };
    Device lastDevice() const { return m_lastDevice; }

    // ---- recording and replay (input_recording.h) ----
    // Every input taken in from now on, from every source, goes to `recorder` frame by frame at
    // the start of each frame (nullptr stops).
    void startRecording(InputRecorder* recorder);
    bool recording() const { return m_recorder != nullptr; }
    // While replaying, device input (SDL events, raw sources) is ignored: the recording supplies
    // it through replay(). Automation still acts, so a replayed script repeats its own input.
    void setReplaying(bool on) { m_replaying = on; }
    bool replaying() const { return m_replaying; }
    // Takes in one recorded event as its source gave it. False (and `why`) when it cannot: a
    // pressed object that is not there, an axis no control offers.
    bool replay(const InputEvent& e, std::string* why = nullptr);
    void pauseChanged(bool paused) override;
    // "HUD/Panel/OkButton": the names from the root down, as presses are recorded.
    static std::string objectPath(const SceneObject& object);
    bool knowsButton(std::string_view name) const;

    // Objects in the world that a pointer can press, for pointer events: 2D colliders, and 3D
    // colliders through the physics world's ray cast (or this pick, when one is plugged in).
    using WorldPicker = std::function<SceneObject*(const Ray& ray, Vec3& hitPoint)>;
    void setWorldPicker(WorldPicker picker) { m_worldPicker = std::move(picker); }

private:
    struct Finger;
    struct Capture;
    struct Hold {
        std::string name;
        Key key = Key::None;
        float value = 0;
        float remaining = 0;
        bool started = false;
    };
    static InputEvent event(InputEvent::Kind kind);
    // Every input passes here: applied, and noted for the recorder when one listens.
    bool take(const InputEvent& e, std::string* why = nullptr, SceneObject* pressed = nullptr);
    bool apply(const InputEvent& e, std::string* why, SceneObject* pressed);
    static SceneObject* findByPath(std::string_view path);
    void navigateScreens();
    void rawKey(Key k, bool down);
    void rawMouseButton(int button, bool down);
    void rawMousePosition(Vec2 screenPoint);
    void rawPadAxis(PadAxis axis, float value);
    void rawPadButton(PadButton b, bool down);
    void rawTouchDown(std::int64_t id, Vec2 screenPoint);
    void rawTouchMove(std::int64_t id, Vec2 screenPoint);
    void rawTouchUp(std::int64_t id, bool canceled);
    void routeBegin(Finger& f);
    void routeMove(Finger& f);
    void routeEnd(Finger& f, bool canceled);
    Vec2 guiPoint(Vec2 screen) const;
    SceneObject* pickWorld(Vec2 screen, Vec3& hitPoint);
    void sendPointer(SceneObject* o, int which, const PointerEvent& e);
    void updateHolds(std::vector<Hold>& holds, float dt);
    float keyAxis(const AxisBinding& b) const;
    float padAxisValue(PadAxis a) const;
    float analogueAxis(const AxisBinding* b, std::string_view name, float dt) const;
    const ButtonBinding* findButton(std::string_view name) const;
    const AxisBinding* findAxis(std::string_view name) const;
    bool computeButton(std::string_view name) const;
    void computeButtons();
    void warnUnknown(std::string_view what, std::string_view name);
    int allocFingerId() const;

    using KeyBits = std::bitset<kKeyCount>;
    KeyBits m_rawKeys, m_pressedSince, m_keys, m_prevKeys;
    std::array<bool, 3> m_rawMouse{}, m_mouseSince{};
    std::array<float, std::size_t(PadAxis::Count)> m_padAxes{};
    std::array<bool, std::size_t(PadButton::Count)> m_padButtons{}, m_padSince{}, m_padNow{}, m_padPrev{};
    std::array<bool, std::size_t(PadButton::Count)> m_padSpent{};  // see spendPadButton
    Vec2 m_rawMousePosition{0}, m_mousePosition{0};
    Vec2 m_motionAccum{0}, m_motion{0};
    float m_wheelAccum = 0, m_wheel = 0;
    float m_dt = 0;

    std::vector<std::unique_ptr<Finger>> m_fingers;
    std::vector<Touch> m_touches;
    std::int64_t m_nextAutoTouch = -1000;

    std::vector<Hold> m_axisHolds, m_keyHolds, m_buttonHolds;
    InputRecorder* m_recorder = nullptr;
    std::vector<InputEvent> m_pending;  // taken in since the last frame began, for the recorder
    Vec2 m_recordedScreen{0};
    bool m_replaying = false, m_inReplay = false, m_applyingPause = false;
    std::unordered_map<std::string, float> m_smoothed;
    std::unordered_map<std::string, bool> m_buttons, m_prevButtons;
    std::unordered_set<std::string> m_warned;
    WorldPicker m_worldPicker;
    std::vector<void*> m_pads;  // opened SDL game controllers
    std::vector<Ref<Joystick>> m_joysticks;
    std::vector<Ref<TouchButton>> m_touchButtons;
    std::uint64_t m_controlsAdded = 0;
    std::vector<ButtonBinding> m_buttonTable = {std::begin(kButtonBindings), std::end(kButtonBindings)};
    std::vector<AxisBinding> m_axisTable = {std::begin(kAxisBindings), std::end(kAxisBindings)};
    Device m_lastDevice = Device::None;

public:
    // On-screen controls announce themselves while enabled.
    void addControl(Joystick* j);
    void removeControl(Joystick* j);
    void addControl(TouchButton* t);
    void removeControl(TouchButton* t);
};

// The facade game code uses.
struct Input {
    static InputService& service();
    static float getAxis(std::string_view name) { return service().axis(name, false); }
    static float getAxisRaw(std::string_view name) { return service().axis(name, true); }
    static bool getButton(std::string_view name) { return service().button(name); }
    static bool getButtonDown(std::string_view name) { return service().buttonDown(name); }
    static bool getButtonUp(std::string_view name) { return service().buttonUp(name); }
    static bool getKey(Key k) { return service().key(k); }
    static bool getKeyDown(Key k) { return service().keyDown(k); }
    static bool getKeyUp(Key k) { return service().keyUp(k); }
    static bool getMouseButton(int b) { return service().mouseButton(b); }
    static Vec2 mousePosition() { return service().mousePosition(); }
    static int touchCount() { return int(service().touches().size()); }
    // The i-th touch of this frame (a default touch for an index out of range).
    static Touch getTouch(int i);
    static bool cursorLocked() { return service().cursorLocked; }
    static void setCursorLock(bool locked) { service().cursorLocked = locked; }
    static bool cursorVisible() { return service().cursorVisible; }
    static void setCursorVisible(bool visible) { service().cursorVisible = visible; }
    static void setMouseAsTouch(bool on) { service().mouseAsTouch = on; }
    static void setSimulateMouseWithTouches(bool on) { service().simulateMouseWithTouches = on; }
};

}  // namespace pw
