#pragma once
// The fetch stage: what the developer channel downloads. A check answers from the signed catalog,
// fetched within the catalog's pacing or else the copy kept in the cache; an install's verification
// makes small downloads of its own: one GET that follows at most three redirects itself, stays on
// HTTPS (loopback fixtures aside), spends the code-host budget and turns a server's back-off into a
// retry time.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <palevo_launcher_core/feed.hpp>
#include <palevo_launcher_core/hosted_catalog.hpp>

#include "developer_channel/task.hpp"
#include "nightly/lookup.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/source/github_api.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// The signed catalog a check answers from.
struct NightlyCatalog {
  // Fetched, or else the cached copy; none when neither is there.
  std::optional<palevo_launcher_core::feed::Feed> feed;
  // The pacing allowed no request, so lookups the cached copy does not answer wait for a later check.
  bool held = false;
};
// Fetches the signed catalog the check answers from, paced by the catalog pacing, or falls back to
// the cached copy, and records in the lookup state until when automatic checks hold off. No client,
// or a check no longer current, fetches nothing.
NightlyCatalog fetch_nightly_catalog(const NightlyCheckTask& task);
// The channel's cached signed catalog, verified again; nothing when anything is amiss.
std::optional<palevo_launcher_core::feed::Feed> load_signed_nightly_feed(
    const paths::Paths& channel, const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);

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

}  // namespace palevo_launcher_native::backend::developer_channel
