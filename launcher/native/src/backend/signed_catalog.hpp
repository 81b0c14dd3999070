#pragma once
// The signed release catalog both channels answer from: one attempt at it and its signature, and
// the copy kept in the cache, verified again at every read.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <palevo_launcher_core/feed.hpp>
#include <palevo_launcher_core/hosted_catalog.hpp>

#include "palevo_launcher_native/backend.hpp"
#include "palevo_launcher_native/net/http.hpp"

namespace palevo_launcher_native::backend {

// One attempt at the signed catalog and its signature.
struct Fetched {
  palevo_launcher_core::feed::Feed feed;
  std::string catalog;
  std::string signature;
};
struct AttemptFailed {
  std::string message;
  std::optional<std::int64_t> retry_after;
  bool stale = false;  // verified, but older than the catalog already accepted
};
struct AttemptRefused {
  std::optional<std::int64_t> retry_after;
};
using Attempt = std::variant<Fetched, AttemptFailed, AttemptRefused>;
using FetchFn =
    std::function<std::expected<std::optional<std::string>, http::FetchError>(const std::string&, std::uint64_t)>;
Attempt signed_feed(const FetchFn& fetch, const std::string& url,
                    const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);
// Saves a fetched catalog into "feed.json" in the cache folder; a catalog older than the one
// already accepted fails as stale and leaves the kept one in force.
Attempt keep_fetched(const std::filesystem::path& cache, Fetched fetched,
                     const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);
// The text of a "feed.json" as the signed catalog it holds; nothing for any other form.
std::optional<palevo_launcher_core::feed::Feed> verified_feed_cache(
    std::string_view text, const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);

}  // namespace palevo_launcher_native::backend
