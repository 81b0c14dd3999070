#pragma once
// One install from a chosen release to an installed app: the checks before anything is fetched,
// the download queue, the verified download, the platform installer and the record it leaves.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/protocol.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/downloads.hpp"
#include "palevo_launcher_native/http.hpp"
#include "palevo_launcher_native/install.hpp"
#include "internal/install_nightly.hpp"
#include "palevo_launcher_native/install_destination.hpp"
#include "palevo_launcher_native/manifest.hpp"
#include "palevo_launcher_native/nightly.hpp"
#include "palevo_launcher_native/nightly_profile.hpp"
#include "palevo_launcher_native/paths.hpp"

namespace palevo_launcher_native::nightly_transaction {
class Lease;
}

namespace palevo_launcher_native::install {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::protocol::JobPhase;
using palevo_launcher_core::release::Asset;
using palevo_launcher_core::release::Release;
using palevo_launcher_core::status::Installed;

// An ordinary install's result: the manifest record of the installed app, or the install's own
// failure. A developer build's install reports in the channel's kinds (nightly_profile).
template <typename T>
using Result = std::expected<T, JobError>;

using Reporter = std::function<void(const JobPhase&)>;

// One install: the app, the release and the asset chosen for it, and what is there now.
struct Request {
  TovrinApp app;
  Release release;
  Asset asset;
  PackageKind kind = PackageKind::Dmg;
  std::optional<Installed> current;
  std::optional<manifest::Record> entry;
  // Runs right before the download; its error stops the install.
  std::function<Result<void>()> pre_download;
};

// A group of installs that share one permission prompt.
class Batch {
 public:
  explicit Batch(std::uint64_t members) : pending_(members) {}
  std::uint64_t pending() const { return pending_.load(); }
  // One member is done; never below zero.
  void leave();

 private:
  std::atomic<std::uint64_t> pending_;
};

// A job's place in a batch; dropping it leaves the batch once.
class BatchPlace {
 public:
  explicit BatchPlace(std::shared_ptr<Batch> batch) : batch_(std::move(batch)) {}
  BatchPlace(BatchPlace&& other) noexcept : batch_(std::move(other.batch_)) {}
  BatchPlace& operator=(BatchPlace&& other) noexcept;
  BatchPlace(const BatchPlace&) = delete;
  BatchPlace& operator=(const BatchPlace&) = delete;
  ~BatchPlace() { leave(); }

  void leave();
  const std::shared_ptr<Batch>& batch() const { return batch_; }

 private:
  std::shared_ptr<Batch> batch_;
};

// What the back end's install job hands the installer. `http` and `stop` are borrowed for the call.
struct Job {
  bool going_back = false;
  // Only for the Windows-installer kind when going back: its installer is downloaded first.
  std::optional<Release> older_release;
  std::optional<Asset> older_asset;
  // Filled when a failed install put the previous copy back.
  std::optional<std::filesystem::path> put_back;
  std::optional<BatchPlace> batch;
  const http::Http* http = nullptr;
  paths::Paths paths;
  const http::Stop* stop = nullptr;
  Reporter progress;
  palevo_launcher_core::protocol::InstallLocations locations;
  std::optional<std::filesystem::path> replace_approved;
  bool replace_consent = false;
  std::optional<downloads::Place> queue;

  // The system around the install; the defaults are this process's.
  Host host = Host::current();
  macos::Environment environment;
  RunningCheck is_running;                    // empty: the process table is asked
  downloads::Downloads* downloads = nullptr;  // none: the install road's own queue
  std::function<std::int64_t()> clock;        // whole Unix seconds; empty: the wall clock
};

// The developer-builds channel's side of an install.
struct NightlyChannel {
  paths::Paths paths;  // the channel's folders
  std::optional<std::filesystem::path> home;
  // The signing team every macOS developer build carries.
  std::string publisher_team = std::string(nightly_profile::MAKER_TEAM);
  nightly_transaction::Lease* lease = nullptr;
  std::function<nightly_profile::Result<void>(const manifest::Record&)> register_record;
  // The completion step; the back end passes complete_nightly_install.
  std::function<nightly_profile::Result<manifest::Record>(const std::filesystem::path&, const NightlyRequest&)> complete;
  // Checked once the download's turn has come, before anything is fetched.
  std::function<nightly_profile::Result<void>()> still_current;
};

// Installs an ordinary release: the manifest record of the installed app, or the sentence the
// window shows.
Result<manifest::Record> install_at(Request request, Job& job);

// Installs a developer build of the profile's app, in the channel's folders: the profile's checks,
// then the steps of every install, then the channel's completion.
nightly_profile::Result<manifest::Record> install_developer_build(Request request, Job& job, NightlyChannel& channel,
                                                                  const nightly_profile::Adapter& profile);
// The same for a verified developer build.
nightly_profile::Result<manifest::Record> install_nightly_at(const nightly::VerifiedRelease& build,
                                            const nightly::VerifiedArtifact& artifact,
                                            const std::optional<Installed>& current,
                                            const std::optional<manifest::Record>& entry, Job& job,
                                            NightlyChannel& channel);

struct Downloaded {
  std::filesystem::path path;
  std::string sha256;
};

// Where the asset of that name is downloaded to.
std::filesystem::path download_path(const paths::Paths& paths, std::string_view file_name);

// Fetches the asset into the download folder and checks it against its published digest.
Result<Downloaded> download(const Release& release, const Asset& asset, const http::Http& http,
                            const paths::Paths& paths, const http::Stop& stop, const Reporter& progress);

}  // namespace palevo_launcher_native::install
