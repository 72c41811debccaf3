// Item_Type: the kinds of care item. Only Toy, Bones and Wash have an action; Cake and Milk
// items can be dragged but nothing answers them.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/reflect.h"

enum class Item_Type : std::int32_t { None = 0, Toy = 1, Cake = 2, Bones = 3, Milk = 4, Wash = 5 };

template <>
struct pw::EnumNames<Item_Type> {
    static constexpr std::array<std::string_view, 6> names{"None", "Toy", "Cake", "Bones", "Milk", "Wash"};
};
