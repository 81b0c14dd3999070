#pragma once
// What the back-end tests and benchmarks play the window with: a window that polls on each wake, a
// release source that answers from a table and counts what it was asked, and a signed catalog served
// over HTTPS on loopback. No test framework here: the benchmarks include it too.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "backend/shared.hpp"
#include "http_peers.hpp"
#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace backend_fixture {

namespace be = palevo_launcher_native::backend;
namespace proto = palevo_launcher_core::protocol;
namespace ev = proto::events;
using palevo_launcher_core::release::Release;

// Counts wake-ups and collects every event the back end reports, as the window would.
class Window {
 public:
  std::function<void()> waker() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++wakes_;
      changed_.notify_all();
    };
  }

  // Polls on every wake until an event satisfies `match`, for at most `limit`: the back end wakes the
  // window after each event it reports, so nothing waits on a timer.
  template <class Match>
  bool wait_for(proto::Backend& backend, Match match, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // A wake after this reading, even one that lands during the poll, ends the wait below.
      const int before = wakes();
      for (auto& e : backend.poll()) seen.push_back(std::move(e));
      for (; checked_ < seen.size(); ++checked_)
        if (match(seen[checked_])) {
          ++checked_;
          return true;
        }
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, end, [&] { return wakes_ != before; })) return false;
    }
  }

  template <class E>
  bool wait_for_kind(proto::Backend& backend, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return wait_for(backend, [](const proto::Event& e) { return std::holds_alternative<E>(e); }, limit);
  }

  template <class E>
  std::vector<E> all() const {
    std::vector<E> out;
    for (const auto& e : seen)
      if (const auto* x = std::get_if<E>(&e)) out.push_back(*x);
    return out;
  }

  int wakes() {
    std::lock_guard lock(mutex_);
    return wakes_;
  }
  void forget() {
    seen.clear();
    checked_ = 0;
  }

  std::vector<proto::Event> seen;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int wakes_ = 0;
  std::size_t checked_ = 0;
};

// Runs the back end's tasks on detached threads, as the default spawner does, and tells when none
// is left running: the tests wait on the tasks' end instead of a timer.
class Tasks {
 public:
  std::function<void(std::function<void()>)> spawner() {
    return [state = state_](std::function<void()> task) {
      {
        std::lock_guard lock(state->mutex);
        ++state->running;
      }
      std::thread([state, task = std::move(task)] {
        task();
        std::lock_guard lock(state->mutex);
        --state->running;
        state->changed.notify_all();
      }).detach();
    };
  }

  // Whether every task started so far has ended within `limit`.
  bool wait_idle(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->running == 0; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Answers from a table keyed by repository; counts every call by kind.
class TableSource final : public be::ReleaseSource {
 public:
  using Query = palevo_launcher_core::release::ReleaseQuery;
  using Answer = palevo_launcher_native::source::Answer;
  using AnswerOrigin = palevo_launcher_native::source::AnswerOrigin;
  std::map<std::string, proto::LatestRelease> latest_answers;  // repo → answer
  std::map<std::string, std::vector<Release>> version_lists;   // repo → releases
  std::map<std::string, std::string> tags;                     // repo → newest tag
  AnswerOrigin origin = AnswerOrigin::Api;

  Answer latest(const Query& q, bool) override {
    std::lock_guard lock(mutex_);
    ++calls["latest"];
    priorities.push_back(q.priority);
    const auto it = latest_answers.find(q.repo);
    const proto::LatestRelease answer =
        it == latest_answers.end() ? proto::LatestRelease{proto::LatestRelease::NoRelease{}} : it->second;
    remembered_[q.repo] = answer;
    return {answer, origin};
  }
  std::optional<proto::LatestRelease> cached(const Query& q, bool) override {
    std::lock_guard lock(mutex_);
    ++calls["cached"];
    const auto it = remembered_.find(q.repo);
    if (it == remembered_.end()) return std::nullopt;
    return it->second;
  }
  Answer chosen_within(const Query& q, const proto::VersionTrack& track, std::int64_t) override {
    std::lock_guard lock(mutex_);
    ++calls["chosen"];
    const auto it = version_lists.find(q.repo);
    if (it != version_lists.end())
      for (const Release& r : it->second)
        if (track.pinned() && r.tag == track.pinned()->version)
          return {proto::LatestRelease{proto::LatestRelease::Found{r}}, origin};
    return {proto::LatestRelease{proto::LatestRelease::NoRelease{}}, origin};
  }
  std::optional<proto::LatestRelease> saved_choice(const Query&, const proto::VersionTrack&) override {
    std::lock_guard lock(mutex_);
    ++calls["saved_choice"];
    return std::nullopt;
  }
  std::optional<std::string> newest_tag(std::string_view repo) override {
    std::lock_guard lock(mutex_);
    ++calls["newest_tag"];
    const auto it = tags.find(std::string(repo));
    if (it == tags.end()) return std::nullopt;
    return it->second;
  }
  std::expected<std::vector<Release>, palevo_launcher_native::source::Error> versions_within(const Query& q,
                                                                                             std::int64_t) override {
    std::lock_guard lock(mutex_);
    ++calls["versions"];
    const auto it = version_lists.find(q.repo);
    if (it == version_lists.end())
      return std::unexpected(palevo_launcher_native::source::Error(palevo_launcher_native::source::ErrorKind::NoList,
                                                                   "no releases listed"));
    return it->second;
  }
  void save() override {
    std::lock_guard lock(mutex_);
    ++calls["save"];
  }
  std::optional<std::int64_t> rate_limited_until() override { return 4'000'000'000; }

  int count(const std::string& kind) {
    std::lock_guard lock(mutex_);
    return calls[kind];
  }
  void reset_counts() {
    std::lock_guard lock(mutex_);
    calls.clear();
    priorities.clear();
  }

  std::vector<palevo_launcher_core::release::RequestPriority> priorities;

 private:
  std::mutex mutex_;
  std::map<std::string, int> calls;
  std::map<std::string, proto::LatestRelease> remembered_;
};

inline constexpr std::int64_t GENERATED_AT = 1'800'000'000;  // 2027-01-15T08:00:00Z
inline constexpr std::string_view GENERATED_TEXT = "2027-01-15T08:00:00Z";

// A catalog listing a stable release of every table app at `version`.
inline std::string catalog_for_all(std::string_view version, std::string_view generated = GENERATED_TEXT) {
  std::string doc = fmt::format(
      "generated_at = \"{}\"\n[launcher]\nrepo = \"wendmoor/palevo-launcher\"\n"
      "[launcher.releases.stable]\ntag = \"palevo-v0.0.1\"\n",
      generated);
  for (const auto& app : palevo_launcher_core::catalog::TovrinApp::all()) {
    const std::string name = fmt::format("{}-{}-macos-arm64.dmg", app.id, version);
    doc += fmt::format(
        "\n[[apps]]\nid = \"{}\"\nrepo = \"{}\"\n[apps.releases.stable]\ntag = \"v{}\"\n"
        "[[apps.releases.stable.assets]]\nname = \"{}\"\nsize_bytes = 4\n"
        "download_url = \"https://github.com/{}/releases/download/v{}/{}\"\nsha256 = \"{}\"\n",
        app.id, app.repo, version, name, app.repo, version, name, std::string(64, 'a'));
  }
  return doc;
}

// The maker's site on loopback: the signed catalog and its signature, with a request counter.
template <class Signer>
struct SignedSite {
  http_peers::TestCa ca;
  http_peers::Server server{ca};
  Signer key;
  std::mutex mutex;
  std::string document;
  std::string signature;
  int status = 200;
  std::atomic<int> requests{0};

  SignedSite() {
    server->Get("/launcher-catalog.toml", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      std::lock_guard lock(mutex);
      res.status = status;
      if (status == 200) res.set_content(document, "application/toml");
    });
    server->Get("/launcher-catalog.toml.sig", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      std::lock_guard lock(mutex);
      res.status = status;
      if (status == 200) res.set_content(signature, "text/plain");
    });
    server.start();
  }

  void publish(std::string doc) {
    std::string sig = key.sign(doc);
    std::lock_guard lock(mutex);
    document = std::move(doc);
    signature = std::move(sig);
  }
  std::string url() const { return server.url("/launcher-catalog.toml"); }
};

inline palevo_launcher_native::http::Http client_for(const http_peers::TestCa& ca) {
  palevo_launcher_native::http::Options options;
  options.ca_file = ca.ca_cert;
  return palevo_launcher_native::http::Http::create(std::move(options));
}

}  // namespace backend_fixture
