/*
 * Decides whether a GitHub request may be sent now, from two counts: the launcher's own requests
 * in a sliding window, and the remaining count and reset time that GitHub last reported. load
 * restores the saved state, take grants or refuses a request, and observe brings in what an answer
 * reported. A grant or a usable report is written to the path, if there is one, while the mutex is
 * still held.
 */
#include "palevo_launcher_native/source/github_budget.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "palevo_launcher_native/host/paths.hpp"
#include "tovrin_json/json.hpp"
#include "tovrin_log/log.hpp"

namespace palevo_launcher_native::github_budget {
namespace {

const tovrin_log::Logger LOG{"palevo_launcher_native::github_budget"};

// GitHub's count matters only until its reset time. A reset more than one window ahead is
// disregarded, so a stored time far in the future can't hold requests back.
bool binds(const State& s, std::int64_t now) {
  return s.github && now < s.github->second && s.github->second <= now + WINDOW_SECONDS;
}

std::optional<std::int64_t> as_i64(const nlohmann::json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

}  // namespace

std::string encode(const State& state) {
  nlohmann::ordered_json j;
  j["asked"] = state.asked;
  if (state.github) {
    j["github"] = {state.github->first, state.github->second};
  } else {
    j["github"] = nullptr;
  }
  return j.dump();
}

// One malformed part refuses the whole text, and load then starts from a default state. An absent
// or null github member just means no report is held.
std::optional<State> decode(std::string_view text) {
  auto parsed = tovrin_json::parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& j = *parsed;
  auto asked = j.find("asked");
  if (asked == j.end() || !asked->is_array()) return std::nullopt;
  State s;
  for (const auto& t : *asked) {
    auto v = as_i64(t);
    if (!v) return std::nullopt;
    s.asked.push_back(*v);
  }
  auto gh = j.find("github");
  if (gh != j.end() && !gh->is_null()) {
    if (!gh->is_array() || gh->size() != 2) return std::nullopt;
    auto r = as_i64((*gh)[0]);
    auto t = as_i64((*gh)[1]);
    if (!r || !t) return std::nullopt;
    s.github = std::pair{*r, *t};
  }
  return s;
}

GitHubBudget::GitHubBudget(std::optional<std::filesystem::path> path, std::int64_t limit, State state)
    : path_(std::move(path)), limit_(limit), state_(std::move(state)) {}

// A mutex can't be moved, so the new object gets its own, and the state is copied under the
// other's lock.
GitHubBudget::GitHubBudget(GitHubBudget&& other) noexcept
    : path_(std::move(other.path_)), limit_(other.limit_), state_(other.state()) {}

GitHubBudget GitHubBudget::load(const std::filesystem::path& path, std::int64_t limit) {
  State state;
  // Never waits on a FIFO put in the file's place; held to the catalog cache's cap, as the cache
  // folder's other files are.
  if (auto bytes = paths::read_file(path, paths::CACHE_CAP))
    if (auto s = decode(*bytes)) state = std::move(*s);
  return GitHubBudget(path, limit, std::move(state));
}

State GitHubBudget::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

Decision GitHubBudget::take(palevo_launcher_core::release::RequestPriority priority, std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto& asked = state_.asked;
  std::erase_if(asked, [&](std::int64_t t) { return !(now - WINDOW_SECONDS < t && t <= now); });
  const std::int64_t local = limit_ - static_cast<std::int64_t>(asked.size());
  const bool host = binds(state_, now);
  const std::int64_t available = host ? std::min(local, state_.github->first - HOST_RESERVE) : local;
  // A priority value of 0 needs 1 free request and a value of 2 needs 5, though a grant spends
  // one; higher values are thus refused first as the budget runs low.
  const std::int64_t need = 2 * static_cast<std::int64_t>(priority) + 1;
  if (available >= need) {
    asked.push_back(now);
    if (host) state_.github->first -= 1;
    save();
    return {};
  }
  std::int64_t local_wait = now;
  // With a limit of 10, 8 requests counted and a need of 5, local is 2 and k is 3: the
  // third-oldest time, asked[2], must leave the window first. This relies on asked being in time
  // order.
  const std::int64_t k = need - local;
  if (k > 0 && static_cast<std::uint64_t>(k - 1) < asked.size()) local_wait = asked[k - 1] + WINDOW_SECONDS;
  std::int64_t host_wait = now;
  if (host && state_.github->first - HOST_RESERVE < need) host_wait = state_.github->second;
  return {.refused = true, .until = std::max(local_wait, host_wait)};
}

void GitHubBudget::observe(std::optional<std::int64_t> remaining, std::optional<std::int64_t> reset,
                           std::int64_t now) {
  if (!remaining || !reset) return;
  std::lock_guard lock(mutex_);
  const std::int64_t capped = std::min(*reset, now + WINDOW_SECONDS);
  std::pair<std::int64_t, std::int64_t> next{*remaining, capped};
  // While the stored window is open, the lower count stays for the same reset, and an answer with
  // an earlier reset changes nothing. A later reset, or a stored one already past, lets the new
  // pair in.
  if (state_.github && now < state_.github->second) {
    const auto [r0, t0] = *state_.github;
    if (capped == t0) {
      next.first = std::min(r0, *remaining);
    } else if (capped < t0) {
      next = {r0, t0};
    }
  }
  state_.github = next;
  save();
}

// Callers hold mutex_, so this must not call state(), which would lock it again. A failed write is
// logged and the state in memory stays in force.
void GitHubBudget::save() const {
  if (!path_) return;
  if (auto written = paths::write_atomic(*path_, std::string_view{encode(state_)}); !written) {
    LOG.warn("GitHub budget: {}", written.error().message());
  }
}

}  // namespace palevo_launcher_native::github_budget
