#include "palevo_launcher_native/source/github_api.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "net/http.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::github_api {
namespace {

std::string_view trim(std::string_view s) {
  const auto ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  constexpr std::int64_t high = std::numeric_limits<std::int64_t>::max();
  return __builtin_add_overflow(a, b, &r) ? (b > 0 ? high : std::numeric_limits<std::int64_t>::min()) : r;
}

}  // namespace

std::optional<std::string> token_from_environment() {
  const char* raw = std::getenv(std::string(TOKEN_VARIABLE).c_str());
  if (!raw || !tovrin_i18n::utf8::valid(raw)) return std::nullopt;
  const std::string_view t = trim(raw);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

Api Api::create(http::Http http, Options options) {
  Api api(std::move(http));
  api.token_ = token_from_environment();
  api.prefix_ = options.origin + "/";
  api.now_ = options.now ? std::move(options.now) : [] { return palevo_launcher_native::now(); };
  api.budget_ = std::make_shared<github_budget::GitHubBudget>(std::nullopt, github_budget::DEFAULT_LIMIT);
  return api;
}

Api Api::with_budget(Api api, github_budget::GitHubBudget budget) {
  api.budget_ = std::make_shared<github_budget::GitHubBudget>(std::move(budget));
  return api;
}

std::int64_t Api::now() const { return now_(); }

std::expected<Answer, http::Error> Api::get(const std::string& url_in, const std::optional<std::string>& etag,
                                            palevo_launcher_core::release::RequestPriority priority) const {
  using http::Error;
  using http::ErrorKind;
  const bool api = is_api(url_in);
  if (!token_ && api) {
    auto d = budget_->take(priority, now());
    if (d.refused) return OverBudget{d.until};
  }
  auto [url, agent] = http_.request(url_in, token_ && api ? &http_.no_redirect() : &http_.general());
  http::Request req;
  req.headers = {{"Accept", "application/vnd.github+json"}, {"X-GitHub-Api-Version", "2022-11-28"}};
  if (etag) req.headers.emplace_back("If-None-Match", *etag);
  if (token_ && api) req.headers.emplace_back("Authorization", fmt::format("Bearer {}", *token_));
  req.collect_cap = ANSWER_CAP;
  auto answer = http::send(*agent, url, req);
  if (!answer)
    return std::unexpected(
        Error(ErrorKind::Unreachable, fmt::format("{} GitHub ({})", "couldn't reach", answer.error().message)));
  const http::Answer& a = *answer;
  const std::int64_t t = now();
  budget_->observe(http::header_number(a, "x-ratelimit-remaining"), http::header_number(a, "x-ratelimit-reset"), t);
  switch (a.status) {
    case 200: {
      auto body = http::read_text_capped(a, ANSWER_CAP);
      if (!body)
        return std::unexpected(
            Error(ErrorKind::Unreadable, fmt::format("unreadable answer from GitHub ({})", body.error().message())));
      std::optional<std::string> tag = a.header("etag");
      if (tag && !http::visible_ascii(*tag)) tag.reset();
      return Fresh{std::move(*body), std::move(tag)};
    }
    case 304: return NotModified{};
    case 404: return NotFound{};
    case 403:
    case 429: {
      std::optional<std::string> remaining = a.header("x-ratelimit-remaining");
      if (remaining && !http::visible_ascii(*remaining)) remaining.reset();
      auto reset = http::header_number(a, "x-ratelimit-reset");
      auto retry = http::header_number(a, "retry-after");
      std::optional<std::int64_t> retry_at;
      if (retry) retry_at = saturating_add(t, std::max<std::int64_t>(*retry, 0));
      if (remaining && trim(*remaining) == "0") {
        std::optional<std::int64_t> until;
        if (retry_at && reset) until = std::max(*retry_at, *reset);
        else if (retry_at) until = retry_at;
        else until = reset;
        return RateLimited{until};
      }
      if (retry_at) return RateLimited{retry_at};
      if (a.status == 429) return RateLimited{saturating_add(t, 60)};
      return std::unexpected(Error(ErrorKind::Status, fmt::format("GitHub refused the request (HTTP {})", a.status)));
    }
    default: return std::unexpected(Error(ErrorKind::Status, fmt::format("GitHub answered HTTP {}", a.status)));
  }
}

}  // namespace palevo_launcher_native::github_api
