// The check's signed catalog, and the verification's downloads. Redirects of the latter are
// followed here, hop by hop, so that every hop is checked and the token never travels past the code
// host's API.

#include "developer_channel/fetch.hpp"

#include <algorithm>
#include <string_view>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include <tovrin_atomic/io.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_transport/url.hpp>

#include "backend/signed_catalog.hpp"
#include "developer_channel/times.hpp"
#include "documents/hosted_catalog.hpp"
#include "net/http.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace {

constexpr std::uint64_t LONGEST_SLEEP = 10;
constexpr std::string_view TURNED_OFF = "Developer build discovery was turned off.";
constexpr std::string_view UNPINNED = "catalog resources must use the pinned HTTPS website";

std::optional<std::uint64_t> retry_seconds(std::optional<std::int64_t> seconds) {
  if (!seconds || *seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*seconds);
}

}  // namespace

NightlyCatalog fetch_nightly_catalog(const NightlyCheckTask& task) {
  const NightlyServices& s = *task.services;
  const paths::Paths& channel = task.paths;
  const http::Http* client = task.client ? &*task.client : nullptr;
  const std::uint64_t generation = task.generation;
  const Settings& settings = s.apps.settings;
  const NightlyLookup& lookup = s.lookup;
  NightlyCatalog catalog;
  bool fell_back = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> next_allowed;  // (computed at, allowed at)
  const std::filesystem::path cache_file = channel.cache / hosted_catalog::FEED_CACHE_FILE;
  if (client && lookup.current(generation) && nightly_profile::validate_paths(channel) &&
      nightly_profile::validate_file(cache_file)) {
    const std::uint64_t wait = s.catalog_pacing.wait(s.now());
    if (wait > LONGEST_SLEEP) {
      tovrin_log::info(LOG_TARGET, "holding off the release catalog for {} s", wait);
      catalog.held = true;
    } else {
      if (wait > 0) std::this_thread::sleep_for(std::chrono::seconds(wait));
      catalog.held = !s.catalog_pacing.begin_request(s.now());
    }
    if (!catalog.held) {
      // The two catalog resources, fetched only while the check is wanted and only from the maker's site.
      const FetchFn nightly_catalog_fetch =
          [&](const std::string& url,
              std::uint64_t cap) -> std::expected<std::optional<std::string>, http::FetchError> {
        if (!lookup.current(generation))
          return std::unexpected(http::FetchError{std::nullopt, std::string(TURNED_OFF), false});
        s.lookup.write([](NightlyView& view) {
          if (view.lookup.cycle_open) view.lookup.recheck_all = false;
        });
        if (!url.starts_with(settings.catalog_site))
          return std::unexpected(http::FetchError{std::nullopt, std::string(UNPINNED), false});
        return http::Http::get_bytes_with(client->feed(), url, cap);
      };
      Attempt nightly_catalog = signed_feed(nightly_catalog_fetch, settings.catalog_url, settings.catalog_key);
      if (auto* ok = std::get_if<Fetched>(&nightly_catalog))
        nightly_catalog = keep_fetched(channel.cache, std::move(*ok), settings.catalog_key);
      if (auto* ok = std::get_if<Fetched>(&nightly_catalog)) {
        s.catalog_pacing.finished(feed_throttle::Success{}, s.now(), 0.0);
        catalog.feed = std::move(ok->feed);
      } else {
        feed_throttle::Outcome outcome;
        if (auto* failed = std::get_if<AttemptFailed>(&nightly_catalog)) {
          if (failed->stale) tovrin_log::warn(LOG_TARGET, "{}", failed->message);
          else tovrin_log::info(LOG_TARGET, "signed release catalog unavailable (try {}): {}", 1, failed->message);
          outcome = feed_throttle::Failure{retry_seconds(failed->retry_after)};
        } else {
          tovrin_log::warn(LOG_TARGET, "the signed release catalog asked us to slow down (HTTP 429); holding off");
          outcome = feed_throttle::Throttled{retry_seconds(std::get<AttemptRefused>(nightly_catalog).retry_after)};
        }
        s.catalog_pacing.finished(outcome, s.now(), feed_throttle::jitter());
        fell_back = true;
      }
    } else {
      fell_back = true;
    }
    if (fell_back) {
      const std::int64_t t = s.now();
      const std::uint64_t w = s.catalog_pacing.wait(t);
      const std::int64_t wait_seconds =
          w > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(w);
      next_allowed = std::pair{t, saturating_add(t, wait_seconds)};
      catalog.feed = load_signed_nightly_feed(channel, settings.catalog_key);
    }
  }

  s.lookup.write([&](NightlyView& view) {
    nightly_lookup::State& state = view.lookup;
    if (fell_back && next_allowed && next_allowed->second > next_allowed->first)
      state.not_before = next_allowed->second;
    else if (catalog.feed && !catalog.held) state.not_before.reset();
    if (catalog.feed && !catalog.held && state.cycle_open) state.recheck_all = false;
  });
  return catalog;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PRIORITY = palevo_launcher_core::release::RequestPriority::UserWaiting;  // an install the user started

std::unexpected<NightlyFetchFailure> fail(std::string message, std::optional<std::int64_t> retry_at = std::nullopt) {
  return std::unexpected(NightlyFetchFailure{retry_at, std::move(message), false});
}

std::string_view trim(std::string_view s) {
  const auto ws = " \t\r\n";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// A header's trimmed value; a value with bytes outside visible ASCII counts as absent.
std::optional<std::string> header_text(const http::Answer& answer, std::string_view name) {
  auto value = answer.header(name);
  if (!value || !http::visible_ascii(*value)) return std::nullopt;
  return std::string(trim(*value));
}

// An address the transport reads with a scheme and a server, in visible ASCII, with no more slashes
// before the server than "//" (libcurl reads past more, but no one writes them).
bool readable(std::string_view url) {
  if (!std::ranges::all_of(url, [](char c) { return c > 0x20 && c < 0x7f; })) return false;
  const auto [scheme, authority] = tovrin_transport::url::split(url);
  return !scheme.empty() && !authority.empty() && !url.substr(scheme.size() + 1).starts_with("///");
}

// "retry-after" as signed seconds from now, or else as an HTTP date.
std::optional<std::int64_t> retry_after(const http::Answer& answer, std::int64_t now) {
  const auto value = header_text(answer, "retry-after");
  if (!value) return std::nullopt;
  if (const auto seconds = http::parse_signed(*value)) return saturating_add(now, *seconds);
  return http::nightly_retry_after(now, *value);
}

std::optional<std::int64_t> backoff(const http::Answer& answer, std::int64_t now) {
  const auto retry = retry_after(answer, now);
  const auto reset_text = header_text(answer, "x-ratelimit-reset");
  const auto reset = reset_text ? http::parse_signed(*reset_text) : std::nullopt;
  if (header_text(answer, "x-ratelimit-remaining") == "0") {
    if (retry && reset) return std::max(*retry, *reset);
    if (retry) return retry;
    if (reset) return reset;
    return saturating_add(now, NIGHTLY_DEFAULT_BACKOFF);
  }
  if (retry) return retry;
  if (answer.status == 429) return saturating_add(now, NIGHTLY_DEFAULT_BACKOFF);
  return std::nullopt;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::expected<std::optional<std::string>, NightlyFetchFailure> nightly_get(const github_api::Api& code_host,
                                                                           const std::string& url_in, std::uint64_t cap,
                                                                           std::chrono::nanoseconds timeout,
                                                                           const std::function<std::int64_t()>& now) {
  const http::Http& client = code_host.http();
  const bool api = code_host.is_api(url_in);
  if (!code_host.token() && api) {
    const auto decision = code_host.budget().take(PRIORITY, now());
    if (decision.refused) {
      tovrin_log::info("palevo_launcher_native::http", "GitHub budget: nightly discovery held back until {}",
                       decision.until);
      return std::unexpected(
          NightlyFetchFailure{std::nullopt, "The launcher's GitHub budget is spent for now.", true});
    }
  }
  const auto start = Clock::now();
  namespace url_rule = tovrin_transport::url;
  const std::string first = client.request(url_in, &client.general()).first;
  std::string url = first;
  int redirects = 0;
  for (int hop = 0;; ++hop) {
    if (!readable(url)) return fail("Invalid Nightly resource URL");
    // Each hop's own address decides whether it may go over plain HTTP, and by which agent.
    const bool loopback = url_rule::is_loopback(url);
    if (!url_rule::is_https(url) && !loopback)
      return fail("Nightly resources must use HTTPS or an explicit loopback fixture");
    if (url_rule::split(url).authority.find('@') != std::string_view::npos)
      return fail("Nightly resource URLs must not contain credentials");
    const auto left = timeout - (Clock::now() - start);
    if (left <= std::chrono::nanoseconds::zero()) return fail("Nightly request timed out");

    http::Prepared prepared = loopback ? client.loopback() : client.general();
    prepared.agent.whole = std::max(std::chrono::milliseconds(1),
                                    std::chrono::ceil<std::chrono::milliseconds>(left));
    prepared.agent.follow = false;
    http::Request request;
    if (api) {
      request.headers = {{"Accept", "application/vnd.github+json"}, {"X-GitHub-Api-Version", "2022-11-28"}};
      if (code_host.token() && hop == 0 && first == url_in)
        request.headers.emplace_back("Authorization", fmt::format("Bearer {}", *code_host.token()));
    }
    request.collect_cap = cap;
    auto sent = http::send(prepared, url, request);
    if (!sent) return fail(fmt::format("couldn't reach Nightly resource ({})", sent.error().message));
    const http::Answer& answer = *sent;
    if (api) {
      const auto remaining = header_text(answer, "x-ratelimit-remaining");
      const auto reset = header_text(answer, "x-ratelimit-reset");
      code_host.budget().observe(remaining ? http::parse_signed(*remaining) : std::nullopt,
                                 reset ? http::parse_signed(*reset) : std::nullopt, now());
    }

    if (is_redirect(answer.status)) {
      if (api || redirects >= NIGHTLY_MAX_REDIRECTS)
        return fail(fmt::format("Nightly resource refused redirect (HTTP {})", answer.status));
      const auto location = header_text(answer, "location");
      if (!location) return fail("Nightly redirect has no Location");
      ++redirects;
      if (location->empty() || location->find('#') != std::string::npos ||
          location->find('\\') != std::string::npos)
        return fail("Invalid Nightly redirect URL");
      auto next = url_rule::resolve(url, *location);
      if (!next) return fail("Invalid Nightly resource URL");
      if (!url_rule::is_https(*next) && !(loopback && url_rule::is_loopback(*next)))
        return fail("Nightly redirect must retain HTTPS");
      url = std::move(*next);
      continue;
    }
    switch (answer.status) {
      case 200: {
        if (const auto length = http::content_length_text(answer)) {
          const auto declared = http::parse_unsigned(trim(*length));
          if (declared && *declared > cap) return fail(fmt::format("Nightly resource sent more than {} bytes", cap));
        }
        auto body = http::read_bytes_capped(answer, cap);
        if (!body) return fail(http::unreadable_nightly(body.error().text));
        if (Clock::now() - start >= timeout) return fail("Nightly request timed out");
        return std::optional<std::string>(std::move(*body));
      }
      case 404: return std::optional<std::string>();
      case 403:
      case 429:
        return fail(fmt::format("Nightly resource answered HTTP {}", answer.status), backoff(answer, now()));
      default: return fail(fmt::format("Nightly resource answered HTTP {}", answer.status));
    }
  }
}

nightly_lookup::Fetch nightly_fetch(github_api::Api code_host, std::function<std::int64_t()> now) {
  return [code_host = std::move(code_host), now = std::move(now)](
             const std::string& url, std::uint64_t cap,
             std::int64_t seconds) -> std::expected<std::optional<std::string>, nightly_lookup::FetchError> {
    auto got = nightly_get(code_host, url, cap, std::chrono::seconds(std::max<std::int64_t>(seconds, 0)), now);
    if (!got)
      return std::unexpected(
          nightly_lookup::FetchError{std::move(got.error().message), got.error().retry_at, got.error().budget_spent});
    return std::move(*got);
  };
}

std::optional<palevo_launcher_core::feed::Feed> load_signed_nightly_feed(
    const paths::Paths& channel, const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key) {
  if (!nightly_profile::validate_paths(channel)) return std::nullopt;
  const std::filesystem::path file = channel.cache / hosted_catalog::FEED_CACHE_FILE;
  if (!nightly_profile::validate_file(file)) return std::nullopt;
  // Checked again on the open file: a link or a FIFO swapped in since the look is never read.
  auto text = tovrin_atomic::read_regular(file, paths::CACHE_CAP, tovrin_atomic::Links::Refuse);
  if (!text) return std::nullopt;
  return verified_feed_cache(*text, key);
}

}  // namespace palevo_launcher_native::backend::developer_channel
