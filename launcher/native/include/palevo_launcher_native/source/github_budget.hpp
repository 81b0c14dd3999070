#pragma once
// Keeps requests to the code host's API below our own hourly limit and below the host's rate
// limit, with headroom for urgent requests. The count survives restarts in "github-budget.json".

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <palevo_launcher_core/release.hpp>

namespace palevo_launcher_native::github_budget {

inline constexpr std::int64_t WINDOW_SECONDS = 3600;
inline constexpr std::int64_t HOST_RESERVE = 10;
inline constexpr std::int64_t DEFAULT_LIMIT = 30;
inline constexpr std::int64_t NIGHTLY_LIMIT = 15;

struct State {
  std::vector<std::int64_t> asked;                               // granted request times, oldest first
  std::optional<std::pair<std::int64_t, std::int64_t>> github;  // (remaining, reset)
  bool operator==(const State&) const = default;
};

struct Decision {
  bool refused = false;
  std::int64_t until = 0;  // meaningful only when refused
};

// The file form: {"asked":[...],"github":[r,t]|null}.
std::string encode(const State& state);
// None when the text is not a valid budget file.
std::optional<State> decode(std::string_view text);

class GitHubBudget {
 public:
  GitHubBudget(std::optional<std::filesystem::path> path, std::int64_t limit, State state = {});
  GitHubBudget(GitHubBudget&& other) noexcept;

  static GitHubBudget load(const std::filesystem::path& path, std::int64_t limit);

  Decision take(palevo_launcher_core::release::RequestPriority priority, std::int64_t now);
  void observe(std::optional<std::int64_t> remaining, std::optional<std::int64_t> reset, std::int64_t now);

  State state() const;
  const std::optional<std::filesystem::path>& path() const { return path_; }
  std::int64_t limit() const { return limit_; }

 private:
  void save() const;  // lock held

  std::optional<std::filesystem::path> path_;
  std::int64_t limit_;
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace palevo_launcher_native::github_budget
