#pragma once
// The gateway's failures: a kind, numbered as the JSON-RPC error code that reports it, and the
// sentence the client is shown.

#include <tovrin_error/error.hpp>

#include <cstdint>

namespace tovrin_ai_mcp {

enum class ErrorKind : std::int32_t {
  InvalidParams = -32602,  // an argument is missing or of the wrong type, or names no app or tool
  // The server-error range, for what lies behind the request:
  TurnedOff = -32001,       // AI agents are turned off in the launcher
  AppUnavailable = -32002,  // the app could not be started, or its connection ended
  Timeout = -32003,         // the app did not answer in time; its connection was ended
  AppError = -32004,        // the app answered with an error, or with an answer the gateway refuses
};

using Error = tovrin_error::Error<ErrorKind>;

// The JSON-RPC error code of a kind.
constexpr std::int32_t code(ErrorKind kind) { return static_cast<std::int32_t>(kind); }

}  // namespace tovrin_ai_mcp
