/*
 * Answers the questions the developer-builds pages ask of the channel's state: whether an app's
 * status is recent enough to act on, whether the found build is newer than the installed one, and
 * whether it may be installed now. A version is compared as a developer build only once
 * nightly_build_date accepts its form. can_install joins freshness, back-off and that comparison,
 * and auto_update_candidates adds stricter conditions on top, so changing a rule in can_install
 * changes both. The decisions take the time as `now` and leave the state alone; configure updates
 * it, remembering the last options so that equal ones aren't sent twice.
 */
#include "palevo_launcher_ui/nightly.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <variant>

#include <fmt/format.h>
#include <palevo_launcher_core/time.hpp>
#include <palevo_launcher_core/version.hpp>

#include "palevo_launcher_ui/settings_record.hpp"
#include "settings_record/fields.hpp"

namespace palevo_launcher_ui::nightly {

namespace {

namespace version = palevo_launcher_core::version;
using palevo_launcher_core::protocol::LatestRelease;

// Clamps on overflow: subtracting a negative can only run past the top, subtracting a positive
// only past the bottom. The largest value minus -1 stays the largest value.
std::int64_t nightly_saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? std::numeric_limits<std::int64_t>::max()
                                                       : std::numeric_limits<std::int64_t>::min();
  return out;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Looks for a digit other than 0 instead of converting, so a counter of any length can't overflow.
bool nonzero_counter(std::string_view s) {
  if (!all_digits(s)) return false;
  return std::any_of(s.begin(), s.end(), [](char c) { return c != '0'; });
}

bool commit_identifier(std::string_view s) {
  if (s.size() != 13 || s[0] != 'g') return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// The conversion's error is dropped: the caller passes two or four characters that all_digits has
// already accepted.
std::uint32_t digits_value(std::string_view s) {
  std::uint32_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

bool found(const model::AppEntry& entry) {
  return entry.latest && std::holds_alternative<LatestRelease::Found>(entry.latest->value);
}

}  // namespace

// The form is exact: identifiers nightly, 20250131, 4, 2 and g0123456789ab give year 2025, month
// 1, day 31. A sixth identifier or a counter of 0 gives none.
std::optional<BuildDate> nightly_build_date(std::string_view text) {
  const auto parsed = version::parse(text);
  if (!parsed || parsed->pre.size() != 5) return std::nullopt;
  const auto& pre = parsed->pre;
  if (pre[0] != "nightly" || pre[1].size() != 8 || !all_digits(pre[1]) || !nonzero_counter(pre[2]) ||
      !nonzero_counter(pre[3]) || !commit_identifier(pre[4]))
    return std::nullopt;
  const std::string_view date = pre[1];
  const BuildDate out{digits_value(date.substr(0, 4)), digits_value(date.substr(4, 2)), digits_value(date.substr(6, 2))};
  if (out.year == 0) return std::nullopt;
  // The round trip through the timestamp reader refuses 13th months and 31st Aprils.
  const auto instant =
      palevo_launcher_core::time::parse_rfc3339(fmt::format("{:04}-{:02}-{:02}T00:00:00Z", out.year, out.month, out.day));
  if (!instant) return std::nullopt;
  const auto civil = palevo_launcher_core::time::civil_from_unix(*instant);
  if (civil.year != out.year || civil.month != out.month || civil.day != out.day) return std::nullopt;
  return out;
}

// Both ends count as fresh: an age of exactly FRESH_SECONDS passes, and so does `now` equal to
// outdated_before or outdated_after. A verification time ahead of `now` gives a negative age and
// is refused.
bool is_fresh(const NightlyStatus& status, std::int64_t now) {
  if (!status.last_verified || status.outdated) return false;
  const std::int64_t age = nightly_saturating_sub(now, *status.last_verified);
  if (age < 0 || age > FRESH_SECONDS) return false;
  if (status.outdated_before && now < *status.outdated_before) return false;
  if (status.outdated_after && now > *status.outdated_after) return false;
  return true;
}

// Three answers: true for a newer build, false for the same or an older one, none when the two
// can't be compared. Callers test == true or == false, so none must not be folded into false.
std::optional<bool> nightly_update_available(const model::AppEntry& entry) {
  const auto* release = entry.latest_release();
  if (!entry.installed || !entry.installed->version || release == nullptr) return std::nullopt;
  const auto latest = version::parse(release->tag);
  if (!latest) return std::nullopt;
  if (!nightly_build_date(release->tag) || !nightly_build_date(entry.installed->version->to_string()))
    return std::nullopt;
  return version::compare_precedence(*latest, *entry.installed->version) > 0;
}

BackendOptions nightly_options(const settings::Settings& settings, bool available) {
  BackendOptions options;
  settings::fields::each(settings::fields::SETTINGS, [&](const auto& f) {
    // An option whose condition doesn't hold keeps the default of BackendOptions.
    if (f.nightly_option != nullptr && (f.nightly_when == nullptr || f.nightly_when(settings)))
      options.*f.nightly_option = settings.*f.member;
  });
  options.nightly_enabled = options.nightly_enabled && available;
  return options;
}

void NightlyState::configure(const settings::Settings& settings, Backend* backend) {
  BackendOptions options = nightly_options(settings, available);
  if (last_options && *last_options == options) return;
  if (backend != nullptr) backend->send(palevo_launcher_core::protocol::commands::Configure{options});
  last_options = std::move(options);
}

bool NightlyState::can_install(const model::AppEntry& entry, bool allowed, std::int64_t now) const {
  if (!allowed) return false;
  const auto it = statuses.find(std::string(entry.app->id));
  if (it == statuses.end() || !is_fresh(it->second, now)) return false;
  if (it->second.failed_until && now < *it->second.failed_until) return false;
  // Only a known "not newer" blocks. With nothing installed the answer is none, and that has to
  // pass or a first install would be refused.
  if (nightly_update_available(entry) == false) return false;
  return found(entry) && entry.downloadable == true;
}

bool NightlyState::is_hidden_uncatalogued(const model::AppEntry& entry, std::int64_t now) const {
  if (entry.installed || entry.job || found(entry)) return false;
  // Needs proof that the listing was read: some entry with a fresh status and a result that isn't
  // a failure. Without it, a failed listing could hide the cards of apps still on offer.
  const bool listing_verified = std::any_of(entries.begin(), entries.end(), [&](const model::AppEntry& other) {
    if (!other.latest || std::holds_alternative<LatestRelease::Failed>(other.latest->value)) return false;
    const auto s = statuses.find(std::string(other.app->id));
    return s != statuses.end() && is_fresh(s->second, now);
  });
  if (!listing_verified) return false;
  const auto it = statuses.find(std::string(entry.app->id));
  if (it == statuses.end()) return false;
  const NightlyStatus& status = it->second;
  // While a retry or back-off time lies ahead the card stays visible.
  if ((status.retry_at && *status.retry_at > now) || (status.failed_until && *status.failed_until > now)) return false;
  std::optional<std::string_view> reason;
  if (!entry.latest) {
    if (status.problem) reason = *status.problem;
  } else if (const auto* failed = std::get_if<LatestRelease::Failed>(&entry.latest->value)) {
    reason = failed->reason;
  }
  return reason && reason->find(palevo_launcher_core::protocol::NO_CURRENT_CANDIDATE) != std::string_view::npos;
}

std::vector<std::pair<std::string, palevo_launcher_core::release::Release>> NightlyState::auto_update_candidates(
    bool allowed, std::int64_t now, std::string_view confirming) const {
  std::vector<std::pair<std::string, palevo_launcher_core::release::Release>> out;
  for (const model::AppEntry& entry : entries) {
    // Stricter than can_install: an app that isn't installed, or whose versions can't be compared,
    // is never offered here. The true answer also means latest_release() isn't null below.
    if (nightly_update_available(entry) != true || entry.job) continue;
    if (!confirming.empty() && confirming == entry.app->id) continue;
    if (!can_install(entry, allowed, now)) continue;
    out.emplace_back(std::string(entry.app->id), *entry.latest_release());
  }
  return out;
}

}  // namespace palevo_launcher_ui::nightly
