#pragma once
// The signed documents never go back in time: a document that verifies is still refused when it is
// older than the one a reader already accepted, so a stale mirror or someone on the path cannot
// hold the launcher on an earlier catalog or on withdrawn announcements.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tovrin_error/error.hpp"

namespace palevo_launcher_core::freshness {

// A verified document as a reader holds it: its "generated_at" time (none when it has none, or
// one that does not read) and its exact bytes.
struct Stamped {
  std::optional<std::int64_t> generated_at;
  std::string_view document;
};

enum class ErrorKind {
  Undated,  // the fresh document has no time where the kept one has one
  Older,
  Differs,  // the same time over other bytes
};
using Error = tovrin_error::Error<ErrorKind>;

// Accepts `fresh` unless it would take `kept` back: an older time, the same time over other bytes,
// or no time where the kept one has one. The refusal names `what` and both times.
std::expected<void, Error> check_not_older(std::string_view what, const Stamped& kept, const Stamped& fresh);

// The top-level "generated_at" of a TOML document read as an RFC 3339 time; none when the text is
// not TOML, the member is missing or is not such a time.
std::optional<std::int64_t> generated_at(std::string_view document);

// An instant as the refusals write it: "2027-02-01T12:00:00Z".
std::string format_instant(std::int64_t t);

}  // namespace palevo_launcher_core::freshness
