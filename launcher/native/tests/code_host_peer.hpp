/*
 * Four routes registered in the constructor answer from the state the tests fill in: two API
 * routes go through `api`, two web routes through `web`. Both helpers take the mutex, record the
 * request, let `intercept` answer in their place, look the repository up by its "owner/name", and
 * then run the route's lambda on it. `api` adds the request limit, the JSON 404 and the entity
 * tag; `web` has none of the three. The server is already running when the constructor returns, so
 * a test that changes the public fields while a client may be asking must hold the mutex.
 */
#pragma once
// A code host in process, over TLS: the REST API's release answers (the newest release, paged
// release lists with entity tags and rate limits) and the web site's latest-release redirect and
// checksum lists, as the real host serves them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "github_fixture.hpp"
#include "http_peers.hpp"

namespace code_host_peer {

struct Repo {
  std::vector<nlohmann::json> releases;      // newest first, as the API lists them
  std::map<std::string, std::string> sums;   // tag → "SHA256SUMS.txt"
  std::optional<std::string> latest_location;  // replaces the redirect of the latest-release page
};

// A release in the host's schema; `pre` marks a pre-release.
inline nlohmann::json release(const std::string& repo, const std::string& tag, bool pre = false) {
  auto r = palevo_launcher_core::fixtures::github_release(repo, tag, "Notes for " + tag);
  r["prerelease"] = pre;
  r["assets"].push_back(palevo_launcher_core::fixtures::github_asset(repo, tag, "App-" + tag + ".dmg", 4096));
  return r;
}

// `n` = 3 gives the tag "v9.0.0-nightly.3". The pre-release mark keeps it out of both
// latest-release answers, however high its number.
inline nlohmann::json nightly(const std::string& repo, int n) {
  return release(repo, "v9.0.0-nightly." + std::to_string(n), true);
}

class CodeHost {
 public:
  static constexpr const char* WEB_ROOT = "https://github.com/";

  explicit CodeHost(const http_peers::TestCa& ca) : server_(ca) {
    server_->Get(R"(/repos/([A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+)/releases/latest)",
                 [this](const httplib::Request& q, httplib::Response& res) {
                   api(q, res, [&](const Repo& r) -> std::optional<nlohmann::json> {
                     // The first stable entry wins without comparing versions, so the order of
                     // `releases` decides which one is the latest.
                     for (const auto& rel : r.releases) {
                       if (!rel["prerelease"].get<bool>() && !rel["draft"].get<bool>()) return rel;
                     }
                     return std::nullopt;
                   });
                 });
    server_->Get(R"(/repos/([A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+)/releases)",
                 [this](const httplib::Request& q, httplib::Response& res) {
                   api(q, res, [&](const Repo& r) -> std::optional<nlohmann::json> {
                     const std::size_t per = std::min<std::size_t>(number(q, "per_page", 30), 100);
                     // Page 0 counts as page 1; otherwise `page - 1` would wrap round, being
                     // unsigned.
                     const std::size_t page = std::max<std::size_t>(number(q, "page", 1), 1);
                     auto out = nlohmann::json::array();
                     // With 5 releases and per_page=2, page 3 covers indexes 4 and 5 and returns
                     // the one that exists; page 4 returns an empty array, not a 404.
                     for (std::size_t i = (page - 1) * per; i < r.releases.size() && i < page * per; ++i) {
                       out.push_back(r.releases[i]);
                     }
                     // For those 5 releases, pages 1 and 2 name a next page and page 3 doesn't,
                     // since 3 * 2 is past the end. The header is set before the entity tag is
                     // compared, so a 304 carries it too.
                     if (page * per < r.releases.size()) {
                       res.set_header("Link", "<" + server_.url(q.path) + "?per_page=" + std::to_string(per) +
                                                  "&page=" + std::to_string(page + 1) + ">; rel=\"next\"");
                     }
                     return out;
                   });
                 });
    server_->Get(R"(/([A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+)/releases/latest)",
                 [this](const httplib::Request& q, httplib::Response& res) {
                   web(q, res, [&](const std::string& repo, const Repo& r) {
                     // The address lies under WEB_ROOT, not under this server. With no stable
                     // release it stays at "/releases", with no tag in it.
                     std::string to = std::string(WEB_ROOT) + repo + "/releases";
                     for (const auto& rel : r.releases) {
                       if (!rel["prerelease"].get<bool>() && !rel["draft"].get<bool>()) {
                         to += "/tag/" + rel["tag_name"].get<std::string>();
                         break;
                       }
                     }
                     res.set_redirect(r.latest_location.value_or(to), 302);
                   });
                 });
    server_->Get(R"(/([A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+)/releases/download/([^/]+)/SHA256SUMS.txt)",
                 [this](const httplib::Request& q, httplib::Response& res) {
                   web(q, res, [&](const std::string&, const Repo& r) {
                     // Lists are kept apart from `releases`, so a tag can have a release and still
                     // answer 404 here.
                     auto it = r.sums.find(q.matches[2]);
                     if (it == r.sums.end()) {
                       res.status = 404;
                       return;
                     }
                     res.set_content(it->second, "application/octet-stream");
                   });
                 });
    server_.start();
  }

  std::string origin() const { return server_.url(""); }

  // Everything below is guarded by `mutex`.
  std::mutex mutex;
  std::map<std::string, Repo> repos;
  std::vector<std::string> log;           // "path?query" of every request, in order
  std::int64_t remaining = 5000;          // API requests left before the limit
  std::optional<std::int64_t> reset_at;   // "x-ratelimit-reset"; none leaves the header out
  // Answers a request itself when it returns true.
  std::function<bool(const httplib::Request&, httplib::Response&)> intercept;

  void answer_with(std::function<bool(const httplib::Request&, httplib::Response&)> f) {
    std::lock_guard lock(mutex);
    intercept = std::move(f);
  }
  std::vector<std::string> requests_seen() {
    std::lock_guard lock(mutex);
    return log;
  }
  void forget_requests() {
    std::lock_guard lock(mutex);
    log.clear();
  }
  std::int64_t left() {
    std::lock_guard lock(mutex);
    return remaining;
  }
  std::size_t requests() {
    std::lock_guard lock(mutex);
    return log.size();
  }
  // The prefix is compared with the logged path and query, so "/repos/a/b/releases" counts
  // requests for "/releases/latest" of that repository too.
  std::size_t requests_to(std::string_view prefix) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
  }

 private:
  static std::size_t number(const httplib::Request& q, const char* name, std::size_t fallback) {
    return q.has_param(name) ? std::stoul(q.get_param_value(name)) : fallback;
  }

  static std::string etag_of(const std::string& body) {
    return "W/\"" + std::to_string(std::hash<std::string>{}(body)) + "\"";
  }

  // The caller holds the mutex. The request is logged before `intercept` runs, so intercepted ones
  // count as well. The query is rebuilt from per_page and page in that order; other parameters are
  // left out.
  bool seen(const httplib::Request& q, httplib::Response& res) {
    std::string line = q.path;
    if (!q.params.empty()) {
      line += "?per_page=" + q.get_param_value("per_page");
      if (q.has_param("page")) line += "&page=" + q.get_param_value("page");
    }
    log.push_back(std::move(line));
    return intercept && intercept(q, res);
  }

  template <class Answer>
  void api(const httplib::Request& q, httplib::Response& res, Answer answer) {
    std::lock_guard lock(mutex);
    if (seen(q, res)) return;
    auto limits = [&] {
      res.set_header("x-ratelimit-limit", "60");
      res.set_header("x-ratelimit-remaining", std::to_string(remaining));
      if (reset_at) res.set_header("x-ratelimit-reset", std::to_string(*reset_at));
    };
    // Tested before the lookup and the entity tag, so with nothing left even an unchanged answer
    // is refused with 403.
    if (remaining <= 0) {
      remaining = 0;
      limits();
      res.status = 403;
      res.set_content(R"({"message":"API rate limit exceeded for 127.0.0.1."})", "application/json");
      return;
    }
    auto repo = repos.find(q.matches[1]);
    const auto body = repo == repos.end() ? std::nullopt : answer(repo->second);
    if (!body) {
      --remaining;
      limits();
      res.status = 404;
      res.set_content(R"({"message":"Not Found"})", "application/json");
      return;
    }
    const std::string text = body->dump();
    const std::string tag = etag_of(text);
    res.set_header("ETag", tag);
    if (q.get_header_value("If-None-Match") == tag) {
      limits();  // a conditional request answered 304 costs nothing
      res.status = 304;
      return;
    }
    // Taken off before the headers are written: with 1 left, this answer reports 0 and the next is
    // refused.
    --remaining;
    limits();
    res.set_content(text, "application/json; charset=utf-8");
  }

  template <class Answer>
  void web(const httplib::Request& q, httplib::Response& res, Answer answer) {
    std::lock_guard lock(mutex);
    if (seen(q, res)) return;
    auto repo = repos.find(q.matches[1]);
    if (repo == repos.end()) {
      res.status = 404;
      return;
    }
    answer(repo->first, repo->second);
  }

  // Declared last, so it is destroyed first, while the state its handlers use still exists.
  http_peers::Server server_;
};

}  // namespace code_host_peer
