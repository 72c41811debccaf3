// LevelType: the kind of a quest, which decides what advances its objective counter. Shared by
// the quest manager and the lower subsystems that report objectives to it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/reflect.h"

enum class LevelType : std::int32_t { None = 0, Herding = 1, Fight = 2, Scare = 3, Find = 4 };

template <>
struct pw::EnumNames<LevelType> {
    static constexpr std::array<std::string_view, 5> names{"None", "Herding", "Fight", "Scare", "Find"};
};
