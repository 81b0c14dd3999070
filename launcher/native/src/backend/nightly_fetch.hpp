#pragma once
// The small downloads a nightly verification makes: one GET that follows at most three
// redirects itself, stays on HTTPS (loopback fixtures aside), spends the code-host budget and
// turns a server's back-off into a retry time.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/source/github_api.hpp"
#include "nightly/lookup.hpp"

namespace palevo_launcher_native::backend {

inline constexpr int NIGHTLY_MAX_REDIRECTS = 3;
inline constexpr std::int64_t NIGHTLY_DEFAULT_BACKOFF = 60;

struct NightlyFetchFailure {
  std::optional<std::int64_t> retry_at;
  std::string message;
  // Nothing was sent: the code-host budget is spent for now.
  bool budget_spent = false;
};

// None: the resource answered 404. `now` is the wall clock in Unix seconds. A request to the code
// host's API carries its token on the first hop, or else spends from its budget.
[[nodiscard]] std::expected<std::optional<std::string>, NightlyFetchFailure> nightly_get(
    const github_api::Api& code_host, const std::string& url, std::uint64_t cap, std::chrono::nanoseconds timeout,
    const std::function<std::int64_t()>& now);

// The fetch a verification runs, over a copy of the code host's API.
nightly_lookup::Fetch nightly_fetch(github_api::Api code_host, std::function<std::int64_t()> now);

}  // namespace palevo_launcher_native::backend
