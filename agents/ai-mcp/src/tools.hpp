#pragma once
// The gateway's four tools as the AI client sees them, their argument checks, and their results.

#include "hub.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_ai_mcp::apps::tools {

using Json = nlohmann::json;

Json definitions();
// Nothing when the name is not one of the four tools.
std::optional<Json> call(Hub& hub, std::string_view name, Json arguments);
std::expected<Json, Error> find(Hub& hub, const Json& arguments);
std::expected<std::string, Error> str_arg(const Json& arguments);
Json text_result(const Json& value);
Json error_result(std::string_view message);

}  // namespace tovrin_ai_mcp::apps::tools
