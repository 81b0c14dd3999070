#pragma once
// The messages that typed readers of parsed JSON give for values of the wrong kind or range:
// "invalid type: <found>, expected <wanted>", "invalid value: …", "missing field `name`".

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace tovrin_json {

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const nlohmann::json& value);
std::string invalid_type(const nlohmann::json& value, std::string_view expected);
std::string invalid_value(const nlohmann::json& value, std::string_view expected);
std::string missing_field(std::string_view name);

}  // namespace tovrin_json
