#pragma once
// The gateway's transport: one JSON-RPC request per line on standard input, one reply per line out.

#include "mcp.hpp"

#include <cstddef>
#include <string>
#include <system_error>

namespace tovrin_ai_mcp::stdio {

inline constexpr std::size_t MAX_REQUEST = 100'663'296;
inline constexpr std::size_t MAX_IN_FLIGHT = 16;

mcp::Json parse_error(std::string_view message);

// Reads requests from `input_fd` until it ends, answering on `output_fd`; waits for the requests
// still running. An input or output error ends the loop and is returned.
std::error_code read_requests(const mcp::McpState& state, int output_fd, int input_fd);

}  // namespace tovrin_ai_mcp::stdio
