// The signed release catalog: one attempt at it, kept verbatim in "feed.json" and verified again
// at every read.

#include "backend/signed_catalog.hpp"

#include <nlohmann/json.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include "documents/hosted_catalog.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::backend {

using palevo_launcher_core::feed::Feed;

namespace {

constexpr std::string_view FEED_FILE = hosted_catalog::FEED_CACHE_FILE;

}  // namespace

// The catalog is fetched first, then its signature, each under its own size limit, and nothing is
// returned as fetched until the pair has been verified. `fetch` has three answers: an error,
// success without a body, which counts as not published, and a body.
Attempt signed_feed(const FetchFn& fetch, const std::string& url,
                    const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key) {
  auto failed = [](const http::FetchError& e) -> Attempt {
    // Too many requests becomes its own kind of attempt, so the caller can tell being turned away
    // from other failures. Both kinds pass on the server's wait when one was given.
    if (e.too_many_requests) return AttemptRefused{e.retry_after};
    return AttemptFailed{e.message, e.retry_after};
  };
  auto catalog = fetch(url, palevo_launcher_core::hosted_catalog::CATALOG_LIMIT);
  if (!catalog) return failed(catalog.error());
  if (!*catalog) return AttemptFailed{"hosted catalog is not published", std::nullopt};
  auto signature = fetch(url + ".sig", palevo_launcher_core::hosted_catalog::SIGNATURE_LIMIT);
  if (!signature) return failed(signature.error());
  if (!*signature) return AttemptFailed{"catalog signature is not published", std::nullopt};
  auto feed = key ? Feed::parse_signed_catalog_with_key(**catalog, **signature, *key)
                  : Feed::parse_signed_catalog(**catalog, **signature);
  if (!feed) return AttemptFailed{std::move(feed.error().text), std::nullopt};
  // The signature is later stored as a JSON string, and nlohmann's `dump` throws on text that is
  // not UTF-8; refusing it here keeps that from happening in `encode`.
  if (!tovrin_i18n::utf8::valid(**signature)) return AttemptFailed{"signature is not UTF-8", std::nullopt};
  return Fetched{std::move(*feed), std::move(**catalog), std::move(**signature)};
}

// Takes the fetched catalog by value and hands it back unless keeping it was refused.
Attempt keep_fetched(const std::filesystem::path& cache, Fetched fetched,
                     const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key) {
  const auto kept =
      hosted_catalog::keep(cache, FEED_FILE, fetched.catalog, fetched.signature, fetched.feed.fetched_at, key);
  switch (kept.outcome) {
    // The last value sets `stale`, which sets this failure apart from those of `signed_feed`,
    // where it stays false.
    case hosted_catalog::Keeping::Outcome::Refused: return AttemptFailed{kept.message, std::nullopt, true};
    // A failed write costs only the cached copy: the catalog was verified already, so it is still
    // returned and used.
    case hosted_catalog::Keeping::Outcome::NotWritten:
      tovrin_log::warn(LOG_TARGET, "couldn't save the release catalog: {}", kept.message);
      break;
    case hosted_catalog::Keeping::Outcome::Written: break;
  }
  return fetched;
}

// The catalog is stored as a string, not as nested JSON, so the exact bytes the signature covers
// survive. A catalog {"a":1} is written as "catalog":"{\"a\":1}"; nesting it could change spacing
// or key order and break verification.
std::string encode(const SignedFeedCache& cache) {
  nlohmann::ordered_json j;
  j["catalog"] = cache.catalog;
  j["signature"] = cache.signature;
  return j.dump();
}

// Reads two layouts: an object with string members "catalog" and "signature", where extra members
// are ignored, and an array of exactly two strings in that order. An array of three, or an object
// missing either member, gives nothing. This only unpacks the text; the signature is checked by
// the caller.
std::optional<SignedFeedCache> decode_signed_feed_cache(std::string_view text) {
  auto parsed = tovrin_json::parse(text);
  if (!parsed) return std::nullopt;
  const nlohmann::json& j = *parsed;
  if (j.is_object()) {
    const auto c = j.find("catalog");
    const auto s = j.find("signature");
    if (c == j.end() || s == j.end() || !c->is_string() || !s->is_string()) return std::nullopt;
    return SignedFeedCache{c->get<std::string>(), s->get<std::string>()};
  }
  if (j.is_array() && j.size() == 2 && j[0].is_string() && j[1].is_string())
    return SignedFeedCache{j[0].get<std::string>(), j[1].get<std::string>()};
  return std::nullopt;
}

// Nothing comes back both when no file could be read and when its content fails verification, so a
// caller can't tell the two apart.
std::optional<Feed> load_feed(const std::filesystem::path& folder,
                              const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key) {
  const auto text = paths::read_file(folder / FEED_FILE, paths::CACHE_CAP);
  if (!text) return std::nullopt;
  return verified_feed_cache(*text, key);
}

std::optional<Feed> verified_feed_cache(std::string_view text,
                                        const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key) {
  if (!tovrin_i18n::utf8::valid(text)) return std::nullopt;
  if (const auto cache = decode_signed_feed_cache(text)) {
    std::optional<palevo_launcher_core::hosted_catalog::PublicKey> k = key;
    // A caller's key takes precedence over the pinned one. With neither available there is nothing
    // to verify against, so the cache is treated as empty.
    if (!k) {
      auto pinned = palevo_launcher_core::hosted_catalog::pinned_key();
      if (!pinned) return std::nullopt;
      k = *pinned;
    }
    // The signature is checked on each read, so a file changed since it was saved gives nothing,
    // even if it still decodes.
    auto feed = Feed::parse_signed_catalog_with_key(cache->catalog, cache->signature, *k);
    if (!feed) return std::nullopt;
    return std::move(*feed);
  }
  // An unsigned release feed in the cache could have been put there by anyone who can write the
  // cache folder; only the signed form is trusted.
  return std::nullopt;
}

}  // namespace palevo_launcher_native::backend
