/*
 * Converts keys between the Key enum, their names, SDL scancodes and JSON fields. The name table
 * and the enum share one order, so a key's value is its index in the table. Names are read through
 * the full names first and then a short list of aliases, while writing uses the full name.
 * Scancodes take a separate path that relies on runs of consecutive values in both enums.
 */
#include "platform/input/key.h"

#include <SDL2/SDL_scancode.h>

#include <array>
#include <cctype>
#include <string>

#include "platform/core/reflect_json.h"

namespace pw {

namespace {

// Position is meaning here: each name must sit at the index of its Key value. Adding a key means
// adding its name at the same place, or the names after it shift to the wrong keys.
constexpr std::array<std::string_view, kKeyCount> kNames{
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Space", "Return", "Escape", "Backspace", "Tab", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Semicolon", "Quote", "Comma", "Period", "Slash", "Backslash",
    "BackQuote",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9",
    "KeypadEnter",
    "Mouse0", "Mouse1", "Mouse2",
};

// Extra spellings accepted on reading only: "esc" gives Key::Escape, which keyName writes back as
// "Escape".
struct Alias {
    std::string_view name;
    Key key;
};
constexpr Alias kAliases[] = {
    {"enter", Key::Return},      {"esc", Key::Escape},           {"back", Key::Escape},
    {"up", Key::UpArrow},        {"down", Key::DownArrow},       {"left", Key::LeftArrow},
    {"right", Key::RightArrow},  {"shift", Key::LeftShift},      {"ctrl", Key::LeftControl},
    {"control", Key::LeftControl}, {"alt", Key::LeftAlt},        {"leftctrl", Key::LeftControl},
    {"rightctrl", Key::RightControl},
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char may hold for bytes outside ASCII.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

}  // namespace

// Ignores case and returns nothing for an empty or unknown name, so the caller decides whether
// that is an error.
std::optional<Key> keyFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    // A single digit means the key in the top row: "7" becomes Alpha0 + 7, which is Alpha7. The
    // keypad digits need their full names.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return Key(std::size_t(Key::Alpha0) + (name[0] - '0'));
    // Starts after None, so a name that is found is always a real key.
    for (std::size_t i = 1; i < kKeyCount; ++i)
        if (equalNoCase(kNames[i], name)) return Key(i);
    for (const Alias& a : kAliases)
        if (equalNoCase(a.name, name)) return a.key;
    return std::nullopt;
}

// A value outside the table reads as "None" instead of indexing past its end.
std::string_view keyName(Key key) {
    auto i = std::size_t(key);
    return i < kKeyCount ? kNames[i] : std::string_view("None");
}

// Scancodes name a key's physical place, not the letter the keyboard layout prints on it. A
// scancode without a match gives Key::None.
Key keyFromSdlScancode(int sc) {
    // The offset within the run carries over: SDL_SCANCODE_C is 2 after A, so it gives Key::A + 2,
    // which is Key::C. This holds only while the Key letters stay consecutive.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(std::size_t(Key::A) + (sc - SDL_SCANCODE_A));
    // SDL puts 0 after 9, while Key puts Alpha0 before Alpha1, so 0 cannot be part of this run.
    // The keypad digits below are split for the same reason.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key(std::size_t(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc == SDL_SCANCODE_0) return Key::Alpha0;
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(std::size_t(Key::F1) + (sc - SDL_SCANCODE_F1));
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return Key(std::size_t(Key::Keypad1) + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
        case SDL_SCANCODE_KP_0: return Key::Keypad0;
        case SDL_SCANCODE_KP_ENTER: return Key::KeypadEnter;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Return;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a phone's back key
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        case SDL_SCANCODE_GRAVE: return Key::BackQuote;
        default: return Key::None;
    }
}

// Null and an empty string both mean no key and are accepted. Another type or an unknown name is
// reported with its path, and out keeps its earlier value.
bool FieldCodec<Key>::read(Key& out, const Json& j, LoadContext& ctx, const std::string& path) {
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
        out = Key::None;
        return true;
    }
    if (!j.is_string()) {
        ctx.error(path, "expected a key name such as \"Space\", got " + jsonTypeName(j));
        return false;
    }
    auto k = keyFromName(j.get_ref<const std::string&>());
    if (!k) {
        ctx.error(path, "unknown key \"" + j.get<std::string>() + "\"");
        return false;
    }
    out = *k;
    return true;
}

Json FieldCodec<Key>::write(Key k) {
    return std::string(keyName(k));
}

}  // namespace pw
