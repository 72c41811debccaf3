/*
 * Turns device events and scripted input into the keys, buttons, axes, mouse state and touches
 * that a game reads each frame. SDL events and the public setters become InputEvents that pass
 * through take() into apply(), which updates raw state or, for presses, pauses and screen sizes,
 * acts at once. beginFrame() then folds the raw state into the frame's snapshot, routes each
 * finger to a screen control or a world object, and keeps the previous keys and buttons so that
 * edges can be found by comparison. Accepted events also queue up for an attached recorder, and a
 * replay sends them down the same path. beginFrame() has to run before a frame's reads, since most
 * of them answer from the snapshot.
 */
#include "platform/input/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/input/collider_2d.h"
#include "platform/input/joystick.h"
#include "platform/input/touch_button.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/button.h"
#include "platform/ui/camera.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"

namespace pw {

namespace {
// The mouse's left button lives in the same list as the touches. Lookups tell it apart by
// fromMouse, not by this id alone.
constexpr std::int64_t kMouseFinger = std::numeric_limits<std::int64_t>::min();
// A press that moves further than this (pixels) over a scroll view scrolls it instead of clicking.
constexpr float kScrollThreshold = 12.0f;
// Picks the component hook in sendPointer().
enum PointerHook { Down, Drag, Up };
}  // namespace

// One press in flight, from a touch or the left mouse button. routeBegin() fixes what it is aimed
// at, and later moves and the release go to that same target. It is freed in the beginFrame() that
// reports its end.
struct InputService::Finger {
    // The device's id, used to match later moves and lifts. fingerId below is the small number the
    // game sees.
    std::int64_t sourceId = 0;
    bool fromMouse = false;
    int fingerId = 0;
    // pos follows raw input at once. lastReported is where the previous frame's touch stood, and
    // lastRouted is where the controls were last told it was.
    Vec2 pos{0}, lastReported{0}, pressPos{0}, lastRouted{0};
    // Tested before endRequested, so a finger that goes down and up between two frames reports
    // Began in one frame and Ended in the next.
    bool isNew = true;
    // Once set, the finger takes no more moves or lifts, and a new press with the same source id
    // opens a second entry beside it.
    bool endRequested = false;
    bool canceled = false;
    // What the press went to.
    Ref<Joystick> joystick;
    Ref<TouchButton> touchButton;
    Ref<Button> button;
    Ref<ScrollView> scroll;
    Ref<SceneObject> world;
    // Stays at the point first hit; drag and release events repeat it rather than picking again.
    Vec3 worldHit{0};
    // Once true, the release no longer clicks the button under the press.
    bool scrolling = false;
};

InputService::InputService() = default;

InputService::~InputService() { closePads(); }

void InputService::closePads() {
    for (void* p : m_pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(p));
    m_pads.clear();
}

// ---- raw sources ----------------------------------------------------------------------------

void InputService::rawKey(Key k, bool down) {
    if (k == Key::None || k == Key::Count) return;
    m_rawKeys.set(std::size_t(k), down);
    // Remembers the press until the next beginFrame(), so a key tapped and let go between two
    // frames still reads as held for one frame.
    if (down) m_pressedSince.set(std::size_t(k));
    if (down) m_lastDevice = k >= Key::Mouse0 ? Device::Mouse : Device::Keyboard;
}

void InputService::rawMouseButton(int b, bool down) {
    if (b < 0 || b > 2) return;
    m_rawMouse[b] = down;
    if (down) m_mouseSince[b] = true;
    if (down) m_lastDevice = Device::Mouse;
    if (b != 0) return;
    // A finger already ending is passed over, so a quick second click before the next frame gets
    // its own entry while the first still reports its end.
    auto it = std::find_if(m_fingers.begin(), m_fingers.end(), [](auto& f) { return f->fromMouse && !f->endRequested; });
    if (down && it == m_fingers.end()) {
        auto f = std::make_unique<Finger>();
        f->sourceId = kMouseFinger;
        f->fromMouse = true;
        f->fingerId = 0;
        // The press starts at the last known mouse position, so a position event has to arrive
        // before the button event.
        f->pos = f->lastReported = f->pressPos = f->lastRouted = m_rawMousePosition;
        m_fingers.push_back(std::move(f));
    } else if (!down && it != m_fingers.end()) {
        (*it)->endRequested = true;
    }
}

void InputService::rawMousePosition(Vec2 p) {
    m_rawMousePosition = p;
    // A finger whose button has been let go keeps the position of its release.
    for (auto& f : m_fingers)
        if (f->fromMouse && !f->endRequested) f->pos = p;
}


void InputService::rawPadAxis(PadAxis a, float v) {
    if (a == PadAxis::None || a == PadAxis::Count) return;
    m_padAxes[std::size_t(a)] = std::clamp(v, -1.0f, 1.0f);
    // Drift inside the dead zone does not make the pad the last used device.
    if (std::abs(v) > tuning.deadZone) m_lastDevice = Device::Pad;
}

void InputService::rawPadButton(PadButton b, bool down) {
    if (b == PadButton::None || b == PadButton::Count) return;
    m_padButtons[std::size_t(b)] = down;
    if (down) m_padSince[std::size_t(b)] = true;
    if (down) m_lastDevice = Device::Pad;
}

// Finds the lowest number no touch is using: with 0 and 2 taken it returns 1. An ending finger
// keeps its number until beginFrame() erases it.
int InputService::allocFingerId() const {
    for (int id = 0;; ++id) {
        bool used = false;
        for (auto& f : m_fingers) used |= !f->fromMouse && f->fingerId == id;
        if (!used) return id;
    }
}

void InputService::rawTouchDown(std::int64_t id, Vec2 p) {
    for (auto& f : m_fingers)
        if (!f->fromMouse && f->sourceId == id && !f->endRequested) {
            f->pos = p;  // a repeated down: the finger is still there
            return;
        }
    m_lastDevice = Device::Touch;
    auto f = std::make_unique<Finger>();
    f->sourceId = id;
    // Chosen before the finger joins the list; otherwise its own default of 0 would count as
    // taken.
    f->fingerId = allocFingerId();
    f->pos = f->lastReported = f->pressPos = f->lastRouted = p;
    m_fingers.push_back(std::move(f));
}

void InputService::rawTouchMove(std::int64_t id, Vec2 p) {
    for (auto& f : m_fingers)
        if (!f->fromMouse && f->sourceId == id && !f->endRequested) f->pos = p;
}

// Only marks the finger. beginFrame() still has to report the end, tell the control and free it.
void InputService::rawTouchUp(std::int64_t id, bool canceled) {
    for (auto& f : m_fingers)
        if (!f->fromMouse && f->sourceId == id && !f->endRequested) {
            f->endRequested = true;
            f->canceled = canceled;
        }
}

// Translates SDL's events into the setters below. SDL measures y from the top and this service
// from the bottom, so positions and motion are flipped on the way in.
void InputService::handleSdlEvent(const SDL_Event& e) {
    Vec2 screen = Screen::size();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // SDL repeats the down event while a key is held; only the first one is a press.
            if (e.type == SDL_KEYDOWN && e.key.repeat) break;
            setKey(keyFromSdlScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touches are handled as fingers
            // On a 720 pixel high screen, an SDL y of 100 becomes 620.
            setMousePosition(Vec2(float(e.motion.x), screen.y - float(e.motion.y)));
            addMouseMotion(Vec2(float(e.motion.xrel), -float(e.motion.yrel)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // Left, right and middle become 0, 1 and 2, while SDL orders them left, middle, right.
            // Other buttons become -1, which setMouseButton() drops.
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            // Sent first because a left press starts its finger at the stored mouse position.
            setMousePosition(Vec2(float(e.button.x), screen.y - float(e.button.y)));
            setMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A flipped wheel reports the opposite sign, so it is turned back and one direction
            // means the same on both settings.
            addMouseWheel(float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives touches as fractions of the window: (0.25, 0.25) on an 800 by 600 screen
            // becomes (200, 450).
            Vec2 p(e.tfinger.x * screen.x, (1.0f - e.tfinger.y) * screen.y);
            std::int64_t id = std::int64_t(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) touchDown(id, p);
            else if (e.type == SDL_FINGERMOTION) touchMove(id, p);
            else {
                // The lift carries a last position, which has to go in before touchUp(), since an
                // ended finger ignores moves.
                touchMove(id, p);
                touchUp(id);
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For this event SDL's which is a device index; for the removal below it is an
            // instance id, hence the lookup there through the joystick.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                m_pads.push_back(pad);
                log::info("input", "game controller connected: {}", SDL_GameControllerName(pad));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = m_pads.begin(); it != m_pads.end(); ++it) {
                auto* pad = static_cast<SDL_GameController*>(*it);
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == e.cdevice.which) {
                    SDL_GameControllerClose(pad);
                    m_pads.erase(it);
                    // All pads write to one shared set of axes and buttons, so it is cleared when
                    // one leaves; a stick held at that moment would otherwise stay pushed. Going
                    // through take() puts the reset in a recording too.
                    take(event(InputEvent::Kind::PadsReset));
                    // The erase has invalidated the iterator, so the loop must stop here.
                    break;
                }
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            // The event's axis number is used directly as a PadAxis, so the enum has to keep SDL's
            // order. The lowest reading, -32768, lands just under -1 and setPadAxis() clamps it.
            if (e.caxis.axis < int(PadAxis::Count))
                setPadAxis(PadAxis(e.caxis.axis), float(e.caxis.value) / 32767.0f);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.button < int(PadButton::Count))
                setPadButton(PadButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            // Keys released while another window had the focus never reach us: let go of all.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) take(event(InputEvent::Kind::ReleaseAll));
            break;
        default: break;
    }
}

// ---- the frame ------------------------------------------------------------------------------

void InputService::updateHolds(std::vector<Hold>& holds, float dt) {
    // The first pass only marks a hold as started, so its full time is still ahead when it first
    // counts. With 0.03 s and frames of 0.016 s, remaining goes 0.03, 0.014, -0.002: active for
    // two frames, dropped in the third.
    for (Hold& h : holds) {
        if (h.started) h.remaining -= dt;
        h.started = true;
    }
    // The small margin keeps rounding from stretching a hold by an extra frame; a hold of zero
    // seconds goes in its first pass.
    std::erase_if(holds, [](const Hold& h) { return h.remaining <= 1e-4f; });
}

void InputService::beginFrame(float dt) {
    if (m_recorder) {
        // A window resized since the last frame: the new size comes first, as the front end set
        // it before the events that followed.
        if (Screen::size() != m_recordedScreen) {
            InputEvent e = event(InputEvent::Kind::ScreenSize);
            e.point = Screen::size();
            m_pending.insert(m_pending.begin(), e);
            m_recordedScreen = e.point;
        }
        // The events taken since the last call are the ones this frame is built from, so they are
        // handed over together with its dt.
        m_recorder->frame(dt, m_pending);
        m_pending.clear();
    }
    m_dt = dt;
    // Must be copied before either set is rebuilt below, as buttonDown() and buttonUp() find edges
    // by comparing the two.
    m_prevKeys = m_keys;
    m_prevButtons = m_buttons;
    // Motion and wheel steps add up between frames; moving the sum out and zeroing it makes each
    // step count in one frame only.
    m_motion = m_motionAccum;
    m_motionAccum = Vec2(0);
    m_wheel = m_wheelAccum;
    m_wheelAccum = 0;
    updateHolds(m_axisHolds, dt);
    updateHolds(m_keyHolds, dt);
    updateHolds(m_buttonHolds, dt);

    // Fingers (and the mouse's left button): phases, then where each press goes.
    m_touches.clear();
    // Worked out before the loop so that a touch later in the list still keeps the mouse out of
    // m_touches.
    bool realFinger = std::any_of(m_fingers.begin(), m_fingers.end(), [](auto& f) { return !f->fromMouse; });
    // Ended fingers are erased after the loop, which keeps the indices valid while it runs.
    std::vector<Finger*> ending;
    bool anyReal = false;
    Vec2 firstRealPos(0);  // kept by value: an ending finger is freed below
    bool realHeld = false;
    // Goes by index because a handler run by the routing may call touchAt(), which appends to
    // m_fingers. The Finger itself does not move, as the list holds it by unique_ptr.
    for (std::size_t i = 0; i < m_fingers.size(); ++i) {
        Finger& f = *m_fingers[i];
        Touch t;
        t.fingerId = f.fingerId;
        t.position = f.pos;
        t.deltaPosition = f.pos - f.lastReported;
        t.deltaTime = dt;
        if (f.isNew) {
            t.phase = TouchPhase::Began;
            t.deltaPosition = Vec2(0);
            f.isNew = false;
            routeBegin(f);
        } else if (f.endRequested) {
            t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            routeEnd(f, f.canceled);
            ending.push_back(&f);
        } else {
            t.phase = t.deltaPosition != Vec2(0) ? TouchPhase::Moved : TouchPhase::Stationary;
            routeMove(f);
        }
        f.lastReported = f.pos;
        if (!f.fromMouse) {
            // The first touch in the list is the one that stands in for the mouse further down.
            if (!anyReal) firstRealPos = f.pos;
            anyReal = true;
            if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) realHeld = true;
        }
        if (!f.fromMouse || (mouseAsTouch && !realFinger)) m_touches.push_back(t);
    }
    std::erase_if(m_fingers, [&](const std::unique_ptr<Finger>& f) {
        return std::find(ending.begin(), ending.end(), f.get()) != ending.end();
    });

    // The mouse.
    m_mousePosition = m_rawMousePosition;
    std::array<bool, 3> mouseHeld{};
    // The second term lets a click shorter than a frame show as held for one frame.
    for (int b = 0; b < 3; ++b) mouseHeld[b] = m_rawMouse[b] || m_mouseSince[b];
    m_mouseSince.fill(false);
    if (simulateMouseWithTouches && anyReal) {
        m_mousePosition = firstRealPos;
        // A finger ending this frame no longer counts as held, so the simulated button comes up in
        // the same frame as Ended, with the mouse still at the point of release.
        mouseHeld[0] = mouseHeld[0] || realHeld;
    }

    // Keys: the keyboard, automation, mouse buttons and on-screen buttons with a key.
    m_keys = m_rawKeys | m_pressedSince;
    m_pressedSince.reset();
    // Mouse buttons are stored as keys too, so a binding can name them and mouseButton() reads
    // them from here.
    for (int b = 0; b < 3; ++b)
        if (mouseHeld[b]) m_keys.set(std::size_t(Key::Mouse0) + b);
    for (const Hold& h : m_keyHolds) m_keys.set(std::size_t(h.key));
    for (auto& t : m_touchButtons)
        if (t && t->held() && t->key() != Key::None) m_keys.set(std::size_t(t->key()));

    // Keyboard axes ease towards their keys' value.
    for (const AxisBinding& b : m_axisTable) {
        if (b.source != AxisSource::Keys) continue;
        // Reads m_keys, so the whole key set has to be complete by now.
        float target = keyAxis(b);
        float& v = m_smoothed[std::string(b.name)];
        if (target != 0 && v != 0 && (target > 0) != (v > 0)) v = 0;  // reversing snaps through zero
        // From rest, a held key brings the axis to full value in 1 / kKeySensitivity seconds; with
        // no key, or two opposing ones, it falls back at the kKeyGravity rate.
        if (target != 0) v = moveTowards(v, target, kKeySensitivity * dt);
        else v = moveTowards(v, 0.0f, kKeyGravity * dt);
    }

    m_padPrev = m_padNow;
    for (std::size_t i = 0; i < m_padNow.size(); ++i) {
        m_padNow[i] = m_padButtons[i] || m_padSince[i];
        if (!m_padNow[i]) m_padSpent[i] = false;  // let go: the next press is the game's again
    }
    m_padSince.fill(false);
    // Depends on the keys, m_padNow and m_padSpent above being settled for this frame.
    computeButtons();
    // Drops references whose control is gone without having been removed by removeControl().
    std::erase_if(m_joysticks, [](const Ref<Joystick>& j) { return !j; });
    std::erase_if(m_touchButtons, [](const Ref<TouchButton>& t) { return !t; });
    // Comes last because it reads this frame's key and pad edges and the touch phases.
    navigateScreens();
}

void InputService::computeButtons() {
    // Every name the table, the on-screen buttons and automation know.
    m_buttons.clear();
    for (const ButtonBinding& b : m_buttonTable) m_buttons[std::string(b.name)] = computeButton(b.name);
    for (auto& t : m_touchButtons)
        if (t && !t->buttonName.empty()) m_buttons[t->buttonName] = computeButton(t->buttonName);
    for (const Hold& h : m_buttonHolds) m_buttons[h.name] = true;
}

// Marks a held pad button as used up, which hides it from the named buttons until it is let go.
// m_buttons was already built for this frame, so it is built again at once. A button that is up or
// already spent is left alone.
void InputService::spendPadButton(PadButton b) {
    if (b == PadButton::None || b == PadButton::Count || !m_padNow[std::size_t(b)] || m_padSpent[std::size_t(b)]) return;
    m_padSpent[std::size_t(b)] = true;
    computeButtons();
}

void InputService::navigateScreens() {
    // Menus and dialogs by keyboard and controller: only while no dog is being steered (the
    // arrows and the d-pad move it) or the game stands still behind a panel.
    UiService& ui = Ui::service();
    // While the interface has claimed the keyboard, the arrows, Tab and Return must not move the
    // focus or press anything.
    if (ui.keyboardTaken) return;
    if (Time::timeScale() != 0 && engine().findWithTag("Player")) {
        ui.clearFocus();
        return;
    }
    ui.keepFocus();
    const bool shift = key(Key::LeftShift) || key(Key::RightShift);
    Vec2 dir(0);
    // The checks overwrite one another, so with several directions in one frame the last match
    // wins: right over left over down over up.
    if (keyDown(Key::UpArrow) || padButtonDown(PadButton::DpadUp)) dir = Vec2(0, 1);
    if (keyDown(Key::DownArrow) || padButtonDown(PadButton::DpadDown)) dir = Vec2(0, -1);
    if (keyDown(Key::LeftArrow) || padButtonDown(PadButton::DpadLeft)) dir = Vec2(-1, 0);
    if (keyDown(Key::RightArrow) || padButtonDown(PadButton::DpadRight)) dir = Vec2(1, 0);
    // Tab steps forward, with either shift key backward.
    const int step = keyDown(Key::Tab) ? (shift ? -1 : 1) : 0;
    if (dir.x != 0 || dir.y != 0 || step != 0) ui.moveFocus(dir, step);
    const bool press = keyDown(Key::Return) || keyDown(Key::KeypadEnter) || padButtonDown(PadButton::South);
    if (press) {
        if (SceneObject* f = ui.focused()) {
            // Takes the same route as an automated press, so a hidden, disabled or
            // non-interactable button refuses it.
            pressButtonObject(f);
            // The controller's A pressed the button; the game does not also jump with it.
            if (padButtonDown(PadButton::South)) spendPadButton(PadButton::South);
            ui.keepFocus();  // the press may have opened or closed a panel
        }
    }
    // A pointer press hands the screens back to the pointer.
    const bool touched = std::any_of(m_touches.begin(), m_touches.end(), [](const Touch& t) { return t.phase == TouchPhase::Began; });
    if (keyDown(Key::Mouse0) || touched) ui.clearFocus();
}

// Without targets, routeMove() and routeEnd() have no control or object left to notify, so a held
// finger only goes on reporting its phases. One not yet reported as Began is still routed in the
// next frame, against whatever is there then.
void InputService::sceneUnloading() {
    // Presses in flight end with the scene's objects; the fingers themselves stay down.
    for (auto& f : m_fingers) {
        f->joystick.reset();
        f->touchButton.reset();
        f->button.reset();
        f->scroll.reset();
        f->world.reset();
    }
}

// ---- pointer routing ------------------------------------------------------------------------

Vec2 InputService::guiPoint(Vec2 s) const { return Vec2(s.x, Screen::size().y - s.y); }

// Finds the nearest object under a screen point, with flat and solid colliders competing by
// distance along the camera's ray. Returns null and leaves hitPoint alone when there is no camera
// or no hit.
SceneObject* InputService::pickWorld(Vec2 screen, Vec3& hitPoint) {
    Camera* cam = Camera::main();
    if (!cam) return nullptr;
    Ray ray = cam->screenPointToRay(screen);
    SceneObject* best = nullptr;
    float bestT = std::numeric_limits<float>::infinity();
    Collider2DService* flat = Engine::current().findService<Collider2DService>();
    for (Collider2D* c : flat ? flat->colliders() : std::vector<Collider2D*>{}) {
        // A ray running along the colliders' plane never crosses it, and the division below would
        // blow up.
        if (std::abs(ray.direction.z) < 1e-6f) continue;
        // Steps along the ray to the collider's plane: from z -10 with direction z 1, a plane at 0
        // gives 10. A negative value lies behind the camera.
        float t = (c->planeZ() - ray.origin.z) / ray.direction.z;
        // An equal distance passes, so of two flat colliders on the same plane the later one in
        // the list wins.
        if (t < 0 || t > bestT) continue;
        Vec3 p = ray.getPoint(t);
        if (!c->overlapPoint(Vec2(p.x, p.y))) continue;
        best = &c->object();
        bestT = t;
        hitPoint = p;
    }
    // 3D colliders: the plugged-in pick, else the physics world's ray cast (solid colliders only,
    // so large trigger zones do not swallow presses).
    Vec3 hp(0);
    SceneObject* solid = nullptr;
    if (m_worldPicker) {
        solid = m_worldPicker(ray, hp);
    } else if (PhysicsWorld* physics = Engine::current().findService<PhysicsWorld>()) {
        RaycastHit hit;
        // The search reaches no further than the camera's far plane.
        if (physics->raycast(ray.origin, ray.direction, hit, cam->farClipPlane)) {
            solid = hit.object();
            hp = hit.point;
        }
    }
    // bestT counts in lengths of ray.direction, so comparing it with a distance relies on that
    // direction having unit length. On a tie the flat collider stays.
    if (solid && glm::length(hp - ray.origin) < bestT) {
        best = solid;
        hitPoint = hp;
    }
    return best;
}

// Calls one pointer hook on each enabled component of the object itself; parents are not told.
void InputService::sendPointer(SceneObject* o, int which, const PointerEvent& e) {
    if (!o || o->destroyed() || !o->activeInHierarchy()) return;
    // The size is read again on each pass because a hook may add components, and the check inside
    // lets one hook switch off a later component.
    for (std::size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (!c->enabled() || c->destroyed()) continue;
        if (which == Down) c->onPointerDown(e);
        else if (which == Drag) c->onPointerDrag(e);
        else c->onPointerUp(e);
    }
}

// Decides once, at the first frame of a press, who owns it. Screen objects come before the world,
// and the nearest enabled control going up from the hit object wins.
void InputService::routeBegin(Finger& f) {
    f.lastRouted = f.pos;
    f.pressPos = f.pos;
    if (SceneObject* hit = Ui::raycast(f.pos)) {
        // A screen object caught the press: the control on it (or above it) takes it.
        for (SceneObject* o = hit; o; o = o->parent()) {
            if (Joystick* j = o->get<Joystick>(); j && j->enabled()) {
                f.joystick = Ref<Joystick>(j);
                j->pointerDown(f.pos);
                break;
            }
            if (TouchButton* t = o->get<TouchButton>(); t && t->enabled()) {
                f.touchButton = Ref<TouchButton>(t);
                t->pointerDown();
                break;
            }
            // Only remembered here; the click itself waits for routeEnd().
            if (Button* b = o->get<Button>(); b && b->enabled()) {
                f.button = Ref<Button>(b);
                break;
            }
        }
        // A separate walk, since a button may sit inside a scroll view. Both are kept, and the
        // distance moved decides between click and scroll.
        for (SceneObject* o = hit; o; o = o->parent())
            if (ScrollView* s = o->get<ScrollView>(); s && s->enabled()) {
                f.scroll = Ref<ScrollView>(s);
                break;
            }
        // Even a screen object without any control stops the press from reaching the world behind
        // it.
        return;
    }
    Vec3 hp(0);
    if (SceneObject* w = pickWorld(f.pos, hp)) {
        // Kept for the whole press, so drag and release reach this object even after the pointer
        // has left it.
        f.world = Ref<SceneObject>(w);
        f.worldHit = hp;
        PointerEvent e{f.fingerId, f.pos, Vec2(0), f.pressPos, hp, w};
        sendPointer(w, Down, e);
    }
}

// Also runs for a finger that has not moved, so a world object gets a drag event with zero delta
// in such frames.
void InputService::routeMove(Finger& f) {
    Vec2 delta = f.pos - f.lastRouted;
    if (f.joystick) f.joystick->pointerMove(f.pos);
    // Measured from the press point, not per frame: moves of 5 and then 8 pixels in one direction
    // make 13 and pass the limit of 12. A press that drives a joystick never scrolls.
    if (f.scroll && !f.scrolling && !f.joystick && glm::length(f.pos - f.pressPos) > kScrollThreshold) {
        f.scrolling = true;
        // Includes the distance covered before the threshold was passed, so the content catches up
        // with the finger.
        delta = f.pos - f.pressPos;
    }
    if (f.scrolling && f.scroll) f.scroll->scrollBy(delta);
    if (SceneObject* w = f.world.get()) {
        PointerEvent e{f.fingerId, f.pos, delta, f.pressPos, f.worldHit, w};
        sendPointer(w, Drag, e);
    }
    f.lastRouted = f.pos;
}

// Lets go of whatever the press was aimed at. A canceled press still releases joysticks and touch
// buttons but does not click.
void InputService::routeEnd(Finger& f, bool canceled) {
    Vec2 delta = f.pos - f.lastRouted;
    if (f.joystick) f.joystick->pointerUp();
    if (f.touchButton) f.touchButton->pointerUp();
    if (f.button && !canceled && !f.scrolling) {
        // A click: released over the same button it pressed.
        bool over = false;
        // Climbs from the object now under the pointer, so releasing over a label inside the
        // button counts as over the button.
        for (SceneObject* o = Ui::raycast(f.pos); o && !over; o = o->parent())
            over = o->get<Button>() == f.button.get();
        if (over) f.button->press();
    }
    // Sent for a canceled press as well, so the object that got Down can finish its drag.
    if (SceneObject* w = f.world.get()) {
        PointerEvent e{f.fingerId, f.pos, delta, f.pressPos, f.worldHit, w};
        sendPointer(w, Up, e);
    }
    if (!canceled) Ui::service().addGuiClick(guiPoint(f.pos));
}

// ---- reading --------------------------------------------------------------------------------

const ButtonBinding* InputService::findButton(std::string_view name) const {
    for (const ButtonBinding& b : m_buttonTable)
        if (b.name == name) return &b;
    return nullptr;
}

const AxisBinding* InputService::findAxis(std::string_view name) const {
    for (const AxisBinding& b : m_axisTable)
        if (b.name == name) return &b;
    return nullptr;
}

// True for names in the table or on a live on-screen joystick. Holds do not make a name known.
bool InputService::knowsAxis(std::string_view name) const {
    if (findAxis(name)) return true;
    for (auto& j : m_joysticks)
        if (j && (j->horizontalAxis == name || j->verticalAxis == name)) return true;
    return false;
}

bool InputService::knowsButton(std::string_view name) const {
    if (findButton(name)) return true;
    for (auto& t : m_touchButtons)
        if (t && t->buttonName == name) return true;
    return false;
}

void InputService::warnUnknown(std::string_view what, std::string_view name) {
    std::string key = std::string(what) + ":" + std::string(name);
    // The insert succeeds once per kind and name, so a script asking each frame logs a single
    // error.
    if (m_warned.insert(key).second) log::error("input", "unknown input {} \"{}\" (see the key bindings in input.h)", what, name);
}

// Gives -1, 0 or 1: opposite keys cancel out, and pressing a key together with its alternative
// still counts once.
float InputService::keyAxis(const AxisBinding& b) const {
    float v = 0;
    if (key(b.positive) || key(b.altPositive)) v += 1;
    if (key(b.negative) || key(b.altNegative)) v -= 1;
    return v;
}

float InputService::padAxisValue(PadAxis a) const {
    if (a == PadAxis::None) return 0;
    float v = m_padAxes[std::size_t(a)];
    // The dead zone is cut out and the rest stretched back to the full range.
    float mag = std::abs(v);
    // The upper limit of 0.9 keeps the divisor below at 0.1 or more, whatever the tuning says.
    const float dead = std::clamp(tuning.deadZone, 0.0f, 0.9f);
    if (mag < dead || mag == 0) return 0;
    // With a dead zone of 0.2, a stick at 0.6 reads (0.6 - 0.2) / 0.8 = 0.5, and full tilt still
    // reads 1. The value thus rises from zero at the edge instead of jumping.
    return (v > 0 ? 1.0f : -1.0f) * (mag - dead) / (1.0f - dead);
}

// Sums everything except the keyboard's share, which axis() adds. b may be null for an axis known
// only to joysticks or holds.
float InputService::analogueAxis(const AxisBinding* b, std::string_view name, float dt) const {
    float v = 0;
    if (b) {
        float stick = padAxisValue(b->stick) * (b->invertStick ? -1.0f : 1.0f);
        switch (b->source) {
            case AxisSource::Keys:
                v += stick;
                if (b->padPositive != PadButton::None && m_padButtons[std::size_t(b->padPositive)]) v += 1;
                if (b->padNegative != PadButton::None && m_padButtons[std::size_t(b->padNegative)]) v -= 1;
                break;
            case AxisSource::MouseX:
                // Mouse motion is already a distance for this frame, while the stick gives a speed
                // and so has to be multiplied by dt.
                v += m_motion.x * kMouseAxisPerPixel * tuning.mouseSensitivity +
                     stick * kStickLookPerSecond * tuning.stickSensitivity * dt;
                break;
            case AxisSource::MouseY:
                v += (m_motion.y * kMouseAxisPerPixel * tuning.mouseSensitivity +
                      stick * kStickLookPerSecond * tuning.stickSensitivity * dt) *
                     (tuning.invertLookY ? -1.0f : 1.0f);
                break;
            case AxisSource::MouseWheel: v += m_wheel * kWheelAxisPerNotch; break;
        }
    }
    for (auto& j : m_joysticks) {
        if (!j || !j->enabled()) continue;
        if (j->horizontalAxis == name) v += j->value().x;
        if (j->verticalAxis == name) v += j->value().y;
    }
    for (const Hold& h : m_axisHolds)
        if (h.name == name) v += h.value;
    return v;
}

float InputService::axis(std::string_view name, bool raw) {
    const AxisBinding* b = findAxis(name);
    if (!b && !knowsAxis(name)) {
        // A button's name can be read as an axis too, giving 1 while held and 0 otherwise.
        if (knowsButton(name)) return button(name) ? 1.0f : 0.0f;
        // A hold may outlast the joystick that made its name known; while it runs, the axis still
        // answers without an error.
        bool held = std::any_of(m_axisHolds.begin(), m_axisHolds.end(), [&](const Hold& h) { return h.name == name; });
        if (!held) {
            warnUnknown("axis", name);
            return 0;
        }
    }
    float v = analogueAxis(b, name, m_dt);
    if (b && b->source == AxisSource::Keys) {
        auto it = m_smoothed.find(std::string(name));
        // Raw reads take the keys as they are, others the eased value from beginFrame(). Looking
        // up with find() adds no entry for a name not seen yet.
        v += raw ? keyAxis(*b) : (it == m_smoothed.end() ? 0.0f : it->second);
    }
    // Movement axes stay within a stick's range whatever adds up; look axes are deltas.
    if (!b || b->source == AxisSource::Keys) v = std::clamp(v, -1.0f, 1.0f);
    return v;
}

bool InputService::computeButton(std::string_view name) const {
    if (const ButtonBinding* b = findButton(name)) {
        for (Key k : b->keys)
            if (k != Key::None && key(k)) return true;
        // A press that the menus have used up does not count for the game.
        if (b->pad != PadButton::None && m_padNow[std::size_t(b->pad)] && !m_padSpent[std::size_t(b->pad)]) return true;
    }
    for (auto& t : m_touchButtons)
        if (t && t->held() && t->buttonName == name) return true;
    for (const Hold& h : m_buttonHolds)
        if (h.name == name) return true;
    return false;
}

// Answers from the frame's snapshot, so the result holds steady between frames except when a pad
// button is spent.
bool InputService::button(std::string_view name) {
    auto it = m_buttons.find(std::string(name));
    if (it != m_buttons.end()) return it->second;
    if (!knowsButton(name)) warnUnknown("button", name);
    return false;
}

bool InputService::buttonDown(std::string_view name) {
    bool now = button(name);
    auto it = m_prevButtons.find(std::string(name));
    // A name absent from the last frame counts as not held, so a new on-screen button can report
    // its first press.
    return now && (it == m_prevButtons.end() || !it->second);
}

bool InputService::buttonUp(std::string_view name) {
    bool now = button(name);
    auto it = m_prevButtons.find(std::string(name));
    return !now && it != m_prevButtons.end() && it->second;
}

// Includes what beginFrame() merged in, such as a touch standing in for button 0.
bool InputService::mouseButton(int b) const {
    if (b < 0 || b > 2) return false;
    return key(Key(std::size_t(Key::Mouse0) + b));
}

// ---- automation -----------------------------------------------------------------------------

bool InputService::pressButtonObject(SceneObject* o, std::string* why) {
    if (!o || o->destroyed()) {
        if (why) *why = "no such object";
        return false;
    }
    // The path is what a recording stores; the live call also passes the object itself, so a
    // second object with the same path cannot take the press.
    InputEvent e = event(InputEvent::Kind::Press);
    e.name = objectPath(*o);
    return take(e, why, o);
}

bool InputService::holdAxis(std::string_view name, float value, float seconds, std::string* why) {
    InputEvent e = event(InputEvent::Kind::HoldAxis);
    e.name = name;
    e.value = value;
    e.seconds = seconds;
    return take(e, why);
}

void InputService::holdKey(Key k, float seconds) {
    if (k == Key::None || k == Key::Count) return;
    InputEvent e = event(InputEvent::Kind::HoldKey);
    e.code = int(k);
    e.seconds = seconds;
    take(e);
}

bool InputService::holdButton(std::string_view name, float seconds, std::string* why) {
    InputEvent e = event(InputEvent::Kind::HoldButton);
    e.name = name;
    e.seconds = seconds;
    return take(e, why);
}

// Queues a whole tap: the touch reads as Began in the next frame and as Ended in the one after.
void InputService::touchAt(Vec2 p) {
    InputEvent e = event(InputEvent::Kind::Tap);
    e.point = p;
    take(e);
}

// ---- sources, recording and replay ----------------------------------------------------------

InputEvent InputService::event(InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}

void InputService::setKey(Key k, bool down) {
    if (k == Key::None || k == Key::Count) return;
    InputEvent e = event(InputEvent::Kind::Key);
    e.code = int(k);
    e.on = down;
    take(e);
}

void InputService::setMouseButton(int b, bool down) {
    if (b < 0 || b > 2) return;
    InputEvent e = event(InputEvent::Kind::MouseButton);
    e.code = b;
    e.on = down;
    take(e);
}

void InputService::setMousePosition(Vec2 p) {
    InputEvent e = event(InputEvent::Kind::MousePosition);
    e.point = p;
    take(e);
}

void InputService::addMouseMotion(Vec2 pixels) {
    InputEvent e = event(InputEvent::Kind::MouseMotion);
    e.point = pixels;
    take(e);
}

void InputService::addMouseWheel(float notches) {
    InputEvent e = event(InputEvent::Kind::MouseWheel);
    e.value = notches;
    take(e);
}

void InputService::setPadAxis(PadAxis a, float v) {
    if (a == PadAxis::None || a == PadAxis::Count) return;
    InputEvent e = event(InputEvent::Kind::PadAxis);
    e.code = int(a);
    // Clamped before the event is made, so a recording holds the same value that is applied.
    e.value = std::clamp(v, -1.0f, 1.0f);
    take(e);
}

void InputService::setPadButton(PadButton b, bool down) {
    if (b == PadButton::None || b == PadButton::Count) return;
    InputEvent e = event(InputEvent::Kind::PadButton);
    e.code = int(b);
    e.on = down;
    take(e);
}

void InputService::touchDown(std::int64_t id, Vec2 p) {
    InputEvent e = event(InputEvent::Kind::TouchDown);
    e.id = id;
    e.point = p;
    take(e);
}

void InputService::touchMove(std::int64_t id, Vec2 p) {
    InputEvent e = event(InputEvent::Kind::TouchMove);
    e.id = id;
    e.point = p;
    take(e);
}

void InputService::touchUp(std::int64_t id, bool canceled) {
    InputEvent e = event(InputEvent::Kind::TouchUp);
    e.id = id;
    // For a lift, the flag on means canceled rather than pressed.
    e.on = canceled;
    take(e);
}

// The one gate for live and replayed events alike. It also returns true for device input dropped
// during a replay, so true does not prove that anything changed.
bool InputService::take(const InputEvent& e, std::string* why, SceneObject* pressed) {
    // A replay supplies the device input itself; live automation still acts (a replayed script).
    if (m_replaying && !m_inReplay && !e.automation()) return true;
    // A refused event is not recorded, so a replay does not repeat the failure.
    if (!apply(e, why, pressed)) return false;
    if (m_recorder) m_pending.push_back(e);
    return true;
}

// The flag lets device events through take() while live ones are being held back.
bool InputService::replay(const InputEvent& e, std::string* why) {
    m_inReplay = true;
    bool ok = take(e, why);
    m_inReplay = false;
    return ok;
}

// Events still queued from before are discarded, and the current screen size becomes the baseline,
// so only a later change is written. Passing null ends the recording.
void InputService::startRecording(InputRecorder* recorder) {
    m_recorder = recorder;
    m_pending.clear();
    m_recordedScreen = Screen::size();
}

void InputService::pauseChanged(bool paused) {
    // A pause set by apply() is queued by take() already; noting it here as well would record it
    // twice.
    if (!m_recorder || m_applyingPause) return;
    InputEvent e = event(InputEvent::Kind::Pause);
    e.on = paused;
    m_pending.push_back(e);
}

// Carries out one event. Device input only changes raw state and succeeds, while named holds and
// presses can be refused, with the reason put in why if the caller passed one.
bool InputService::apply(const InputEvent& e, std::string* why, SceneObject* pressed) {
    using K = InputEvent::Kind;
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    switch (e.kind) {
        case K::Key: rawKey(Key(e.code), e.on); return true;
        case K::MouseButton: rawMouseButton(e.code, e.on); return true;
        case K::MousePosition: rawMousePosition(e.point); return true;
        case K::MouseMotion: m_motionAccum += e.point; return true;
        case K::MouseWheel: m_wheelAccum += e.value; return true;
        case K::PadAxis: rawPadAxis(PadAxis(e.code), e.value); return true;
        case K::PadButton: rawPadButton(PadButton(e.code), e.on); return true;
        case K::TouchDown: rawTouchDown(e.id, e.point); return true;
        case K::TouchMove: rawTouchMove(e.id, e.point); return true;
        case K::TouchUp: rawTouchUp(e.id, e.on); return true;
        case K::ReleaseAll:
            // Keys released while another window had the focus never reach us: let go of all.
            m_rawKeys.reset();
            for (int b = 0; b < 3; ++b) rawMouseButton(b, false);
            for (auto& f : m_fingers)
                if (!f->fromMouse && !f->endRequested) {
                    f->endRequested = true;
                    f->canceled = true;
                }
            return true;
        case K::PadsReset:
            m_padAxes.fill(0);
            m_padButtons.fill(false);
            return true;
        case K::Pause:
            m_applyingPause = true;
            Engine::current().setPaused(e.on);
            m_applyingPause = false;
            return true;
        case K::ScreenSize:
            Screen::setSize(int(e.point.x), int(e.point.y));
            // Brings the baseline along, so beginFrame() does not record a second event for the
            // same change.
            m_recordedScreen = Screen::size();
            return true;
        case K::HoldAxis:
            // Checked when the hold is made, so a mistyped name fails at once with a reason.
            if (!knowsAxis(e.name)) return fail("unknown axis \"" + e.name + "\"");
            m_axisHolds.push_back({e.name, Key::None, e.value, e.seconds, false});
            return true;
        case K::HoldKey:
            m_keyHolds.push_back({std::string(keyName(Key(e.code))), Key(e.code), 1.0f, e.seconds, false});
            return true;
        case K::HoldButton:
            if (!knowsButton(e.name)) return fail("unknown button \"" + e.name + "\"");
            m_buttonHolds.push_back({e.name, Key::None, 1.0f, e.seconds, false});
            return true;
        case K::Press: {
            // A replayed press has no object at hand and is found by its path.
            SceneObject* o = pressed ? pressed : findByPath(e.name);
            if (!o || o->destroyed()) return fail("no object \"" + e.name + "\"");
            Button* b = o->get<Button>();
            if (!b) return fail("object \"" + o->name() + "\" has no Button");
            if (!o->activeInHierarchy()) return fail("button \"" + o->name() + "\" is not shown");
            if (!b->enabled()) return fail("button \"" + o->name() + "\" is disabled");
            if (!b->interactable) return fail("button \"" + o->name() + "\" is not clickable");
            return b->press() ? true : fail("button \"" + o->name() + "\" did not take the press");
        }
        case K::Tap: {
            // Each tap takes a fresh id, counting down, so several in one frame stay separate
            // fingers.
            std::int64_t id = m_nextAutoTouch--;
            rawTouchDown(id, e.point);
            rawTouchUp(id, false);
            return true;
        }
    }
    return fail("unknown input event");
}

// Joins the names from the root down, such as "Menu/Panel/Play", in the form findByPath() reads.
std::string InputService::objectPath(const SceneObject& o) {
    std::string path = o.name();
    for (SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

SceneObject* InputService::findByPath(std::string_view path) {
    // Splits at the first slash: "Menu/Panel/Play" gives "Menu" and "Panel/Play". Without a slash
    // the whole path is the root's name and the rest stays empty.
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view();
    for (SceneObject* root : Engine::current().rootObjects()) {
        if (root->destroyed() || root->name() != first) continue;
        if (rest.empty()) return root;
        // When this root lacks the rest of the path, the loop goes on, as another root may share
        // its name.
        if (Transform* t = root->transform().find(rest)) return &t->object();
    }
    return nullptr;
}

void InputService::addControl(Joystick* j) {
    m_joysticks.push_back(Ref<Joystick>(j));
    ++m_controlsAdded;
}
void InputService::removeControl(Joystick* j) {
    // Clears out references that have died on the same pass.
    std::erase_if(m_joysticks, [j](const Ref<Joystick>& r) { return !r || r.get() == j; });
}
void InputService::addControl(TouchButton* t) {
    m_touchButtons.push_back(Ref<TouchButton>(t));
    ++m_controlsAdded;
}
void InputService::removeControl(TouchButton* t) {
    std::erase_if(m_touchButtons, [t](const Ref<TouchButton>& r) { return !r || r.get() == t; });
}

// ---- facade ---------------------------------------------------------------------------------

InputService& Input::service() { return Engine::current().service<InputService>(); }

Touch Input::getTouch(int i) {
    const auto& t = service().touches();
    // An index out of range gives a default Touch instead of reading past the list.
    return i >= 0 && i < int(t.size()) ? t[std::size_t(i)] : Touch{};
}

}  // namespace pw
