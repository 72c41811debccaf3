// The input kit's run-time bindings: the actions the controls screen lists, remapping with the
// conflicts it shows, and the text form the settings store keeps.
#include <algorithm>
#include <array>
#include <span>

#include "platform/input/input.h"

namespace pw {

namespace {

// The name is both the lookup key and what the saved text carries, the label goes into messages to
// the player, and the group limits which actions conflicts compares.
struct ActionInfo {
    std::string_view name, label, group;
};

// Every remappable action in the order the controls screen lists it. Actions of one group are
// pressed in the same situation, so only they may not share an input.
constexpr ActionInfo kActions[] = {
    {"Vertical+", "Move forward", "play"},   {"Vertical-", "Move back", "play"},
    {"Horizontal-", "Turn left", "play"},    {"Horizontal+", "Turn right", "play"},
    {"Jump", "Jump", "play"},                {"Fire1", "Bite / attack", "play"},
    {"Fire2", "Special attack", "play"},     {"Fire3", "Action", "play"},
    {"Run", "Run", "play"},                  {"Pause", "Pause", "play"},
    {"Submit", "Confirm", "menu"},           {"Cancel", "Back", "menu"},
    {"StrifeL", "Snake: slide left", "snake"}, {"StrifeR", "Snake: slide right", "snake"},
    {"TurnL", "Snake: turn left", "snake"},  {"TurnR", "Snake: turn right", "snake"},
    {"Running", "Snake: run", "snake"},      {"Jump1", "Snake: jump", "snake"},
    {"Strike", "Snake: strike", "snake"},    {"Flex", "Snake: flex", "snake"},
};

// Indexed by the PadButton value, so the names must stay in the enum's order. A missing name would
// still compile and leave an empty string at the end.
constexpr std::array<std::string_view, std::size_t(PadButton::Count)> kPadNames = {
    "South", "East", "West", "North", "Back", "Guide", "Start", "LeftStick", "RightStick",
    "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

// None and Count have no name in the table, so they are caught before the value is used as an
// index.
std::string_view padName(PadButton b) {
    return b == PadButton::None || b == PadButton::Count ? "None" : kPadNames[std::size_t(b)];
}

// Nothing means an unknown name, which callers must tell apart from a valid "None". Unlike key
// names, these match only in the exact case.
std::optional<PadButton> padFromName(std::string_view n) {
    if (n == "None") return PadButton::None;
    for (std::size_t i = 0; i < kPadNames.size(); ++i)
        if (kPadNames[i] == n) return PadButton(int(i));
    return std::nullopt;
}

// keyFromName does not find "None", yet an empty slot is legal in a saved binding, so it is
// handled here first.
std::optional<Key> keyOrNone(std::string_view n) {
    if (n == "None") return Key::None;
    return keyFromName(n);
}

// Null for a name that kActions does not list, which keeps such an action from being read or
// remapped here.
const ActionInfo* info(std::string_view name) {
    for (const ActionInfo& a : kActions)
        if (a.name == name) return &a;
    return nullptr;
}

// "Horizontal-" is the axis "Horizontal" and its negative direction.
bool splitAxis(std::string_view name, std::string_view& axis, bool& positive) {
    // At least one character must be left for the axis name, so a lone "+" or "-" is not a
    // direction.
    if (name.size() < 2 || (name.back() != '-' && name.back() != '+')) return false;
    axis = name.substr(0, name.size() - 1);
    positive = name.back() == '+';
    return true;
}

// Empty pieces are kept: "A,,B" gives three and an empty text gives one, so callers can check the
// exact count. The pieces are views into s and live only as long as its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Running one step past the end closes the last piece, which has no separator after it.
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Action `name` as the tables give it.
std::optional<InputService::Action> actionIn(std::span<const ButtonBinding> buttons, std::span<const AxisBinding> axes,
                                             std::string_view name) {
    // An action needs both a row in kActions and a row in the given table; without either there is
    // nothing. Taking the tables as arguments lets the same code read the current bindings and the
    // defaults.
    const ActionInfo* ai = info(name);
    if (!ai) return std::nullopt;
    InputService::Action a{std::string(ai->name), std::string(ai->label), std::string(ai->group), {}, PadButton::None};
    std::string_view axisName;
    bool positive = false;
    if (splitAxis(name, axisName, positive)) {
        auto b = std::find_if(axes.begin(), axes.end(), [&](const AxisBinding& x) { return x.name == axisName; });
        if (b == axes.end()) return std::nullopt;
        // Slot 0 is the main key and slot 1 the alternative. bindKey writes the slots in this same
        // order, so the two must change together.
        a.keys = positive ? std::vector<Key>{b->positive, b->altPositive} : std::vector<Key>{b->negative, b->altNegative};
        a.pad = positive ? b->padPositive : b->padNegative;
    } else {
        auto b = std::find_if(buttons.begin(), buttons.end(), [&](const ButtonBinding& x) { return x.name == name; });
        if (b == buttons.end()) return std::nullopt;
        a.keys.assign(b->keys.begin(), b->keys.end());
        a.pad = b->pad;
    }
    return a;
}

}  // namespace

std::optional<InputService::Action> InputService::action(std::string_view name) const {
    return actionIn(m_buttonTable, m_axisTable, name);
}

// Follows the order of kActions and leaves out an action whose table has no row for it.
std::vector<InputService::Action> InputService::actions() const {
    std::vector<Action> out;
    for (const ActionInfo& ai : kActions)
        if (auto a = action(ai.name)) out.push_back(std::move(*a));
    return out;
}

// Only reports clashes; bindKey and bindPad do not call it, so a shared input can still be bound.
// An unknown name gives an empty list, the same as an action without conflicts.
std::vector<std::string> InputService::conflicts(std::string_view name) const {
    std::vector<std::string> out;
    auto mine = action(name);
    if (!mine) return out;
    for (const Action& other : actions()) {
        if (other.name == mine->name || other.group != mine->group) continue;
        // Empty slots are not inputs: two actions without a button, or with None among their keys,
        // do not clash over that.
        bool shared = mine->pad != PadButton::None && mine->pad == other.pad;
        for (Key k : mine->keys)
            shared = shared || (k != Key::None && std::find(other.keys.begin(), other.keys.end(), k) != other.keys.end());
        if (shared) out.push_back(other.name);
    }
    return out;
}

// All checks run before the table is touched, so a refused change leaves the bindings as they
// were. The reason is written only when why is given.
bool InputService::bindKey(std::string_view name, int slot, Key k, std::string* why) {
    auto a = action(name);
    if (!a) {
        if (why) *why = "no action \"" + std::string(name) + "\"";
        return false;
    }
    if (slot < 0 || slot >= int(a->keys.size())) {
        if (why) *why = "\"" + a->label + "\" has no key slot " + std::to_string(slot);
        return false;
    }
    // The new key goes into the copy first, to test how the action would end up. Clearing the last
    // key of an action that has no button is refused, since nothing could trigger it any more.
    a->keys[std::size_t(slot)] = k;
    if (a->pad == PadButton::None && std::all_of(a->keys.begin(), a->keys.end(), [](Key x) { return x == Key::None; })) {
        if (why) *why = "\"" + a->label + "\" needs at least one key or button";
        return false;
    }
    std::string_view axisName;
    bool positive = false;
    if (splitAxis(name, axisName, positive)) {
        // Slot 0 or 1 and the direction choose one of four fields: "Horizontal-" with slot 1 sets
        // altNegative of the "Horizontal" axis.
        for (AxisBinding& b : m_axisTable)
            if (b.name == axisName) (positive ? (slot == 0 ? b.positive : b.altPositive) : (slot == 0 ? b.negative : b.altNegative)) = k;
    } else {
        for (ButtonBinding& b : m_buttonTable)
            if (b.name == name) b.keys[std::size_t(slot)] = k;
    }
    return true;
}

// Keeps the same rule as bindKey from the other side: the button may be cleared only while at
// least one key remains.
bool InputService::bindPad(std::string_view name, PadButton p, std::string* why) {
    auto a = action(name);
    if (!a) {
        if (why) *why = "no action \"" + std::string(name) + "\"";
        return false;
    }
    if (p == PadButton::None && std::all_of(a->keys.begin(), a->keys.end(), [](Key x) { return x == Key::None; })) {
        if (why) *why = "\"" + a->label + "\" needs at least one key or button";
        return false;
    }
    std::string_view axisName;
    bool positive = false;
    if (splitAxis(name, axisName, positive)) {
        for (AxisBinding& b : m_axisTable)
            if (b.name == axisName) (positive ? b.padPositive : b.padNegative) = p;
    } else {
        for (ButtonBinding& b : m_buttonTable)
            if (b.name == name) b.pad = p;
    }
    return true;
}

// Copies the built-in tables over the current ones, which drops every remapping at once.
void InputService::resetBindings() {
    m_buttonTable.assign(std::begin(kButtonBindings), std::end(kButtonBindings));
    m_axisTable.assign(std::begin(kAxisBindings), std::end(kAxisBindings));
}

// Writes only actions that differ from the defaults, joined by ';'. Turning left on A, LeftArrow
// and DpadLeft would read "Horizontal-=A,LeftArrow/DpadLeft". An empty text therefore means all
// defaults, and readBindings takes it that way.
std::string InputService::bindingsText() const {
    std::string out;
    for (const Action& a : actions()) {
        auto d = actionIn(kButtonBindings, kAxisBindings, a.name);
        if (d && d->keys == a.keys && d->pad == a.pad) continue;
        if (!out.empty()) out += ';';
        out += a.name + "=";
        for (std::size_t i = 0; i < a.keys.size(); ++i) {
            if (i) out += ',';
            out += a.keys[i] == Key::None ? std::string_view("None") : keyName(a.keys[i]);
        }
        out += '/';
        out += padName(a.pad);
    }
    return out;
}

// Works in two passes: the whole text is parsed and checked into changes, and only then are the
// tables modified. A bad entry anywhere returns false with the current bindings intact.
bool InputService::readBindings(std::string_view text, std::string* why) {
    auto fail = [&](std::string msg) {
        if (why) *why = std::move(msg);
        return false;
    };
    struct Change {
        std::string name;
        std::vector<Key> keys;
        PadButton pad;
    };
    std::vector<Change> changes;
    if (!text.empty())
        for (std::string_view entry : split(text, ';')) {
            // The first '=' ends the name. An empty entry, such as the one after a trailing ';',
            // has none and fails the whole text.
            auto eq = entry.find('=');
            if (eq == std::string_view::npos) return fail("binding \"" + std::string(entry) + "\" has no '='");
            std::string name(entry.substr(0, eq));
            auto a = action(name);
            if (!a) return fail("no action \"" + name + "\"");
            auto parts = split(entry.substr(eq + 1), '/');
            if (parts.size() != 2) return fail("binding of \"" + name + "\" is not keys/button");
            auto keyNames = split(parts[0], ',');
            // The count must match the action's slots exactly, so the bindKey calls below stay
            // within range.
            if (keyNames.size() != a->keys.size()) return fail("binding of \"" + name + "\" has the wrong number of keys");
            Change c{name, {}, PadButton::None};
            for (std::string_view kn : keyNames) {
                auto k = keyOrNone(kn);
                if (!k) return fail("unknown key \"" + std::string(kn) + "\" for \"" + name + "\"");
                c.keys.push_back(*k);
            }
            auto p = padFromName(parts[1]);
            if (!p) return fail("unknown controller button \"" + std::string(parts[1]) + "\" for \"" + name + "\"");
            c.pad = *p;
            // Checked here because the second pass ignores what bindKey and bindPad return; by
            // then every change must be one they accept.
            if (c.pad == PadButton::None && std::all_of(c.keys.begin(), c.keys.end(), [](Key x) { return x == Key::None; }))
                return fail("\"" + name + "\" has no key and no button");
            changes.push_back(std::move(c));
        }
    // The text holds only differences, so actions it does not name must return to their defaults
    // first. If an action appears twice, the later entry wins.
    resetBindings();
    for (const Change& c : changes) {
        // Keys change one slot at a time, and bindKey refuses a step that leaves nothing bound.
        // Going from "A,None" to "None,B" without a button would fail at slot 0, so South stands
        // in until the keys are set.
        bindPad(c.name, c.pad == PadButton::None ? PadButton::South : c.pad);  // keep one binding while the keys change
        for (std::size_t i = 0; i < c.keys.size(); ++i) bindKey(c.name, int(i), c.keys[i]);
        bindPad(c.name, c.pad);
    }
    return true;
}

}  // namespace pw
