#pragma once
// What one install is asked to do: the app, the release and the asset chosen for it (`Request`),
// and how it runs — its download place, stop switch, progress and the system around it (`Job`).
// The back end's job builds both and hands them to the installer seam as they are.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/protocol.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/install/downloads.hpp"
#include "palevo_launcher_native/install/install.hpp"
#include "palevo_launcher_native/install/install_destination.hpp"
#include "palevo_launcher_native/install/install_error.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"
#include "palevo_launcher_native/net/http.hpp"

namespace palevo_launcher_native::install {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::protocol::JobPhase;
using palevo_launcher_core::release::Asset;
using palevo_launcher_core::release::Release;
using palevo_launcher_core::status::Installed;

// An ordinary install's result: the manifest record of the installed app, or the install's own
// failure. A nightly build's install reports in the channel's kinds (nightly_profile).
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

}  // namespace palevo_launcher_native::install
