// The one table of input bindings: which keys, mouse motions, game-controller controls and
// on-screen controls feed each axis and button. input.h repeats it as text for people; this is
// the table the input service reads.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/input/key.h"

namespace pw {

// Game-controller buttons and axes, numbered as SDL's game-controller API numbers them.
enum class PadButton : std::int8_t {
    None = -1, South, East, West, North, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
enum class PadAxis : std::int8_t { None = -1, LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

struct ButtonBinding {
    std::string_view name;
    std::array<Key, 3> keys;
    PadButton pad = PadButton::None;
};

enum class AxisSource : std::uint8_t { Keys, MouseX, MouseY, MouseWheel };

struct AxisBinding {
    std::string_view name;
    AxisSource source;
    Key negative = Key::None, positive = Key::None, altNegative = Key::None, altPositive = Key::None;
    PadAxis stick = PadAxis::None;
    bool invertStick = false;  // SDL's sticks read positive downwards
    PadButton padNegative = PadButton::None, padPositive = PadButton::None;
};

inline constexpr ButtonBinding kButtonBindings[] = {
    {"Jump", {Key::Space}, PadButton::South},
    {"Fire1", {Key::LeftControl, Key::Mouse0}, PadButton::West},
    {"Fire2", {Key::LeftAlt, Key::Mouse1}, PadButton::East},
    {"Fire3", {Key::Mouse2}, PadButton::North},
    {"Run", {Key::LeftShift}, PadButton::LeftShoulder},
    {"Submit", {Key::Return, Key::KeypadEnter}, PadButton::Start},
    {"Cancel", {Key::Escape}, PadButton::Back},
    {"Pause", {Key::Escape}, PadButton::Start},
    // The snake's controls.
    {"StrifeL", {Key::Q}, PadButton::None},
    {"StrifeR", {Key::E}, PadButton::None},
    {"Running", {Key::LeftShift}, PadButton::RightShoulder},
    {"TurnL", {Key::Z}, PadButton::None},
    {"TurnR", {Key::C}, PadButton::None},
    {"Jump1", {Key::Space}, PadButton::South},
    {"Strike", {Key::F}, PadButton::West},
    {"Flex", {Key::G}, PadButton::North},
};

inline constexpr AxisBinding kAxisBindings[] = {
    {"Horizontal", AxisSource::Keys, Key::A, Key::D, Key::LeftArrow, Key::RightArrow, PadAxis::LeftX, false,
     PadButton::DpadLeft, PadButton::DpadRight},
    {"Vertical", AxisSource::Keys, Key::S, Key::W, Key::DownArrow, Key::UpArrow, PadAxis::LeftY, true,
     PadButton::DpadDown, PadButton::DpadUp},
    {"Mouse X", AxisSource::MouseX, Key::None, Key::None, Key::None, Key::None, PadAxis::RightX, false},
    {"Mouse Y", AxisSource::MouseY, Key::None, Key::None, Key::None, Key::None, PadAxis::RightY, true},
    {"Mouse ScrollWheel", AxisSource::MouseWheel},
};

// Tuning of the keyboard axes: the value moves towards the keys' target at `kKeySensitivity`
// per second, falls back at `kKeyGravity` per second, and snaps to 0 when the direction reverses.
inline constexpr float kKeySensitivity = 3.0f;
inline constexpr float kKeyGravity = 3.0f;
inline constexpr float kStickDeadZone = 0.19f;
inline constexpr float kMouseAxisPerPixel = 0.1f;
inline constexpr float kWheelAxisPerNotch = 0.1f;
// A right stick held fully turns as far per second as 60 frames of "Mouse X" at 1.
inline constexpr float kStickLookPerSecond = 60.0f;

}  // namespace pw
