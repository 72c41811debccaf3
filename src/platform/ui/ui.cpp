/*
 * Holds the state behind the screen UI: the frame's immediate-mode commands and clicks, the scroll
 * views, the keyboard-style focus and the stack of presses being handled. screenObjects() turns
 * the scene tree into a back-to-front list; raycast() walks it from the top, and
 * focusableButtons() uses both to find buttons that are not covered. keepFocus() and moveFocus()
 * choose among those buttons. Scene objects are remembered through Ref, which is tested before use
 * because an object can go away between frames. Ui and Screen are thin static fronts to the
 * service of the current engine.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_service.h"
#include "platform/audio/sound_clip.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_rect.h"

namespace pw {

// ---- UiService ------------------------------------------------------------------------------

void UiService::beginFrame(float) {
    m_draw.clear();
    m_clicks.clear();
    guiColor = Color(1);
    guiDepth = 0;
}

void UiService::gui() {
    // Scroll views place their content after the game has set their positions this frame.
    std::erase_if(m_scrollViews, [](const Ref<ScrollView>& s) { return !s; });
    for (auto& s : m_scrollViews) s->applyToContent();
}

void UiService::addScrollView(ScrollView* s) { m_scrollViews.push_back(Ref<ScrollView>(s)); }

// Expired references are dropped along with the one asked for.
void UiService::removeScrollView(ScrollView* s) {
    std::erase_if(m_scrollViews, [s](const Ref<ScrollView>& r) { return !r || r.get() == s; });
}

// An endPress() that arrives after this finds an empty stack and pops nothing.
void UiService::sceneUnloading() {
    m_pressStack.clear();
    m_returnTo.clear();
}

void UiService::playClick() {
    if (!m_clickLoaded) {
        // Set before the load, so a missing sound is tried and logged once rather than at each
        // click.
        m_clickLoaded = true;
        std::string why;
        m_click = loadAsset<SoundClip>("click", why).shared();
        if (!m_click) log::debug("ui", "UiService: buttons click silently ({})", why);
    }
    if (m_click) engine().service<AudioService>().playSound(m_click, SoundGroup::Effects);
}

void UiService::setScreenSize(Vec2 size) {
    // At least 1 x 1, since callers divide by the screen size.
    m_screen = Vec2(std::max(1.0f, size.x), std::max(1.0f, size.y));
}

void UiService::setUiScale(float scale) {
    // The finite test comes first because clamp would let NaN through. A scale of 3 becomes 2; NaN
    // becomes 1.
    m_uiScale = std::isfinite(scale) ? std::clamp(scale, 0.75f, 2.0f) : 1.0f;
}

std::vector<SceneObject*> UiService::screenObjects() const {
    struct Entry {
        SceneObject* object;
        int sortOrder;
    };
    std::vector<Entry> entries;
    std::vector<std::pair<SceneObject*, int>> stack;
    auto roots = Engine::current().rootObjects();
    // Pushed in reverse so that the first root is popped first. Children are handled the same way,
    // which gives parents before their children and siblings in order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, 0});
    while (!stack.empty()) {
        auto [o, order] = stack.back();
        stack.pop_back();
        // The children are not pushed either, so an inactive object hides its whole subtree.
        if (!o->activeInHierarchy()) continue;
        // An enabled canvas replaces the order inherited from above for itself and its
        // descendants; a disabled one passes the inherited order on.
        if (const Canvas* c = o->get<Canvas>(); c && c->enabled()) order = c->sortOrder;
        if (o->get<UiRect>()) entries.push_back({o, order});
        const auto& ch = o->transform().children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back({&(*it)->object(), order});
    }
    // The sort must be stable: objects with equal sort order keep their tree order, and raycast()
    // relies on later meaning higher.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.sortOrder < b.sortOrder; });
    std::vector<SceneObject*> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(e.object);
    return out;
}

SceneObject* UiService::raycast(Vec2 p) const {
    auto objects = screenObjects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        SceneObject* o = *it;
        bool catches = false;
        for (Graphic* g : o->getAll<Graphic>()) catches |= g->enabled() && g->raycastTarget;
        // An enabled button catches the point even when it is not interactable, so the press does
        // not fall through to what lies below.
        if (Button* b = o->get<Button>()) catches |= b->enabled();
        // get<UiRect>() needs no null test here, because screenObjects() lists just objects that
        // have one.
        if (catches && o->get<UiRect>()->containsScreenPoint(p)) return o;
    }
    return nullptr;
}

std::vector<SceneObject*> UiService::focusableButtons() const {
    std::vector<SceneObject*> out;
    for (SceneObject* o : screenObjects()) {
        Button* b = o->get<Button>();
        if (!b || !b->enabled() || !b->interactable) continue;
        const Rect r = o->get<UiRect>()->screenRect();
        if (r.width <= 0 || r.height <= 0) continue;
        // Covered by a panel above it (a dialog over the menu): not reachable now.
        SceneObject* top = raycast(Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f));
        // Climbs from the topmost object at the button's centre to its ancestors, so a label that
        // is a child of the button does not count as covering it.
        bool reachable = false;
        for (SceneObject* t = top; t && !reachable; t = t->transform().parent() ? &t->transform().parent()->object() : nullptr)
            reachable = t == o;
        if (reachable) out.push_back(o);
    }
    return out;
}

SceneObject* UiService::focused() const {
    SceneObject* f = m_focus.get();
    // An inactive object is reported as no focus, but m_focus keeps it, so it counts again once
    // reactivated.
    return f && f->activeInHierarchy() ? f : nullptr;
}

namespace {

Vec2 centre(SceneObject* o) {
    const Rect r = o->get<UiRect>()->screenRect();
    return Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

// Reading order: top to bottom, then left to right.
void sortReadingOrder(std::vector<SceneObject*>& buttons) {
    std::stable_sort(buttons.begin(), buttons.end(), [](SceneObject* a, SceneObject* b) {
        const Vec2 ca = centre(a), cb = centre(b);
        if (std::abs(ca.y - cb.y) > 1.0f) return ca.y > cb.y;
        return ca.x < cb.x;
    });
}

}  // namespace

void UiService::keepFocus() {
    if (!m_focus && m_returnTo.empty()) return;  // the pointer drives the screens
    std::vector<SceneObject*> buttons = focusableButtons();
    // Between two panels (one hidden, the next not yet shown) there is nothing to go to.
    if (buttons.empty()) return;
    auto reachable = [&](SceneObject* o) { return o && std::find(buttons.begin(), buttons.end(), o) != buttons.end(); };
    if (reachable(m_focus.get())) return;
    // Back to the button that last lost the focus and can be reached again; the ones remembered
    // above it belonged to panels that are gone.
    for (std::size_t i = m_returnTo.size(); i-- > 0;) {
        if (!reachable(m_returnTo[i].get())) continue;
        // Copied before the resize, which destroys entry i and those above it. With A, B, C
        // remembered and just B reachable, B gets the focus and A stays.
        m_focus = m_returnTo[i];
        m_returnTo.resize(i);
        return;
    }
    // Panels opened over panels: remember a few levels, the oldest go first.
    constexpr std::size_t kMaxReturns = 8;
    // Clears out destroyed objects first, so they do not use up the limited places.
    std::erase_if(m_returnTo, [](const Ref<SceneObject>& r) { return !r; });
    if (m_focus) {
        if (m_returnTo.size() == kMaxReturns) m_returnTo.erase(m_returnTo.begin());
        m_returnTo.push_back(m_focus);
    }
    sortReadingOrder(buttons);
    m_focus = Ref<SceneObject>(buttons.front());
}

void UiService::moveFocus(Vec2 direction, int step) {
    std::vector<SceneObject*> buttons = focusableButtons();
    if (buttons.empty()) {
        m_focus = {};
        return;
    }
    sortReadingOrder(buttons);
    SceneObject* current = focused();
    auto it = std::find(buttons.begin(), buttons.end(), current);
    // With no usable focus the first move just lands on the first button in reading order; step
    // and direction are ignored.
    if (it == buttons.end()) {
        m_focus = Ref<SceneObject>(buttons.front());
        return;
    }
    if (step != 0) {
        const int n = int(buttons.size());
        const int i = int(it - buttons.begin());
        // The second modulo wraps negative results: from index 0 of 3, step -1 gives -1, then 2. A
        // non-zero step wins over the direction.
        m_focus = Ref<SceneObject>(buttons[std::size_t(((i + step) % n + n) % n)]);
        return;
    }
    if (direction.x == 0 && direction.y == 0) return;
    const Vec2 from = centre(current);
    SceneObject* best = nullptr;
    float bestScore = 0;
    for (SceneObject* o : buttons) {
        if (o == current) continue;
        const Vec2 d = centre(o) - from;
        const float along = d.x * direction.x + d.y * direction.y;
        // Skips buttons that are behind, level with or barely ahead of the current one.
        if (along <= 1.0f) continue;
        const float across = std::abs(d.x * direction.y - d.y * direction.x);
        // Sideways distance counts double, so a button straight ahead at 100 (score 100) beats one
        // 40 ahead and 50 aside (score 140).
        const float score = along + 2.0f * across;
        if (!best || score < bestScore) {
            best = o;
            bestScore = score;
        }
    }
    // With nothing in that direction the focus stays where it is.
    if (best) m_focus = Ref<SceneObject>(best);
}

// Presses can nest when handling one triggers another, so each beginPress() needs its own
// endPress().
void UiService::beginPress(SceneObject* object) {
    m_pressStack.push_back(Ref<SceneObject>(object));
    m_lastPressed = Ref<SceneObject>(object);
}

void UiService::endPress() {
    if (!m_pressStack.empty()) m_pressStack.pop_back();
    // After a nested press, the outer press is again the one being handled.
    if (!m_pressStack.empty()) m_lastPressed = m_pressStack.back();
}

SceneObject* UiService::pressedObject() const {
    if (!m_pressStack.empty()) return m_pressStack.back().get();
    // After the outermost press ends, the last pressed object is still reported.
    return m_lastPressed.get();
}

// ---- facades --------------------------------------------------------------------------------

UiService& Ui::service() { return Engine::current().service<UiService>(); }

SceneObject* Ui::pressedObject() { return service().pressedObject(); }

bool Ui::press(SceneObject* object) {
    if (!object || object->destroyed()) return false;
    Button* b = object->get<Button>();
    return b && b->press();
}

int Screen::width() { return int(Ui::service().screenSize().x); }
int Screen::height() { return int(Ui::service().screenSize().y); }
Vec2 Screen::size() { return Ui::service().screenSize(); }
void Screen::setSize(int width, int height) { Ui::service().setScreenSize(Vec2(float(width), float(height))); }

}  // namespace pw
