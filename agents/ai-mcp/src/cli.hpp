#pragma once

#include <string>
#include <vector>

namespace tovrin_ai_mcp::cli {

inline constexpr const char* USAGE = "usage: tovrin-ai-mcp --stdio";

// Runs the gateway with the arguments after the program name; returns the exit status.
int main(const std::vector<std::string>& args);

}  // namespace tovrin_ai_mcp::cli
