#include "source/feed_throttle.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::feed_throttle {
namespace {

constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t WINDOW = 60;
constexpr std::int64_t MAX_STORED_AHEAD = 129'600;
constexpr std::uint64_t MAX_RETRY_AFTER = 86'400;
constexpr std::uint32_t SETTLE_AFTER = 10;

tovrin_log::Logger LOG{"palevo_launcher_native::feed_throttle"};

std::int64_t add_sat(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? I64_MAX : I64_MIN;
  return r;
}

std::int64_t sub_sat(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? I64_MAX : I64_MIN;
  return r;
}

std::uint64_t positive_part(std::int64_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }

std::uint32_t inc_sat(std::uint32_t v) { return v == std::numeric_limits<std::uint32_t>::max() ? v : v + 1; }

// Halves away from zero; beyond the signed range the largest value.
std::int64_t round_sat(double v) {
  const double r = std::round(v);
  if (!(r < 9.2233720368547758e18)) return I64_MAX;
  if (r < 0) return 0;
  return static_cast<std::int64_t>(r);
}

template <typename T>
std::optional<T> read_integer(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    const auto s = v.get<std::int64_t>();
    if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return std::nullopt;
    if (s >= 0 && static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return std::nullopt;
    return static_cast<T>(s);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Saved> parse_saved(std::string_view text) {
  auto doc = tovrin_json::parse(text);
  if (!doc) return std::nullopt;
  Saved saved;
  if (doc->is_array()) {
    if (doc->size() != 3) return std::nullopt;
    auto nb = read_integer<std::int64_t>((*doc)[0]);
    auto f = read_integer<std::uint32_t>((*doc)[1]);
    auto t = read_integer<std::uint32_t>((*doc)[2]);
    if (!nb || !f || !t) return std::nullopt;
    return Saved{*nb, *f, *t};
  }
  if (!doc->is_object()) return std::nullopt;
  if (auto it = doc->find("not_before"); it != doc->end()) {
    auto v = read_integer<std::int64_t>(*it);
    if (!v) return std::nullopt;
    saved.not_before = *v;
  }
  if (auto it = doc->find("failures"); it != doc->end()) {
    auto v = read_integer<std::uint32_t>(*it);
    if (!v) return std::nullopt;
    saved.failures = *v;
  }
  if (auto it = doc->find("throttles"); it != doc->end()) {
    auto v = read_integer<std::uint32_t>(*it);
    if (!v) return std::nullopt;
    saved.throttles = *v;
  }
  return saved;
}

std::string encode_saved(const Saved& saved) {
  nlohmann::ordered_json j;
  j["not_before"] = saved.not_before;
  j["failures"] = saved.failures;
  j["throttles"] = saved.throttles;
  return j.dump();
}

FeedThrottle FeedThrottle::load(std::optional<std::filesystem::path> path, std::int64_t now) {
  FeedThrottle t;
  if (path) {
    // The cache folder's files are held to the catalog cache's cap.
    if (auto text = paths::read_file(*path, paths::CACHE_CAP)) {
      if (auto saved = parse_saved(*text)) {
        t.saved_ = *saved;
        if (t.saved_.not_before < 0 || t.saved_.not_before > add_sat(now, MAX_STORED_AHEAD)) t.saved_.not_before = 0;
      }
    }
  }
  t.path_ = std::move(path);
  return t;
}

std::uint64_t FeedThrottle::wait(std::int64_t now) const {
  std::optional<std::int64_t> newest;
  for (auto t : starts_) {
    if (sub_sat(now, t) < WINDOW) newest = t;
  }
  if (!newest) return positive_part(sub_sat(saved_.not_before, now));
  std::int64_t hold_until = saved_.not_before;
  if (settled_) {
    hold_until = std::max(hold_until, add_sat(*newest, WINDOW));
  } else {
    const std::int64_t spacing = std::int64_t{1} << std::min<std::uint32_t>(saved_.failures, 5);
    hold_until = std::max(hold_until, add_sat(*newest, spacing));
  }
  return positive_part(sub_sat(hold_until, now));
}

void FeedThrottle::record_request(std::int64_t now) {
  starts_.push_back(now);
  while (!starts_.empty() && sub_sat(now, starts_.front()) > WINDOW - 1) starts_.pop_front();
  if (!settled_) {
    warm_up_ = std::min(warm_up_ + 1, SETTLE_AFTER);
    if (warm_up_ >= SETTLE_AFTER) settled_ = true;
  }
}

void FeedThrottle::finished(const Outcome& outcome, std::int64_t now, double jitter) {
  const Saved before = saved_;
  auto counted = [](std::optional<std::uint64_t> retry) -> std::optional<std::uint64_t> {
    if (retry && *retry <= MAX_RETRY_AFTER) return retry;
    return std::nullopt;
  };
  if (std::holds_alternative<Success>(outcome)) {
    saved_ = Saved{};
    settled_ = true;
  } else if (const auto* failure = std::get_if<Failure>(&outcome)) {
    saved_.failures = inc_sat(saved_.failures);
    saved_.throttles = 0;
    std::int64_t backoff = 0;
    if (settled_) {
      const auto exponent = std::min<std::uint32_t>(saved_.failures - 1, 16);
      const double base = std::min(120.0 * std::ldexp(1.0, static_cast<int>(exponent)), 3600.0);
      backoff = round_sat(base * (0.8 + 0.4 * jitter));
    }
    const auto retry = counted(failure->retry_after);
    const std::int64_t delay = std::max(backoff, retry ? static_cast<std::int64_t>(*retry) : 0);
    saved_.not_before = add_sat(now, std::max<std::int64_t>(delay, 0));
  } else {
    const auto& throttled = std::get<Throttled>(outcome);
    saved_.throttles = inc_sat(saved_.throttles);
    const auto exponent = std::min<std::uint32_t>(saved_.throttles - 1, 16);
    double base = std::min(900.0 * std::ldexp(1.0, static_cast<int>(exponent)), 21600.0);
    if (const auto retry = counted(throttled.retry_after)) base = std::max(base, static_cast<double>(*retry));
    const std::int64_t delay = round_sat(base * (1.0 + 0.5 * jitter));
    saved_.not_before = add_sat(now, std::max<std::int64_t>(delay, 0));
    settled_ = true;
  }
  if (path_ && saved_ != before) {
    if (auto written = paths::write_atomic(*path_, encode_saved(saved_)); !written)
      LOG.warn("couldn't save the Palevo API backoff: {}", written.error().message());
  }
}

double jitter() {
  // A per-thread random key, stepped at every draw and mixed (splitmix64 finaliser).
  thread_local std::uint64_t state = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace palevo_launcher_native::feed_throttle
