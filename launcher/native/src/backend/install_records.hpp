#pragma once
// A back end's install records (installed.json): which copies it installed, and which installed
// release each app can be put back to. The records are reached only through these operations, and
// every change made here is saved before the lock is released. Records read from a damaged file that
// could not be kept aside can't be saved, so a job asks `before_change` first and changes nothing
// while they are blocked: what is held is always what a later start reads.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "backend/lock_rank.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"

namespace palevo_launcher_native::backend {

class InstallRecords {
 public:
  explicit InstallRecords(std::filesystem::path file) : file_(std::move(file)) {}
  InstallRecords(const InstallRecords&) = delete;
  InstallRecords& operator=(const InstallRecords&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // Reads the file again; what cannot be read is empty. A damaged file that could not be kept
  // aside is never saved over until the next load.
  void load();
  // The records were read from a damaged file that stays where it is, so no change can be saved.
  bool blocked() const;
  // The sentence the window shows while they are blocked: why the file stays where it is.
  std::string problem() const;

  // Whether a change made now is saved. While blocked, the file is read again first: once a name to
  // keep it aside under is free, the load keeps it aside and these records are what it read
  // (`Freed`: this call unblocked them).
  enum class Saving { Ready, Freed, Blocked };
  Saving before_change();

  manifest::Manifest copy() const;
  std::optional<manifest::Record> record(std::string_view app) const;
  bool has_record(std::string_view app) const;
  // The installed release kept for putting the app back, if one is kept.
  std::optional<manifest::InstalledRelease> put_back(std::string_view app) const;

  // Takes records that were written elsewhere (the nightly channel's lease saves its own).
  void replace(manifest::Manifest records);
  // As `replace`, unless the apps' records changed since `read` was copied: a job that changed
  // them meanwhile knows better.
  void replace_unless_changed(const manifest::Manifest& read, manifest::Manifest records);

  // Keeps the release the app can be put back to.
  void remember_put_back(std::string_view app, manifest::InstalledRelease entry);
  // An install job's result: the app's new record, or none; the release kept for putting it back
  // is done with either way.
  void settle_install(std::string_view app, const std::optional<manifest::Record>& record);
  // Forgets everything recorded for the app.
  void forget(std::string_view app);

 private:
  void take(manifest::Manifest records);
  void save_locked() const;

  const std::filesystem::path file_;
  mutable RankedMutex<LockRank::Leaf> mutex_;
  manifest::Manifest records_;  // as loaded, with the damaged file it may have left in place
};

}  // namespace palevo_launcher_native::backend
