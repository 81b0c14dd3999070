/*
 * Runs font installs, removals, previews and sharing changes away from the caller, and reports
 * back through messages. `start` records a job in `running` and submits it to a queue; the job
 * calls `run`, which does the work through the `Installer`, and sends progress and one final
 * message into a mutex-guarded channel. The caller empties that channel with `poll`, which updates
 * the records and hands back the jobs that ended. Jobs never touch `running` themselves, so the
 * channel is the one place where the two sides meet. `spawn` runs unrelated one-off tasks on the
 * same executor, without records or messages.
 */
#include "tovrin_font_manager/jobs.hpp"

#include "ascii_case.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_store/store.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace tovrin_font_manager::panel::jobs {
namespace {

namespace index = tovrin_font_store::index;
using tovrin_font_store::http::Cancel;

// Null covers both a missing index and a position past the end: with 3 families, position 3 gives
// null. The pointer is into the index, so it is good only while a shared handle to that index is
// held, as the request does.
const index::Family* family_at(const SharedIndex& index, std::size_t position) {
  if (!index || position >= index->families.size()) return nullptr;
  return &index->families[position];
}

std::uint64_t listed_size(const index::Family& family) {
  std::uint64_t total = 0;
  for (const auto& file : family.files) total += file.size;
  return total;
}

std::unexpected<StoreError> no_such_family() { return std::unexpected(StoreError{NO_SUCH_FAMILY}); }

// What follows a successful install: the family's available-to-all choice, and its copy into the
// system font folder when the choice is on. The install itself stands whatever happens here.
Outcome after_install(const Installer& installer, const std::string& family, AllAppsChoice requested) {
  // Without system support the choice is neither asked for nor recorded, and the install still
  // counts as a success.
  if (!installer.available_to_all_supported()) return Installed{NotCopied{}, std::nullopt};
  // An explicit yes or no wins; otherwise the installer says whether the family is already shared.
  const bool choice = requested == AllAppsChoice::NotChosen ? installer.shares(family, {}) : requested == AllAppsChoice::Yes;
  // When the choice cannot be recorded, no copy is attempted, and the error travels inside the
  // successful result instead of replacing it.
  if (auto recorded = installer.set_available_to_all_choice(family, {}, choice); !recorded)
    return Installed{NotCopied{}, recorded.error()};
  if (!choice) return Installed{NotCopied{}, std::nullopt};
  auto made = installer.make_available(family, {});
  if (!made) return Installed{CopyFailed{made.error()}, std::nullopt};
  return Installed{Copied{std::move(*made)}, std::nullopt};
}

Outcome run(const Request& request, const Installer& installer, const store::ProgressFn& progress,
            const Cancel& cancel) {
  // A job cancelled while it waited in the queue ends here, before any work is done.
  if (cancel.is_set()) return std::unexpected(store::err(tovrin_font_store::store::Error::cancelled()));
  // One overload per kind of request, so a new kind does not compile until it is handled here. The
  // members are references, which is fine because the visitor lives only for the `visit` call.
  struct Visitor {
    const Installer& installer;
    const store::ProgressFn& progress;
    const Cancel& cancel;

    Outcome operator()(const Install& r) const {
      const auto* family = family_at(r.index, r.family);
      if (!family) return no_such_family();
      if (auto done = installer.install(*r.index, *family, progress, cancel); !done)
        return std::unexpected(done.error());
      return after_install(installer, family->family, r.choice);
    }
    Outcome operator()(const InstallFile& r) const {
      const auto* family = family_at(r.index, r.family);
      if (!family) return no_such_family();
      if (auto done = installer.install_file(*r.index, *family, r.path, progress, cancel); !done)
        return std::unexpected(done.error());
      // A single-file install carries no choice of its own, so the family's present sharing state
      // decides.
      return after_install(installer, family->family, AllAppsChoice::NotChosen);
    }
    Outcome operator()(const Remove& r) const {
      if (auto done = installer.remove(r.request); !done) return std::unexpected(done.error());
      return Removed{};
    }
    Outcome operator()(const Preview& r) const {
      const auto* family = family_at(r.index, r.family);
      if (!family) return no_such_family();
      auto files = installer.download(*r.index, *family, progress, cancel);
      if (!files) return std::unexpected(files.error());
      return Previewed{std::move(*files)};
    }
    Outcome operator()(const SetChoice& r) const {
      // The choice is recorded before any copy is made or withdrawn, and nothing here takes it
      // back if the later step fails.
      if (auto recorded = installer.set_available_to_all_choice(r.family, r.paths, r.choice); !recorded)
        return std::unexpected(recorded.error());
      if (r.choice) {
        auto made = installer.make_available(r.family, r.paths);
        if (!made) return std::unexpected(made.error());
        return ChoiceApplied{true, std::move(*made)};
      }
      if (auto withdrawn = installer.withdraw(r.family, r.paths); !withdrawn) return std::unexpected(withdrawn.error());
      return ChoiceApplied{false, std::nullopt};
    }
    Outcome operator()(const SystemFonts&) const {
      SystemFontsSynced synced;
      for (const auto& [family, paths] : installer.store_families()) {
        // A family is skipped when it is marked available and nothing is missing. One that is
        // marked but has missing files goes on to the sharing check and is copied again.
        if (installer.is_available_to_all(family, paths) && installer.not_yet_available(family, paths).empty())
          continue;
        if (!installer.shares(family, paths)) continue;
        auto made = installer.make_available(family, paths);
        // The first failed copy ends the sweep and becomes the whole outcome.
        if (!made) return std::unexpected(made.error());
        // Success may still carry a value, which is kept per family under `incomplete`.
        if (*made) synced.incomplete.emplace_back(family, std::move(**made));
      }
      return synced;
    }
  };
  return std::visit(Visitor{installer, progress, cancel}, request);
}

// Fills in what can be shown before the job has sent anything. The index and position are used
// unchecked, so `start` must have found the family first.
Running running_for(const Request& request) {
  Running r;
  r.choice = AllAppsChoice::NotChosen;
  std::visit(
      [&](const auto& q) {
        using T = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<T, Install> || std::is_same_v<T, Preview>) {
          const auto& family = q.index->families[q.family];
          r.source = family.source;
          r.family = family.family;
          r.total = listed_size(family);
          r.kind = std::is_same_v<T, Install> ? Kind::Install : Kind::Preview;
          if constexpr (std::is_same_v<T, Install>) r.choice = q.choice;
        } else if constexpr (std::is_same_v<T, InstallFile>) {
          const auto& family = q.index->families[q.family];
          r.source = family.source;
          r.family = family.family;
          r.detail = q.path;
          const auto file = std::find_if(family.files.begin(), family.files.end(),
                                         [&](const index::FontFile& f) { return f.path == q.path; });
          // A path the family does not list gives a total of 0 here; the job itself still runs,
          // and its progress messages replace the total.
          r.total = file == family.files.end() ? 0 : file->size;
          r.kind = Kind::Install;
        } else if constexpr (std::is_same_v<T, Remove>) {
          r.family = q.request.family;
          // Only the first path is shown when part of a family is removed; a whole-family removal
          // has no detail.
          if (!q.request.whole_family && !q.request.paths.empty()) r.detail = q.request.paths.front().string();
          r.kind = Kind::Remove;
        } else if constexpr (std::is_same_v<T, SetChoice>) {
          r.family = q.family;
          r.kind = Kind::SystemFonts;
        } else {
          r.kind = Kind::SystemFonts;
        }
      },
      request);
  return r;
}

// Without a window's executor: lanes on the host's job service, or threads of their own.
std::shared_ptr<gui::work::Executor> own_executor(const tovrin_host::Host* host) {
  gui::work::Executor::Options options;
  if (host && host->jobs) {
    // Held weakly: a job service that holds lanes (a test's) holds the executor they share.
    options.spawn = [service = std::weak_ptr<tovrin_host::Jobs>(host->jobs)](std::string_view name,
                                                                             gui::work::Lane lane) {
      if (const auto jobs = service.lock()) jobs->spawn(std::string(name), std::move(lane));
    };
  }
  return std::make_shared<gui::work::Executor>(std::move(options));
}

}  // namespace

std::string_view name(Kind kind) {
  switch (kind) {
    case Kind::Install: return "Install";
    case Kind::Remove: return "Remove";
    case Kind::Preview: return "Preview";
    case Kind::SystemFonts: return "SystemFonts";
  }
  // Reached only by a value outside the enumerators.
  return "Install";
}

Jobs::Jobs() = default;

Jobs::~Jobs() {
  if (queue_) queue_->close_when_done();
  for (auto& [name, queue] : one_offs_) queue.close_when_done();
}

// Queues belong to the executor that made them, so both kinds are closed and dropped before the
// executor changes; later calls to `start` and `spawn` make new ones. Passing the current executor
// leaves everything as it is.
void Jobs::run_on(std::shared_ptr<gui::work::Executor> executor) {
  if (executor == executor_) return;
  if (queue_) queue_->close_when_done();
  queue_.reset();
  for (auto& [name, queue] : one_offs_) queue.close_when_done();
  one_offs_.clear();
  executor_ = std::move(executor);
  own_ = false;
}

void Jobs::own_for(const tovrin_host::Host* host) {
  const std::shared_ptr<tovrin_host::Jobs> service = host ? host->jobs : nullptr;
  // An executor given through `run_on` is kept whatever the host is. One made here is kept only
  // while the host's job service is the same; without a service both sides compare as null, so it
  // is kept as well.
  if (executor_ && (!own_ || own_service_.lock() == service)) return;
  run_on(own_executor(host));
  // Must follow `run_on`, which clears the flag.
  own_ = true;
  own_service_ = service;
}

void Jobs::spawn(const tovrin_host::Host* host, std::string_view name, gui::work::Task job) {
  own_for(host);
  // Tasks of one name share a queue, made on first use. `own_for` has to come first, because it
  // may clear this map along with the old executor.
  auto at = one_offs_.find(name);
  if (at == one_offs_.end()) {
    at = one_offs_
             .emplace(std::string(name), executor_->queue({.name = std::string(name),
                                                           .limit = std::numeric_limits<std::size_t>::max(),
                                                           .drop_with_lane = true}))
             .first;
  }
  (void)at->second.submit([job = std::move(job), executor = std::weak_ptr<gui::work::Executor>(executor_)]() mutable {
    job();
    // Destroys the task and what it captured before the wake-up, so whoever is woken finds those
    // things already released.
    job = nullptr;
    if (const auto posted = executor.lock()) posted->post();
  });
}

std::optional<std::uint64_t> Jobs::start(const tovrin_host::Host* host, std::shared_ptr<const Installer> installer,
                                         std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog,
                                         Request request) {
  // The revision and the id move on even when the request is refused below, so ids can have gaps.
  ++revision_;
  const std::uint64_t id = next_id_++;
  const bool in_range = std::visit(
      [](const auto& q) {
        using T = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<T, Install> || std::is_same_v<T, InstallFile> || std::is_same_v<T, Preview>)
          return family_at(q.index, q.family) != nullptr;
        else
          return true;
      },
      request);
  // A refused request leaves no record and sends no message; the empty result is the only sign of
  // it.
  if (!in_range) return std::nullopt;

  Running record = running_for(request);
  // Taken before the record is moved into `running`, since the job needs it too.
  const Cancel cancel = record.cancel;
  // Recorded before the job is submitted, so even its first message finds a record in `poll`.
  running.emplace(id, std::move(record));

  own_for(host);
  if (!queue_) queue_.emplace(executor_->queue({.name = "font-jobs"}));
  // Held weakly: the jobs of a queue let go of still run, and hold no executor that would hold them.
  gui::work::Task job = [channel = std::weak_ptr<Channel>(channel_), request = std::move(request),
                         executor = std::weak_ptr<gui::work::Executor>(executor_), installer = std::move(installer),
                         catalog = std::move(catalog), id, cancel]() mutable {
    // Each message is in the channel and its lock released before it is posted. The window is woken
    // at once for progress, and for the done message once the job has let go of what it holds.
    auto send = [&](Msg msg, bool last) {
      // If the channel is gone the message is dropped and the job carries on.
      if (auto open = channel.lock()) {
        std::lock_guard guard(open->mutex);
        open->messages.push_back(std::move(msg));
      }
      if (const auto posted = executor.lock()) {
        if (last) posted->post();
        else posted->post_now();
      }
    };
    const store::ProgressFn progress = [&](store::Progress p) { send(ProgressMsg{id, p.done, p.total}, false); };
    Outcome outcome = run(request, *installer, progress, cancel);
    // The catalog is rescanned only after a successful install or removal, and before the done
    // message is sent, so a caller who sees the job end knows the rescan has already been
    // requested.
    if (outcome && catalog &&
        (std::holds_alternative<Installed>(*outcome) || std::holds_alternative<Removed>(*outcome)))
      catalog->rescan();
    send(DoneMsg{id, std::move(outcome)}, true);
  };
  (void)queue_->submit(std::move(job));
  return id;
}

const Running* Jobs::of(std::string_view source, std::string_view family) const {
  for (const auto& [id, job] : running) {
    if (!detail::equal_ignoring_ascii_case(job.family, family)) continue;
    // An empty source on either side matches any. Removals and sharing changes record no source,
    // so they are found by family name alone, compared without regard to ASCII case.
    if (!source.empty() && !job.source.empty() && job.source != source) continue;
    return &job;
  }
  return nullptr;
}

// Only raises the flag. The record stays in `running` until `poll` reads the job's final message,
// and that outcome may still be a success if the work was already finished. False means no such
// job is recorded.
bool Jobs::cancel(std::uint64_t id) {
  const auto it = running.find(id);
  if (it == running.end()) return false;
  it->second.cancel.set();
  return true;
}

std::vector<Msg> Jobs::drain() {
  std::lock_guard guard(channel_->mutex);
  std::vector<Msg> out(std::make_move_iterator(channel_->messages.begin()),
                       std::make_move_iterator(channel_->messages.end()));
  // Moving the messages out leaves empty shells behind, so they must be cleared before the lock is
  // released or the next drain would return them again.
  channel_->messages.clear();
  return out;
}

std::vector<Jobs::Ended> Jobs::poll() {
  std::vector<Ended> ended;
  for (auto& msg : drain()) {
    // Counts each message, including one whose job is no longer recorded.
    ++revision_;
    if (const auto* p = std::get_if<ProgressMsg>(&msg)) {
      if (auto it = running.find(p->id); it != running.end()) {
        it->second.done = p->done;
        it->second.total = p->total;
      }
      continue;
    }
    auto& done = std::get<DoneMsg>(msg);
    auto it = running.find(done.id);
    if (it == running.end()) continue;
    // The record is moved out before the erase, so the caller gets its last known state along with
    // the outcome.
    ended.push_back(Ended{done.id, std::move(it->second), std::move(done.outcome)});
    running.erase(it);
  }
  return ended;
}

}  // namespace tovrin_font_manager::panel::jobs
