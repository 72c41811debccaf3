// JSON text to a document, for every reader of outside bytes (scenes, templates, content
// assets, the ad configuration, the update manifest). Comments are allowed. Nothing throws: a
// failure of any kind (bad syntax, a number beyond a double, text that is not UTF-8) comes back
// with the JSON path where the parser stopped and the parser's reason.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pw {

struct JsonProblem {
    std::string path;    // JSON pointer of the value being read when parsing stopped ("/" at the top)
    std::string reason;  // "not valid JSON: ..." with the parser's message
};

std::optional<nlohmann::json> parseJson(std::string_view text, JsonProblem& problem);

}  // namespace pw
