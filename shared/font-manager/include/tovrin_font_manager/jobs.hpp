#pragma once
// The font manager's work on the window's executor (gui/work.hpp). The "font-jobs" queue: its slow
// store operations, one at a time in the order asked, off the UI thread. The UI thread starts jobs,
// drains their messages each frame and may cancel any job it started; a job posts each message
// through the executor, whose waker asks for the frame that drains it. Beside it, the panel's
// one-off reads, each on a queue of its name (`spawn`).

#include "tovrin_font_manager/store.hpp"

#include <gui/work.hpp>
#include <tovrin_font_store/http.hpp>
#include <tovrin_font_store/index.hpp>
#include <tovrin_host/host.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin_font_catalog::catalog {
class Catalog;
}

#include "tovrin_font_manager/job_kind.hpp"

namespace tovrin_font_manager::panel::jobs {

using store::Conflict;
using store::Downloaded;
using store::Installer;
using store::RemoveRequest;
using store::StoreError;
using SharedIndex = std::shared_ptr<const tovrin_font_store::index::Index>;

std::string_view name(Kind kind);

// The available-to-all choice of an install request: Tovrin apps only, all apps, or what the store
// holds for the family.
enum class AllAppsChoice : std::uint8_t { No, Yes, NotChosen };

struct Install {
  std::size_t family = 0;
  SharedIndex index;
  AllAppsChoice choice = AllAppsChoice::NotChosen;
};
struct InstallFile {
  std::size_t family = 0;
  SharedIndex index;
  std::string path;
};
struct Remove {
  RemoveRequest request;
};
struct Preview {
  std::size_t family = 0;
  SharedIndex index;
};
struct SetChoice {
  std::string family;
  std::vector<std::filesystem::path> paths;
  bool choice = false;
};
struct SystemFonts {};

using Request = std::variant<Install, InstallFile, Remove, Preview, SetChoice, SystemFonts>;

// A started job, from `start` until the UI takes its done message.
struct Running {
  std::string source;
  std::string family;
  std::optional<std::string> detail;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  AllAppsChoice choice = AllAppsChoice::NotChosen;
  Kind kind = Kind::Install;
  // Setting it stops a queued job before it starts and a running download; the store is then left
  // as it was.
  tovrin_font_store::http::Cancel cancel;
};

// How an install's family fared with the system font folder.
struct Copied {
  std::optional<std::vector<Conflict>> conflicts;
  bool operator==(const Copied&) const = default;
};
struct CopyFailed {
  StoreError error;
  bool operator==(const CopyFailed&) const = default;
};
struct NotCopied {
  bool operator==(const NotCopied&) const = default;
};
using Sharing = std::variant<Copied, CopyFailed, NotCopied>;

struct Installed {
  Sharing sharing;
  // The family's files are installed, but recording its available-to-all choice failed.
  std::optional<StoreError> choice_error;
  bool operator==(const Installed&) const = default;
};
struct Removed {
  bool operator==(const Removed&) const = default;
};
struct Previewed {
  std::vector<Downloaded> files;
  bool operator==(const Previewed&) const = default;
};
struct ChoiceApplied {
  bool shared = false;
  std::optional<std::vector<Conflict>> conflicts;  // shared only
  bool operator==(const ChoiceApplied&) const = default;
};
struct SystemFontsSynced {
  std::vector<std::pair<std::string, std::vector<Conflict>>> incomplete;
  bool operator==(const SystemFontsSynced&) const = default;
};
using Finished = std::variant<Installed, Removed, Previewed, ChoiceApplied, SystemFontsSynced>;
using Outcome = std::expected<Finished, StoreError>;

struct ProgressMsg {
  std::uint64_t id = 0;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};
struct DoneMsg {
  std::uint64_t id = 0;
  Outcome outcome;
};
using Msg = std::variant<ProgressMsg, DoneMsg>;

inline constexpr const char* NO_SUCH_FAMILY = "no such family";

class Jobs {
 public:
  Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;
  // Jobs queued still run to their end; their messages go nowhere.
  ~Jobs();

  // The executor the jobs run on from now on: the first view gives its context's. Jobs queued on an
  // earlier one still run there. A call without one makes one of the jobs' own, its lanes on the job
  // service of the host it names (a thread each without a host), waking nothing; and makes it again
  // when a later call names another.
  void run_on(std::shared_ptr<gui::work::Executor> executor);
  const std::shared_ptr<gui::work::Executor>& executor() const { return executor_; }

  // Queues the request; a request naming a family outside its index is dropped, though it still
  // uses up an id. Returns the job's id when it was queued.
  std::optional<std::uint64_t> start(const tovrin_host::Host* host, std::shared_ptr<const Installer> installer,
                                     std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog, Request request);

  // Runs a one-off job of the panel's once, off the UI thread, on the executor's queue of that name
  // (made with its first job; its lanes go by the name), each job on a lane of its own, then posts
  // through the executor. A job whose lane cannot be had goes unrun, so that its owner sees the job
  // end unanswered; one queued runs even after the jobs are gone.
  void spawn(const tovrin_host::Host* host, std::string_view name, gui::work::Task job);

  // The first job, by id, for the family (ASCII case ignored) and, when both are given, the source.
  const Running* of(std::string_view source, std::string_view family) const;

  // Asks the job to stop; false when no such job is running.
  bool cancel(std::uint64_t id);

  // The messages sent since the last call, in order.
  std::vector<Msg> drain();

  struct Ended {
    std::uint64_t id = 0;
    Running job;
    Outcome outcome;
  };
  // Drains the messages into `running`: progress updates a job's bytes, a done message takes the
  // job out and returns it with its outcome.
  std::vector<Ended> poll();
  // Moves with every start and every message taken; a change made to `running` directly is not seen.
  std::uint64_t revision() const { return revision_; }

  // Started jobs whose done message the UI has not taken; the UI thread updates it from `drain`.
  std::map<std::uint64_t, Running> running;

 private:
  struct Channel {
    std::mutex mutex;
    std::deque<Msg> messages;
  };

  // Makes the jobs' own executor when no view gave one, on the host's job service.
  void own_for(const tovrin_host::Host* host);

  std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
  std::shared_ptr<gui::work::Executor> executor_;
  // The executor is the jobs' own, its lanes on this service.
  bool own_ = false;
  std::weak_ptr<tovrin_host::Jobs> own_service_;
  // Made with the first start on the executor: a person's asks, each of which runs, so nothing
  // bounds what waits.
  std::optional<gui::work::Queue> queue_;
  // The one-off jobs' queues, by name, made with the first of each.
  std::map<std::string, gui::work::Queue, std::less<>> one_offs_;
  std::uint64_t next_id_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace tovrin_font_manager::panel::jobs
