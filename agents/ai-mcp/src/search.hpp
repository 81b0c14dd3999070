#pragma once
// The text side of tool search: query words, a tool's score against them, and one-line summaries.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_ai_mcp::apps::search {

struct Hit {
  std::uint32_t score = 0;
  std::string app;
  std::string tool;
  std::string summary;
};

std::vector<std::string> words(std::string_view text);
std::uint32_t score(const std::vector<std::string>& words, const nlohmann::json& tool);
std::string_view head(std::string_view text);
std::string summary(std::string_view description);

}  // namespace tovrin_ai_mcp::apps::search
