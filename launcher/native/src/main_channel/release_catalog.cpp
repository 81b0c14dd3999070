// The main check's phase of the signed release catalog: fetched within the catalog's pacing, or
// else the copy kept in the cache.

#include <chrono>
#include <thread>
#include <variant>

#include <tovrin_log/log.hpp>

#include "backend/signed_catalog.hpp"
#include "main_channel/release_catalog.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::backend::main_channel {

// Until every app has been answered once, the catalog is tried again after five minutes so a
// first start fills the window soon; after that, once an hour.
constexpr std::int64_t CATALOG_RECHECK_UNSETTLED = 300;
constexpr std::int64_t CATALOG_RECHECK_SETTLED = 3600;

using palevo_launcher_core::feed::Feed;

namespace {

std::optional<std::uint64_t> as_retry(std::optional<std::int64_t> seconds) {
  // Without this test the cast would turn a delay of -1 into an enormous wait.
  if (!seconds || *seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*seconds);
}

}  // namespace

// Loads the cached feed, tries to fetch a newer one as far as the pacing allows, then settles how
// that ended. The result carries the feed to use and whether the sweep may take its answers
// without turning to the code host first.
CatalogPhase catalog_phase(const Settings& settings, CatalogPacing& pacing, bool answered, bool prereleases) {
  const paths::Paths& folders = settings.paths;
  std::optional<Feed> cached = load_feed(folders.cache, settings.catalog_key);
  // With a cached copy, or once every app was answered, up to three tries are made; otherwise a
  // single one, so the sweep isn't held up by repeats.
  const unsigned allowed = (answered || cached) ? 3 : 1;
  const http::Http* client = settings.client ? &*settings.client : nullptr;

  using End = CatalogPacing::End;
  End end = End::Failed;
  std::optional<Feed> fetched;
  unsigned attempts = 0;
  bool tried = false;
  // Dereferences `client`, so it may be called only inside the loop, which doesn't run without
  // one.
  const FetchFn fetch = [client](const std::string& url, std::uint64_t cap) {
    return http::Http::get_bytes_with(client->feed(), url, cap);
  };
  while (client) {
    std::uint64_t wait = 0;
    wait = pacing.wait(settings.clock());
    // A wait of 1 to 10 s is slept out on this thread; from 11 s the loop ends. That counts as
    // held off before the first try, but as failed after one.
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
    if (auto* ok = std::get_if<Fetched>(&attempt))
      attempt = keep_fetched(folders.cache, std::move(*ok), settings.catalog_key);
    // Tested a second time because keep_fetched may have replaced the fetched feed with a failure.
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
      if (f->stale) tovrin_log::warn(LOG_TARGET, "{}", f->message);
      else tovrin_log::info(LOG_TARGET, "signed release catalog unavailable (try {}): {}", attempts, f->message);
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
  // Being held off is no mark against the cached copy as long as no failed fetches are on record.
  const bool reliable = end == End::Fetched || (end == End::HeldOff && record.failed_fetches == 0 && cached);
  const std::uint32_t failures = record.failed_fetches;
  const std::optional<std::int64_t> last_fetch = record.last_fetch;
  CatalogPhase result;
  result.recheck_interval = answered ? CATALOG_RECHECK_SETTLED : CATALOG_RECHECK_UNSETTLED;
  // Once every app was answered, failures are tolerated for a while: with three on record the feed
  // still answers if the last fetch was 3,000 s ago, but no longer at 3,600 s.
  const bool base =
      reliable || (answered && (failures < 3 || (last_fetch && now - *last_fetch < CATALOG_RECHECK_SETTLED)));
  // Worked out before the feeds are moved into the result. When pre-releases are wanted, a cached
  // feed answers only if it is marked as a signed catalog.
  const bool signed_form = fetched ? true : (cached && cached->signed_catalog);
  result.feed = fetched ? std::move(fetched) : std::move(cached);
  result.feed_answers = base && (!prereleases || (result.feed && signed_form));
  return result;
}

}  // namespace palevo_launcher_native::backend::main_channel
