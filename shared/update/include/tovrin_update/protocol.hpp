/*
 * Models a job's progress as a variant with one alternative per phase, so the type held tells the
 * phase. The two transfer phases also carry done and total counts, and defaulted equality lets two
 * reports be compared directly.
 */
#pragma once

#include <cstdint>
#include <variant>

namespace tovrin_update::protocol {

struct Downloading {
  std::uint64_t done;
  std::uint64_t total;  // 0: unknown
  bool operator==(const Downloading&) const = default;
};
struct WaitingToRetry {
  std::uint64_t done;
  std::uint64_t total;
  bool operator==(const WaitingToRetry&) const = default;
};
struct Verifying {
  bool operator==(const Verifying&) const = default;
};
// Waiting for a process-wide turn.
struct Waiting {
  bool operator==(const Waiting&) const = default;
};
struct Installing {
  bool operator==(const Installing&) const = default;
};

// The progress a job reports.
using JobPhase = std::variant<Downloading, WaitingToRetry, Verifying, Waiting, Installing>;

}  // namespace tovrin_update::protocol
