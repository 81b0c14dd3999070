// The signed release catalog: fetched within the feed throttle, cached verbatim in "feed.json"
// and verified again at every read.

#include <chrono>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include "backend/release_catalog.hpp"
#include "documents/hosted_catalog.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::backend {

// Until every app has been answered once, the catalog is tried again after five minutes so a
// first start fills the window soon; after that, once an hour.
constexpr std::int64_t CATALOG_RECHECK_UNSETTLED = 300;
constexpr std::int64_t CATALOG_RECHECK_SETTLED = 3600;

using palevo_launcher_core::feed::Feed;

namespace {

constexpr std::string_view FEED_FILE = hosted_catalog::FEED_CACHE_FILE;

}  // namespace

Attempt signed_feed(const FetchFn& fetch, const std::string& url,
                    const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key) {
  auto failed = [](const http::FetchError& e) -> Attempt {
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
  if (!tovrin_i18n::utf8::valid(**signature)) return AttemptFailed{"signature is not UTF-8", std::nullopt};
  return Fetched{std::move(*feed), std::move(**catalog), std::move(**signature)};
}

Attempt keep_fetched(const std::filesystem::path& cache, Fetched fetched,
                     const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key) {
  const auto kept =
      hosted_catalog::keep(cache, FEED_FILE, fetched.catalog, fetched.signature, fetched.feed.fetched_at, key);
  switch (kept.outcome) {
    case hosted_catalog::Keeping::Outcome::Refused: return AttemptFailed{kept.message, std::nullopt, true};
    case hosted_catalog::Keeping::Outcome::NotWritten:
      tovrin_log::warn(LOG_TARGET, "couldn't save the release catalog: {}", kept.message);
      break;
    case hosted_catalog::Keeping::Outcome::Written: break;
  }
  return fetched;
}

namespace {

std::optional<std::uint64_t> as_retry(std::optional<std::int64_t> seconds) {
  if (!seconds || *seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*seconds);
}

}  // namespace

std::string encode(const SignedFeedCache& cache) {
  nlohmann::ordered_json j;
  j["catalog"] = cache.catalog;
  j["signature"] = cache.signature;
  return j.dump();
}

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
    if (!k) {
      auto pinned = palevo_launcher_core::hosted_catalog::pinned_key();
      if (!pinned) return std::nullopt;
      k = *pinned;
    }
    auto feed = Feed::parse_signed_catalog_with_key(cache->catalog, cache->signature, *k);
    if (!feed) return std::nullopt;
    return std::move(*feed);
  }
  // An unsigned release feed in the cache could have been put there by anyone who can write the
  // cache folder; only the signed form is trusted.
  return std::nullopt;
}

CatalogPhase catalog_phase(const Settings& settings, CatalogPacing& pacing, bool answered, bool prereleases) {
  const paths::Paths& folders = settings.paths;
  std::optional<Feed> cached = load_feed(folders.cache, settings.catalog_key);
  const unsigned allowed = (answered || cached) ? 3 : 1;
  const http::Http* client = settings.client ? &*settings.client : nullptr;

  using End = CatalogPacing::End;
  End end = End::Failed;
  std::optional<Feed> fetched;
  unsigned attempts = 0;
  bool tried = false;
  const FetchFn fetch = [client](const std::string& url, std::uint64_t cap) {
    return http::Http::get_bytes_with(client->feed(), url, cap);
  };
  while (client) {
    std::uint64_t wait = 0;
    wait = pacing.wait(settings.clock());
    if (wait > 10) {
      if (!tried) tovrin_log::info(LOG_TARGET, "holding off the release catalog for {} s", wait);
      end = tried ? End::Failed : End::HeldOff;
      break;
    }
    if (wait >= 1) std::this_thread::sleep_for(std::chrono::seconds(wait));
    const bool recorded = pacing.begin_request(settings.clock());
    if (!recorded) {
      end = tried ? End::Failed : End::HeldOff;
      break;
    }
    ++attempts;
    Attempt attempt = signed_feed(fetch, settings.catalog_url, settings.catalog_key);
    if (auto* ok = std::get_if<Fetched>(&attempt)) attempt = keep_fetched(folders.cache, std::move(*ok), settings.catalog_key);
    if (auto* ok = std::get_if<Fetched>(&attempt)) {
      pacing.finished(feed_throttle::Success{}, settings.clock(), 0.0);
      fetched = std::move(ok->feed);
      end = End::Fetched;
      break;
    }
    feed_throttle::Outcome outcome;
    bool refused = false;
    if (auto* f = std::get_if<AttemptFailed>(&attempt)) {
      // Asking again at once would only meet the same stale copy.
      refused = f->stale;
      if (f->stale)
        tovrin_log::warn(LOG_TARGET, "{}", f->message);
      else
        tovrin_log::info(LOG_TARGET, "signed release catalog unavailable (try {}): {}", attempts, f->message);
      outcome = feed_throttle::Failure{as_retry(f->retry_after)};
    } else {
      tovrin_log::warn(LOG_TARGET, "the signed release catalog asked us to slow down (HTTP 429); holding off");
      outcome = feed_throttle::Throttled{as_retry(std::get<AttemptRefused>(attempt).retry_after)};
      refused = true;
    }
    pacing.finished(outcome, settings.clock(), feed_throttle::jitter());
    tried = true;
    end = End::Failed;
    if (refused || attempts >= allowed) break;
  }

  const std::int64_t now = settings.clock();
  const CatalogPacing::Record record = pacing.settle(end, now);
  const bool reliable = end == End::Fetched || (end == End::HeldOff && record.failed_fetches == 0 && cached);
  const std::uint32_t failures = record.failed_fetches;
  const std::optional<std::int64_t> last_fetch = record.last_fetch;
  CatalogPhase result;
  result.recheck_interval = answered ? CATALOG_RECHECK_SETTLED : CATALOG_RECHECK_UNSETTLED;
  const bool base =
      reliable || (answered && (failures < 3 || (last_fetch && now - *last_fetch < CATALOG_RECHECK_SETTLED)));
  const bool signed_form = fetched ? true : (cached && cached->signed_catalog);
  result.feed = fetched ? std::move(fetched) : std::move(cached);
  result.feed_answers = base && (!prereleases || (result.feed && signed_form));
  return result;
}

}  // namespace palevo_launcher_native::backend
