#pragma once
// The code host's REST API as the back end asks it: its answers, the token that goes to its origin
// only, and the request budget that each request without a token spends. It asks through the back
// end's HTTP client, which knows nothing of either.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <palevo_launcher_core/release.hpp>

#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/source/github_budget.hpp"

namespace palevo_launcher_native::github_api {

// The API's origin, with the scheme and without the trailing "/".
inline constexpr std::string_view ORIGIN = "https://api.github.com";
inline constexpr std::string_view TOKEN_VARIABLE = "PALEVO_LAUNCHER_GITHUB_TOKEN";
// The most of an answer's body that is read.
inline constexpr std::uint64_t ANSWER_CAP = 16'777'216;

struct Fresh {
  std::string body;
  std::optional<std::string> etag;
};
struct NotModified {};
struct NotFound {};
struct RateLimited {
  std::optional<std::int64_t> until;
};
struct OverBudget {
  std::int64_t until;
};
using Answer = std::variant<Fresh, NotModified, NotFound, RateLimited, OverBudget>;

// The code host's token from TOKEN_VARIABLE: set, UTF-8 and not blank, trimmed.
std::optional<std::string> token_from_environment();

struct Options {
  std::string origin = std::string(ORIGIN);
  std::function<std::int64_t()> now;  // wall-clock Unix seconds
};

// The API through an HTTP client. Copies share the budget; any thread may ask.
class Api {
 public:
  // Reads the token variable and starts with a private budget of DEFAULT_LIMIT requests an hour.
  static Api create(http::Http http, Options options = {});
  static Api with_budget(Api api, github_budget::GitHubBudget budget);

  const http::Http& http() const { return http_; }
  const std::optional<std::string>& token() const { return token_; }
  github_budget::GitHubBudget& budget() const { return *budget_; }
  // True for an address of the API, the only place the token may go.
  bool is_api(std::string_view url) const { return url.starts_with(prefix_); }

  // One GET: to the API with the token and no redirect followed, or without one within the budget;
  // to any other address as it is. The answer's rate-limit figures reach the budget.
  [[nodiscard]] std::expected<Answer, http::Error> get(const std::string& url, const std::optional<std::string>& etag,
                                                       palevo_launcher_core::release::RequestPriority priority) const;

 private:
  explicit Api(http::Http http) : http_(std::move(http)) {}
  std::int64_t now() const;

  http::Http http_;
  std::optional<std::string> token_;
  std::string prefix_;
  std::function<std::int64_t()> now_;
  std::shared_ptr<github_budget::GitHubBudget> budget_;
};

}  // namespace palevo_launcher_native::github_api
