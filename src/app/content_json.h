// Small readers the content checks share: a content file as JSON, and a component of an object
// of a scene or template by its type.
#pragma once
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/json_text.h"

namespace pw::content_json {

// The file's JSON (comments allowed, as the loader reads it), or nothing when it cannot be read
// or parsed; the checks report what the loader would.
inline std::optional<nlohmann::json> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    JsonProblem problem;
    return parseJson(text.str(), problem);
}

// The object's first component of `type`, or null.
inline const nlohmann::json* component(const nlohmann::json& object, const char* type) {
    auto it = object.find("components");
    if (it == object.end() || !it->is_array()) return nullptr;
    for (const nlohmann::json& c : *it)
        if (c.is_object() && c.value("type", "") == type) return &c;
    return nullptr;
}

}  // namespace pw::content_json
