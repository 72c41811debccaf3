// Keys of the keyboard (by position, as a US layout names them) and the three mouse buttons.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/reflect.h"

namespace pw {

enum class Key : std::uint8_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Minus, Equals, LeftBracket, RightBracket, Semicolon, Quote, Comma, Period, Slash, Backslash, BackQuote,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, KeypadEnter,
    Mouse0, Mouse1, Mouse2,
    Count
};

inline constexpr std::size_t kKeyCount = std::size_t(Key::Count);

// "A", "Space", "LeftShift", "UpArrow", "Alpha1", "Mouse0"... Names are matched without regard to
// case, and a few common aliases are accepted ("1" for Alpha1, "Enter" for Return, "Up" for
// UpArrow, "Esc", "Shift", "Ctrl", "Alt" for the left ones, "Back" for Escape as a phone's back
// key). Nothing for an unknown name.
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);

// The key of an SDL scancode (the physical key), Key::None for keys the game does not use.
Key keyFromSdlScancode(int scancode);

// Keys in scene files are written by name ("A", "Space"); an unknown name is a load error.
template <>
struct FieldCodec<Key> {
    static bool read(Key& out, const Json& j, LoadContext& ctx, const std::string& path);
    static Json write(Key k);
};

}  // namespace pw
