// GameMenu: 1. fields and life  2. building the screens  3. rows  4. input  5. operations
#include "quest/game_menu.h"

#include <algorithm>

#include "game/preferences.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/panel.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/widgets.h"
#include "quest/quest_manager.h"

namespace {

// Row objects are built once and reused; a longer list scrolls through these slots.
constexpr int kRowSlots = 7;
constexpr float kPanelW = 900, kPanelH = 520;
// Seven rows 56 apart, starting at 150, put the last one at 150 - 6 * 56 = -186. Its lower edge at
// -211 just clears the status line, whose top is at -218.
constexpr float kRowW = 860, kRowH = 50, kRowGap = 56, kFirstRowY = 150;
constexpr int kTitleFont = 32, kRowFont = 22, kStatusFont = 20;
// These names are also the filter for the rows: a preference is listed only if its section text
// equals one of them, and "Controls" is compared literally to add the key bindings.
constexpr const char* kSections[] = {"Sound", "Camera", "Display", "Interface", "Controls"};

// Opaque: a play scene's own pause panel (900 x 500, its buttons unlabelled) lies under the
// menu's and must not show through it.
const pw::Color kPanelColor{0.10f, 0.12f, 0.16f, 1};
const pw::Color kRowColor{0.20f, 0.23f, 0.30f, 1};
const pw::Color kFocusColor{0.95f, 0.75f, 0.20f, 1};
const pw::Color kFocusColorSafe{0.35f, 0.65f, 1.0f, 1};  // colour-blind safe: blue, not amber
const pw::Color kConflictColor{0.60f, 0.18f, 0.18f, 1};
const pw::Color kConflictColorSafe{0.85f, 0.45f, 0.05f, 1};

// With both anchors at 0.5 the position counts from the parent's centre. The dimmer instead spans
// anchors 0 to 1 with zero size, to cover its whole parent.
pw::SceneObject* uiObject(const std::string& name, pw::SceneObject* parent, pw::Vec2 anchorMin, pw::Vec2 anchorMax,
                          pw::Vec2 pos, pw::Vec2 size) {
    pw::SceneObject* o = pw::createObject(name, parent);
    auto* r = o->add<pw::UiRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->position = pos;
    r->size = size;
    return o;
}

pw::Text* label(pw::SceneObject* o, int fontSize, pw::TextAnchor align) {
    auto* t = o->add<pw::Text>();
    t->fontSize = fontSize;
    t->alignment = align;
    // Text lets pointer presses through, so a press on a row's words reaches the row's button.
    t->raycastTarget = false;
    return t;
}

// Empty key slots are skipped. A dash stands for no key at all, or for a controller button outside
// the table, so an action with neither reads "- / -".
std::string bindingText(const pw::InputService::Action& a) {
    std::string keys;
    for (pw::Key k : a.keys) {
        if (k == pw::Key::None) continue;
        if (!keys.empty()) keys += ", ";
        keys += pw::keyName(k);
    }
    if (keys.empty()) keys = "-";
    // Indexed by the numeric value of the button, so the order must follow the PadButton enum.
    static constexpr const char* kPad[] = {"A", "B", "X", "Y", "Back", "Guide", "Start", "L3", "R3", "LB", "RB",
                                           "D-pad up", "D-pad down", "D-pad left", "D-pad right"};
    const int p = int(a.pad);
    return keys + " / " + (p >= 0 && p < int(std::size(kPad)) ? kPad[p] : "-");
}

}  // namespace

GameMenu* GameMenu::ins = nullptr;

// ---- 1. Fields and life -----------------------------------------------------------------------

void GameMenu::describe(pw::Describe<GameMenu>& d) {
    d.field("pauseAllowed", &GameMenu::pauseAllowed);
    d.field("mainMenuScene", &GameMenu::mainMenuScene);
    d.op("Pause", &GameMenu::Pause);
    d.op("Resume", &GameMenu::Resume);
    d.op("OpenSettings", &GameMenu::OpenSettings);
    d.op("CloseSettings", &GameMenu::CloseSettings);
    d.op("Retry", &GameMenu::Retry);
    d.op("LeaveToMainMenu", &GameMenu::LeaveToMainMenu);
    d.op("Quit", &GameMenu::Quit);
}

void GameMenu::awake() {
    ins = this;
    // The screens have to exist before show, which toggles the canvas and fills the row objects.
    build();
    show(Screen::None);
}

void GameMenu::onDestroy() {
    if (ins == this) ins = nullptr;
    // The keyboard flag and the time scale live outside this object, so a menu destroyed while
    // open has to hand both back.
    if (m_screen != Screen::None) pw::Ui::service().keyboardTaken = false;
    if (m_holdingTime) pw::Time::setTimeScale(m_savedTimeScale);
}

// Stays true for the rest of an Escape press that closed the menu, so a caller that asks here can
// ignore that same press.
bool GameMenu::holdsEscape() {
    return ins && (ins->m_screen != Screen::None || ins->m_escapeHeld);
}

// Estimates the room from a fixed width per character. With room for 10, a text of 12 keeps its
// first 7 characters and gets three dots; with room for fewer than 3 it is cut without dots.
std::string GameMenu::fitText(std::string_view text, float width, int fontSize) {
    const float per = pw::Text::kCharWidth * float(fontSize);
    const auto fits = std::size_t(std::max(0.0f, width / per));
    if (text.size() <= fits) return std::string(text);
    if (fits < 3) return std::string(text.substr(0, fits));
    return std::string(text.substr(0, fits - 3)) + "...";
}

// ---- 2. Building the screens ------------------------------------------------------------------

void GameMenu::build() {
    using pw::Vec2;
    // The whole menu is built once under this component's object. Later screens only toggle the
    // canvas and refill the same rows.
    pw::SceneObject* canvas = pw::createObject("GameMenuCanvas", &object());
    canvas->add<pw::Canvas>()->sortOrder = 100;
    m_canvas = canvas;
    // The dimmer catches presses, so nothing of the HUD below takes them while a menu shows.
    pw::SceneObject* dim = uiObject("Dim", canvas, Vec2(0), Vec2(1), Vec2(0), Vec2(0));
    dim->add<pw::Panel>()->color = pw::Color(0, 0, 0, 0.55f);
    pw::SceneObject* panel = uiObject("MenuPanel", dim, Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(kPanelW, kPanelH));
    panel->add<pw::Panel>()->color = kPanelColor;
    m_panel = panel;
    pw::SceneObject* title = uiObject("Title", panel, Vec2(0.5f), Vec2(0.5f), Vec2(0, 220), Vec2(kRowW, 50));
    label(title, kTitleFont, pw::TextAnchor::MiddleCenter)->bold = true;
    m_title = title;
    for (int i = 0; i < kRowSlots; ++i) m_rowObjects.emplace_back(makeRow(i));
    pw::SceneObject* status = uiObject("Status", panel, Vec2(0.5f), Vec2(0.5f), Vec2(0, -236), Vec2(kRowW, 36));
    label(status, kStatusFont, pw::TextAnchor::MiddleCenter)->color = pw::Color(1, 0.85f, 0.6f, 1);
    m_status = status;
}

pw::SceneObject* GameMenu::makeRow(int index) {
    using pw::Vec2;
    pw::SceneObject* row = uiObject("Row" + std::to_string(index), m_panel.get(), Vec2(0.5f), Vec2(0.5f),
                                    Vec2(0, kFirstRowY - float(index) * kRowGap), Vec2(kRowW, kRowH));
    row->add<pw::Panel>()->color = kRowColor;
    // The listener keeps a Ref and checks it on each press, so a press that arrives after the menu
    // is gone does nothing.
    pw::Ref<GameMenu> self(this);
    row->add<pw::Button>()->addListener([self, index] {
        if (GameMenu* m = self.get()) {
            // A slot shows whichever row has been scrolled into it: slot 2 with a scroll of 3
            // stands for row 5.
            m->m_focus = m->m_scroll + index;
            m->activate(m->m_focus);
        }
    });
    // The label must be created before the value, because refresh finds them as child 0 and child
    // 1 of the row.
    pw::SceneObject* l = uiObject("Label", row, Vec2(0.5f), Vec2(0.5f), Vec2(-210, 0), Vec2(410, kRowH));
    label(l, kRowFont, pw::TextAnchor::MiddleLeft);
    pw::SceneObject* v = uiObject("Value", row, Vec2(0.5f), Vec2(0.5f), Vec2(210, 0), Vec2(410, kRowH));
    label(v, kRowFont, pw::TextAnchor::MiddleRight);
    return row;
}

// Screen changes go through here. A pending capture, the message, the focus and the scroll are
// dropped first, so nothing of the old screen carries over into the new rows.
void GameMenu::show(Screen s) {
    m_screen = s;
    m_capturing.clear();
    m_message.clear();
    m_focus = 0;
    m_scroll = 0;
    pw::widget::show(m_canvas, s != Screen::None);
    // The menu runs its own focus while it shows.
    pw::Ui::service().keyboardTaken = s != Screen::None;
    rebuildRows();
    refresh();
}

// ---- 3. Rows ----------------------------------------------------------------------------------

void GameMenu::rebuildRows() {
    // Makes only the list; values stay empty until refresh fills them, so a rebuild has to be
    // followed by a refresh.
    m_rows.clear();
    // The operation text must equal one of the names compared in activate, or pressing the row
    // does nothing.
    auto action = [&](std::string text, std::string op) { m_rows.push_back({std::move(text), "", Row::Kind::Action, nullptr, std::move(op)}); };
    if (m_screen == Screen::Pause) {
        action("Resume", "Resume");
        action("Settings", "OpenSettings");
        action("Retry the quest", "Retry");
        action("Main menu", "LeaveToMainMenu");
        action("Quit the game", "Quit");
    } else if (m_screen == Screen::Settings) {
        m_rows.push_back({"Section", "", Row::Kind::Tab, nullptr, ""});
        const std::string_view section = kSections[m_section];
        for (const prefs::Pref* p : prefs::all())
            if (p->section == section) m_rows.push_back({std::string(p->label), "", Row::Kind::Pref, p, ""});
        if (section == "Controls") {
            // The label is what the player sees, while the name goes into the row's action,
            // because lookups and rebinding go by name.
            for (const auto& a : pw::Input::service().actions())
                m_rows.push_back({a.label, "", Row::Kind::Binding, nullptr, a.name});
            action("Reset controls", "ResetControls");
        }
        action("Reset all settings", "ResetAll");
        action("Back", "CloseSettings");
    }
    // The inner max keeps the upper bound at 0 when there are no rows, since clamp needs a lower
    // bound that is not above the upper one.
    m_focus = std::clamp(m_focus, 0, std::max(0, int(m_rows.size()) - 1));
}

// Gives the full list with the values of the last refresh, uncut and regardless of scrolling.
std::vector<std::string> GameMenu::rowTexts() const {
    std::vector<std::string> out;
    for (const Row& r : m_rows) out.push_back(r.value.empty() ? r.label : r.label + ": " + r.value);
    return out;
}

// Works in three steps: recompute each row's value, move the scroll window to hold the focus, then
// write the visible rows into the slots. The order matters, since the slots read both the values
// and the scroll.
void GameMenu::refresh() {
    const bool safe = prefs::on(prefs::ColourBlind);
    auto& input = pw::Input::service();
    std::string focusNote;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Row& r = m_rows[std::size_t(i)];
        switch (r.kind) {
            case Row::Kind::Tab: r.value = std::string("< ") + kSections[m_section] + " >"; break;
            // The cast relies on rebuildRows, which gives rows of this kind a prefs::Pref pointer
            // and the other kinds null.
            case Row::Kind::Pref: r.value = prefs::text(*static_cast<const prefs::Pref*>(r.pref)); break;
            case Row::Kind::Binding:
                if (auto a = input.action(r.action)) {
                    r.value = m_capturing == r.action ? std::string("press a key or button...") : bindingText(*a);
                    if (i == m_focus) {
                        auto c = input.conflicts(r.action);
                        if (!c.empty()) {
                            focusNote = "Shares an input with:";
                            for (const auto& n : c)
                                if (auto other = input.action(n)) focusNote += " " + other->label;
                        }
                    }
                }
                break;
            case Row::Kind::Action: break;
        }
    }
    // Keep the focused row in the window of slots.
    if (m_focus < m_scroll) m_scroll = m_focus;
    // With the focus on row 9 the window starts at 9 - 7 + 1 = 3 and shows rows 3 to 9.
    if (m_focus >= m_scroll + kRowSlots) m_scroll = m_focus - kRowSlots + 1;
    for (int s = 0; s < kRowSlots; ++s) {
        pw::SceneObject* row = m_rowObjects[std::size_t(s)].get();
        if (!row) continue;
        const int i = m_scroll + s;
        // Slots past the end of the list are switched off, so a short screen shows no leftover
        // rows.
        const bool used = i < int(m_rows.size());
        row->setActive(used);
        if (!used) continue;
        const Row& r = m_rows[std::size_t(i)];
        const bool conflict = r.kind == Row::Kind::Binding && !input.conflicts(r.action).empty();
        pw::Color c = conflict ? (safe ? kConflictColorSafe : kConflictColor) : kRowColor;
        // The focus colour replaces the conflict colour; on a focused row the "! " prefix and the
        // status note still tell of the conflict.
        if (i == m_focus) c = safe ? kFocusColorSafe : kFocusColor;
        row->get<pw::Panel>()->color = c;
        const pw::Color textColor = i == m_focus ? pw::Color(0.05f, 0.05f, 0.08f, 1) : pw::Color(1, 1, 1, 1);
        auto* rt = row->transform().child(0);
        auto* vt = row->transform().child(1);
        if (rt) {
            auto* t = rt->object().get<pw::Text>();
            // 410 is the width makeRow gives the label and the value; change them together.
            t->text = fitText((conflict ? "! " : "") + r.label, 410, kRowFont);
            t->color = textColor;
        }
        if (vt) {
            auto* t = vt->object().get<pw::Text>();
            t->text = fitText(r.value, 410, kRowFont);
            t->color = textColor;
        }
    }
    std::string title = m_screen == Screen::Pause ? "Paused" : m_screen == Screen::Settings ? "Settings" : "";
    if (m_screen == Screen::Settings && int(m_rows.size()) > kRowSlots)
        title += "  (" + std::to_string(m_focus + 1) + "/" + std::to_string(m_rows.size()) + ")";
    pw::widget::setText(m_title, fitText(title, kRowW, kTitleFont));
    // One line serves three uses: the capture prompt comes first, then the result of the last
    // operation, then the note on shared inputs.
    std::string status = !m_message.empty() ? m_message : focusNote;
    if (!m_capturing.empty()) status = "Press the new key or button (Escape cancels)";
    pw::widget::setText(m_status, fitText(status, kRowW, kStatusFont));
}

// ---- 4. Input ---------------------------------------------------------------------------------

void GameMenu::update() {
    auto& input = pw::Input::service();
    auto* qm = QuestManager::ins;
    const bool enginePaused = pw::engine().paused();
    // Only the frame in which the engine becomes paused counts. Otherwise a menu closed while the
    // engine is still paused would open again at once.
    const bool focusLost = enginePaused && !m_wasEnginePaused;
    m_wasEnginePaused = enginePaused;
    // An Escape pressed while a menu shows belongs to the menu until it is let go.
    if (m_screen != Screen::None && input.keyDown(pw::Key::Escape)) m_escapeHeld = true;
    else if (!input.key(pw::Key::Escape) && !input.keyUp(pw::Key::Escape)) m_escapeHeld = false;
    if (m_screen == Screen::None) {
        // The HUD's own pause button paused the quest: this menu opens over its pause panel
        // (which stays, under the dimmer, and still resumes when pressed by a script).
        if (qm && qm->paused()) {
            show(Screen::Pause);
            return;
        }
        if (pauseAllowed && (input.buttonDown("Pause") || focusLost)) Pause();
        return;
    }
    if (m_screen == Screen::Pause && qm && !qm->paused()) {
        // Something else resumed the quest (its own resume button).
        show(Screen::None);
        return;
    }
    // Navigation is held off during a capture, so an arrow key or Return can be bound instead of
    // moving the focus or choosing a row.
    if (!m_capturing.empty()) {
        if (capture()) refresh();
        return;
    }
    navigate();
}

// Called once per frame while a binding row waits for its new input. Returns true when the wait
// has ended, by cancel, refusal or success, so that update redraws; false keeps it waiting.
bool GameMenu::capture() {
    auto& input = pw::Input::service();
    // Tested before the scans below, so Escape and Back cancel and cannot be bound from here.
    if (input.keyDown(pw::Key::Escape) || input.padButtonDown(pw::PadButton::Back)) {
        m_capturing.clear();
        m_message = "Unchanged";
        return true;
    }
    std::string why;
    bool done = false, ok = false;
    // The first key in enum order wins when several go down in one frame. Mouse0 is passed over,
    // so a pointer press does not become the binding.
    for (std::size_t k = std::size_t(pw::Key::A); k < pw::kKeyCount && !done; ++k)
        if (input.keyDown(pw::Key(k)) && pw::Key(k) != pw::Key::Mouse0) {
            ok = input.bindKey(m_capturing, 0, pw::Key(k), &why);
            done = true;
        }
    // Controller buttons are looked at only if no key went down, so one capture changes one
    // binding.
    for (int b = 0; b < int(pw::PadButton::Count) && !done; ++b)
        if (input.padButtonDown(pw::PadButton(b))) {
            ok = input.bindPad(m_capturing, pw::PadButton(b), &why);
            done = true;
        }
    if (!done) return false;
    // Copied because clearing m_capturing ends the capture, while the conflict check below still
    // needs the name.
    const std::string name = m_capturing;
    m_capturing.clear();
    if (!ok) {
        m_message = why;
        return true;
    }
    prefs::storeBindings();
    // A shared input does not undo the binding: it is already stored, and the player is only told.
    const auto c = input.conflicts(name);
    m_message = c.empty() ? "Saved" : "Saved; it shares an input with another action";
    return true;
}

// Gathers the frame's presses first and then applies them in the order move, change, clear, choose
// or back. Of two opposite presses in one frame the later test wins, so up with down moves down
// and left with right goes right.
void GameMenu::navigate() {
    auto& in = pw::Input::service();
    using pw::Key;
    using pw::PadButton;
    const bool shift = in.key(Key::LeftShift) || in.key(Key::RightShift);
    const int n = int(m_rows.size());
    if (n == 0) return;
    int move = 0, dir = 0;
    if (in.keyDown(Key::UpArrow) || in.padButtonDown(PadButton::DpadUp) || (in.keyDown(Key::Tab) && shift)) move = -1;
    if (in.keyDown(Key::DownArrow) || in.padButtonDown(PadButton::DpadDown) || (in.keyDown(Key::Tab) && !shift)) move = 1;
    if (in.keyDown(Key::LeftArrow) || in.padButtonDown(PadButton::DpadLeft)) dir = -1;
    if (in.keyDown(Key::RightArrow) || in.padButtonDown(PadButton::DpadRight)) dir = 1;
    const bool choose = in.keyDown(Key::Return) || in.keyDown(Key::KeypadEnter) || in.padButtonDown(PadButton::South);
    // Start leaves only from the pause screen; in the settings it is spent below without effect.
    const bool back = in.keyDown(Key::Escape) || in.padButtonDown(PadButton::East) || in.padButtonDown(PadButton::Back) ||
                      (m_screen == Screen::Pause && in.padButtonDown(PadButton::Start));
    const bool clear = in.keyDown(Key::Delete) || in.keyDown(Key::Backspace);
    // The menu's presses of the controller are its own: leaving it with A or Start does not also
    // make the dog jump or feed.
    for (PadButton b : {PadButton::South, PadButton::East, PadButton::Start})
        if (in.padButtonDown(b)) in.spendPadButton(b);
    if (move != 0) {
        // Adding n keeps the sum from going negative: with 5 rows, up from row 0 gives (0 - 1 + 5)
        // % 5 = 4, the last row.
        m_focus = (m_focus + move + n) % n;
        m_message.clear();
    }
    // May rebuild the rows and reset the focus, so the code below looks its row up again through
    // m_focus.
    if (dir != 0) change(m_focus, dir);
    if (clear && m_rows[std::size_t(m_focus)].kind == Row::Kind::Binding) {
        auto a = in.action(m_rows[std::size_t(m_focus)].action);
        std::string why;
        // Stops at the first slot that holds a key, so each press tries to remove one key. An
        // unknown action skips the loop.
        for (int slot = 0; a && slot < int(a->keys.size()); ++slot)
            if (a->keys[std::size_t(slot)] != Key::None) {
                if (in.bindKey(a->name, slot, Key::None, &why)) {
                    prefs::storeBindings();
                    m_message = "Key removed";
                } else {
                    m_message = why;
                }
                break;
            }
    }
    // Choosing wins over going back when both are pressed in one frame.
    if (choose) activate(m_focus);
    else if (back) {
        if (m_screen == Screen::Settings) CloseSettings();
        else Resume();
        // Closing or resuming has already redrawn the menu through show.
        return;
    }
    if (move != 0 || dir != 0 || clear) refresh();
}

// Steps a tab or a preference by dir and ignores other rows. It does not redraw; navigate and
// activate refresh afterwards.
void GameMenu::change(int i, int dir) {
    if (i < 0 || i >= int(m_rows.size())) return;
    Row& r = m_rows[std::size_t(i)];
    if (r.kind == Row::Kind::Tab) {
        const int count = int(std::size(kSections));
        // Wraps both ways: left from "Sound" gives (0 - 1 + 5) % 5 = 4, "Controls".
        m_section = (m_section + dir + count) % count;
        // This clears the vector that r points into, so r must not be used after it.
        rebuildRows();
        m_focus = 0;
    } else if (r.kind == Row::Kind::Pref) {
        prefs::step(*static_cast<const prefs::Pref*>(r.pref), dir);
    }
}

void GameMenu::activate(int i) {
    if (i < 0 || i >= int(m_rows.size())) return;
    // A copy, because switching tabs or screens rebuilds m_rows while r is still in scope.
    const Row r = m_rows[std::size_t(i)];
    // Cleared before the switch, so that a message set by the chosen operation survives to the
    // refresh.
    m_message.clear();
    switch (r.kind) {
        case Row::Kind::Tab: change(i, 1); break;
        case Row::Kind::Pref: {
            // A press steps up and wraps round at the top, so a pointer alone reaches every value.
            const auto& p = *static_cast<const prefs::Pref*>(r.pref);
            if (p.kind == prefs::Kind::Float && prefs::get(p) >= p.max) prefs::set(p, p.min);
            else prefs::step(p, 1);
            break;
        }
        // Only starts the wait; update looks for the new input from its next call, so the Return
        // press that chose this row is not taken as the binding.
        case Row::Kind::Binding: m_capturing = r.action; break;
        case Row::Kind::Action:
            if (r.action == "Resume") Resume();
            else if (r.action == "OpenSettings") OpenSettings();
            else if (r.action == "Retry") Retry();
            else if (r.action == "LeaveToMainMenu") LeaveToMainMenu();
            else if (r.action == "Quit") Quit();
            else if (r.action == "CloseSettings") CloseSettings();
            else if (r.action == "ResetControls") {
                pw::Input::service().resetBindings();
                prefs::storeBindings();
                m_message = "Controls reset";
            } else if (r.action == "ResetAll") {
                prefs::resetAll();
                m_message = "Settings reset";
            }
            return refresh();
    }
    refresh();
}

// ---- 5. Operations ----------------------------------------------------------------------------

void GameMenu::holdTime(bool hold) {
    // A second hold would otherwise save the scale of 0 as the one to restore, and time would stay
    // stopped after release.
    if (hold == m_holdingTime) return;
    m_holdingTime = hold;
    if (hold) {
        m_savedTimeScale = pw::Time::timeScale();
        pw::Time::setTimeScale(0.0f);
    } else {
        pw::Time::setTimeScale(m_savedTimeScale);
    }
}

void GameMenu::Pause() {
    if (m_screen != Screen::None || !pauseAllowed) return;
    // A quest manager does the pausing when there is one; the menu stops time itself only in a
    // scene without it.
    if (QuestManager* qm = QuestManager::ins) {
        qm->Pause();
        if (!qm->paused()) return;  // over an end panel, or nothing to pause
    } else {
        holdTime(true);
    }
    show(Screen::Pause);
}

void GameMenu::Resume() {
    // If the quest stayed paused, the next update would find it so with no screen showing and open
    // the pause screen again.
    if (QuestManager* qm = QuestManager::ins; qm && qm->paused()) qm->Resume();
    // Does nothing unless this menu stopped time itself, so resuming undoes either way of pausing.
    holdTime(false);
    show(Screen::None);
}

void GameMenu::OpenSettings() {
    // Taken before show changes m_screen, so closing the settings returns to the pause screen only
    // if they were opened from it.
    m_settingsFrom = m_screen;
    m_section = 0;
    show(Screen::Settings);
}

void GameMenu::CloseSettings() {
    if (m_screen != Screen::Settings) return;
    pw::Settings::flush();
    show(m_settingsFrom == Screen::Pause ? Screen::Pause : Screen::None);
}

void GameMenu::Retry() {
    // Resuming first restores the time scale, so the reloaded scene does not start with time
    // stopped by this menu.
    Resume();
    pw::engine().loadScene(pw::engine().sceneName());
}

void GameMenu::LeaveToMainMenu() {
    Resume();
    // The quest manager, where present, handles the way home; mainMenuScene is used only without
    // one.
    if (QuestManager* qm = QuestManager::ins) qm->GotoHome();
    else pw::engine().loadScene(mainMenuScene);
}

void GameMenu::Quit() {
    // Stored settings and progress are flushed by the engine as the run ends.
    Resume();
    pw::engine().quit();
}

PW_COMPONENT(GameMenu)
