// The release sweep: one answer per app from the signed catalog, the code host or remembered
// answers, spending code-host requests only after a recheck interval.

#include <algorithm>

#include <palevo_launcher_core/version.hpp>

#include "backend/plan.hpp"
#include "main_channel/sweep.hpp"

namespace palevo_launcher_native::backend::main_channel {

namespace version = palevo_launcher_core::version;
using palevo_launcher_core::feed::FeedAnswer;

namespace {

// A Nightly track asks the code host at most once per three hours: at 10,800 s it is due again,
// up to 10,799 s its saved choice answers.
constexpr std::int64_t NIGHTLY_RECHECK = 10799;

// How one app was settled. No `answer` means there is nothing to publish; `outcome` stays empty
// when a remembered answer was used, so that app doesn't count towards the check's worst outcome.
// `code_host` picks the source named in the published event.
struct Settled {
  std::optional<LatestRelease> answer;
  bool code_host = false;
  std::optional<source::AnswerOrigin> outcome;
};

LatestRelease found(Release r) { return LatestRelease{LatestRelease::Found{std::move(r)}}; }

// The pointer refers into `l`, so it holds only until that answer is moved from or destroyed.
const Release* release_of(const LatestRelease& l) {
  const auto* f = std::get_if<LatestRelease::Found>(&l.value);
  return f ? &f->release : nullptr;
}

// The feed's answer in the sweep's terms: a release, Missing, or no answer.
std::optional<LatestRelease> feed_answer(const palevo_launcher_core::feed::Feed& feed, const TovrinApp& app,
                                         bool prereleases, std::int64_t now) {
  if (prereleases) {
    // A pre-release answer is preferred, and the stable one stands in when there is none.
    if (auto r = feed.answer_prerelease(app, now)) return found(std::move(*r));
    const FeedAnswer a = feed.answer(app, now);
    if (a.kind == FeedAnswer::Kind::NoAnswer) return std::nullopt;
    // The feed knows the app but has neither a stable nor a pre-release for it.
    if (a.kind == FeedAnswer::Kind::NoStableRelease) return LatestRelease{LatestRelease::NoRelease{}};
    return found(*a.release);
  }
  const FeedAnswer a = feed.answer(app, now);
  switch (a.kind) {
    case FeedAnswer::Kind::NoAnswer: return std::nullopt;
    case FeedAnswer::Kind::NoStableRelease: return LatestRelease{LatestRelease::NoRelease{}};
    case FeedAnswer::Kind::Found: return found(*a.release);
  }
  return std::nullopt;
}

ReleaseQuery query_for(const TovrinApp& app, const std::string& repo) {
  ReleaseQuery q = ReleaseQuery::for_app(app, repo);
  q.repo = repo;
  return q;
}

// A manual check repeated too soon isn't counted, yet somebody is still waiting for it:
// start_check sets `repeat_requested` for that case.
bool user_waiting(const SweepEnv& env) { return env.counted || env.runs.repeat_requested.load(); }

Settled stable_from_host(SweepEnv& env, const TovrinApp& app, const std::string& repo) {
  ReleaseSource& source = *env.services.settings.source;
  const bool pre = env.options.prereleases;
  // Pre-release answers are paced under a key of their own, so having asked for the stable release
  // doesn't delay them.
  const std::string key = pre ? std::string(app.id) + "+pre" : std::string(app.id);
  // The ask is recorded before the request goes out, so a failed request also waits for the
  // interval. With 300 s, an ask at 1,000 is due again at 1,300, unless the check is counted.
  const bool due = env.asked.ask_if_due(key, env.now, env.counted,
                                           [&](std::int64_t since) { return since >= env.recheck_interval; });
  ReleaseQuery query = query_for(app, repo);
  if (due) {
    query.priority = github_priority(app.id, protocol::Stable{}, env.services.detected, user_waiting(env));
    source::Answer a = source.latest(query, pre);
    const source::AnswerOrigin status = a.origin;
    const bool failed = std::holds_alternative<LatestRelease::Failed>(a.latest.value);
    // Only a successful answer from the API is taken as it stands. One from elsewhere, or a
    // failure, gives way to the feed when that has a newer release.
    if (status != source::AnswerOrigin::Api || failed) {
      if (auto r = feed_if_newer(env.feed, app, pre, env.now, a.latest))
        return {found(std::move(*r)), false, source::AnswerOrigin::NoRequest};
    }
    return {std::move(a.latest), true, status};
  }
  std::optional<LatestRelease> cached = source.cached(query, pre);
  if (auto r = feed_if_newer(env.feed, app, pre, env.now, cached))
    return {found(std::move(*r)), false, source::AnswerOrigin::NoRequest};
  return {std::move(cached), true, std::nullopt};
}

// The feed settles the app when it may answer and nobody is waiting. With a user waiting, the
// repository's newest tag is compared first: a feed release 1.4.0 stands against tag 1.4.0, but
// tag 1.5.0 sends the question to the code host. A tag that is absent or can't be parsed leaves
// the feed's answer in place.
Settled settle_stable(SweepEnv& env, const TovrinApp& app, const std::string& repo) {
  if (env.feed && env.feed_answers) {
    auto answer = feed_answer(*env.feed, app, env.options.prereleases, env.now);
    if (answer) {
      if (!user_waiting(env)) return {std::move(answer), false, source::AnswerOrigin::NoRequest};
      const auto tag = env.services.settings.source->newest_tag(repo);
      const auto tag_version = tag ? version::parse(*tag) : std::nullopt;
      if (!tag_version) return {std::move(answer), false, source::AnswerOrigin::NoRequest};
      const Release* r = release_of(*answer);
      if (!r || !r->version || version::is_newer(*tag_version, *r->version)) return stable_from_host(env, app, repo);
      return {std::move(answer), false, source::AnswerOrigin::NoRequest};
    }
  }
  return stable_from_host(env, app, repo);
}

Settled settle_nightly(SweepEnv& env, const TovrinApp& app, const std::string& repo, const VersionTrack& track) {
  ReleaseSource& source = *env.services.settings.source;
  ReleaseQuery query = query_for(app, repo);
  query.priority = github_priority(app.id, track, env.services.detected, user_waiting(env));
  // A counted check passes over the feed, so that pressing Check reaches the release source even
  // when the feed has a nightly.
  if (!env.counted && env.feed) {
    if (auto r = env.feed->answer_nightly(app, env.now))
      return {found(std::move(*r)), false, source::AnswerOrigin::NoRequest};
  }
  const std::string key = std::string(app.id) + "@nightly";
  std::optional<LatestRelease> saved;
  // The source is read with no lock of the back end held; this app's key is this worker's alone.
  const bool fresh = env.asked.due(key, env.now, env.counted,
                                                    [](std::int64_t since) { return since > NIGHTLY_RECHECK; });
  if (!fresh) saved = source.saved_choice(query, track);
  if (saved) return {std::move(saved), true, std::nullopt};
  // Reached when the choice is due or none was saved. Recording here starts the three hours anew
  // in both cases, whatever the request brings.
  env.asked.record_ask(key, env.now);
  source::Answer a = fresh ? source.chosen_within(query, track, 0) : source.chosen(query, track);
  return {std::move(a.latest), true, a.origin};
}

void offer_launcher(SweepEnv& env, const LatestRelease& answer, const std::string& repo) {
  const Release* r = release_of(answer);
  if (!r || !r->version) return;
  const SelfUpdate& su = env.services.settings.self_update;
  const auto running = su.current_version ? su.current_version() : std::nullopt;
  // An equal or older release isn't offered, nor is one when the running version is unknown.
  if (!running || version::compare_precedence(*r->version, *running) <= 0) return;
  if (su.just_updated_to && su.just_updated_to(env.paths, *r)) return;
  // The install facts and the release are in place before the event is appended and the window
  // woken, so they can be read as soon as the event is handled.
  env.install_facts.compute(su);
  env.launcher_release.store(*r, repo);
  env.events.append(protocol::events::LauncherUpdate{*r});
  wake_window(env.services.settings);
}

}  // namespace

const TovrinApp& launcher_app() {
  // A function-local static is initialised once even when several threads arrive together, and its
  // address stays valid for the sweep's queue of pointers.
  static const TovrinApp app = [] {
    TovrinApp a{};
    a.id = palevo_launcher_core::catalog::LAUNCHER_APP_ID;
    a.name = "Palevo Launcher";
    a.repo = "wendmoor/palevo-launcher";
    a.publisher = "Brevant";
    return a;
  }();
  return app;
}

// The order of the tests is the ranking: a waiting user outweighs the track, and a nightly track
// outweighs whether the app is installed.
RequestPriority github_priority(std::string_view app, const VersionTrack& track, const DetectedCopies& detected,
                                bool user_waiting) {
  if (user_waiting) return RequestPriority::UserWaiting;
  if (track.is_nightly()) return RequestPriority::NightlyTrack;
  return detected.has(app) ? RequestPriority::InstalledApp : RequestPriority::OtherApp;
}

// Returns the feed's release only if it beats `other`: 2.1.0 wins over 2.0.0, while equal versions
// give nothing. When `other` holds no release, because it is empty, failed or found none, the
// feed's release wins unopposed.
std::optional<Release> feed_if_newer(const std::optional<palevo_launcher_core::feed::Feed>& feed, const TovrinApp& app,
                                     bool prereleases, std::int64_t now, const std::optional<LatestRelease>& other) {
  if (!feed) return std::nullopt;
  std::optional<Release> mine;
  if (prereleases) mine = feed->answer_prerelease(app, now);
  if (!mine) {
    const FeedAnswer a = feed->answer(app, now);
    if (a.kind != FeedAnswer::Kind::Found) return std::nullopt;
    mine = a.release;
  }
  const Release* theirs = other ? release_of(*other) : nullptr;
  if (!theirs) return mine;
  // Without a version on both sides there is no ranking, so the other answer stays.
  if (!mine->version || !theirs->version) return std::nullopt;
  if (version::compare_precedence(*mine->version, *theirs->version) > 0) return mine;
  return std::nullopt;
}

void publish_latest(const TovrinApp& app, LatestRelease answer, bool code_host, const AppServices& services,
                    RunningJobs& jobs, EventQueue& events) {
  std::optional<SystemKinds> kinds;
  if (services.detected.has(app.id)) kinds = services.system_kinds();
  jobs.publishing([&] {
    // The release is stored while `answer` is still whole; the event below moves it away.
    if (const Release* r = release_of(answer)) services.releases.store_latest(app.id, *r);
    std::optional<Event> installable = installable_event(app, services, kinds);
    events.append(std::move(installable),
                         protocol::events::Latest{std::move(answer), std::string(app.id),
                                                  code_host ? protocol::Source::CodeHost : protocol::Source::MakerApi});
  });
  wake_window(services.settings);
}

// Run by several threads on one `env`. Each takes an app under the lock and settles it with the
// lock released, so slow requests don't block the others; an empty list ends the thread.
void sweep_body(SweepEnv& env) {
  for (;;) {
    const TovrinApp* app = nullptr;
    {
      std::lock_guard lock(env.work_mutex);
      if (env.work.empty()) return;
      // Apps are taken from the back, so the launcher, which the check adds last, comes first.
      app = env.work.back();
      env.work.pop_back();
    }
    const bool is_launcher = app->id == palevo_launcher_core::catalog::LAUNCHER_APP_ID;
    const VersionTrack track = track_of(env.options, app->id);
    const std::string repo = env.feed ? env.feed->repo_for(*app) : std::string(app->repo);
    Settled s;
    if (track.pinned()) {
      ReleaseQuery query = query_for(*app, repo);
      query.priority = github_priority(app->id, track, env.services.detected, user_waiting(env));
      source::Answer a = env.services.settings.source->chosen(query, track);
      s = {std::move(a.latest), true, a.origin};
    } else if (track.is_nightly()) {
      s = settle_nightly(env, *app, repo, track);
    } else {
      s = settle_stable(env, *app, repo);
    }
    if (s.outcome) {
      std::lock_guard lock(env.outcomes_mutex);
      env.outcomes.push_back(*s.outcome);
    }
    // The launcher's own release is offered as an update and isn't published like an app's.
    if (is_launcher) {
      if (s.answer) offer_launcher(env, *s.answer, repo);
      continue;
    }
    if (!s.answer) continue;
    // A failure is still published but doesn't mark the app as answered. Until each app has had
    // one real answer, the catalog phase keeps its shorter recheck interval.
    if (!std::holds_alternative<LatestRelease::Failed>(s.answer->value)) {
      env.asked.answered(app->id);
    }
    publish_latest(*app, std::move(*s.answer), s.code_host, env.services, env.jobs, env.events);
  }
}

}  // namespace palevo_launcher_native::backend::main_channel
