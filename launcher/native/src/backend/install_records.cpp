#include "backend/install_records.hpp"

#include <tovrin_log/log.hpp>

#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend {

void InstallRecords::load() {
  manifest::Manifest read = manifest::Manifest::load(file_);
  std::lock_guard lock(mutex_);
  records_ = std::move(read);
}

bool InstallRecords::blocked() const {
  std::lock_guard lock(mutex_);
  return !records_.damaged_in_place().empty();
}

std::string InstallRecords::problem() const {
  std::lock_guard lock(mutex_);
  return records_.too_large_to_save() ? protocol::install_record_too_large(file_.string())
                                      : protocol::install_record_damaged(file_.string());
}

InstallRecords::Saving InstallRecords::before_change() {
  std::lock_guard lock(mutex_);
  if (records_.damaged_in_place().empty()) return Saving::Ready;
  // Nothing was changed while blocked, so what the file holds now is the whole truth.
  records_ = manifest::Manifest::load(file_);
  return records_.damaged_in_place().empty() ? Saving::Freed : Saving::Blocked;
}

manifest::Manifest InstallRecords::copy() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::optional<manifest::Record> InstallRecords::record(std::string_view app) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.apps.find(std::string(app));
  if (it == records_.apps.end()) return std::nullopt;
  return it->second;
}

bool InstallRecords::has_record(std::string_view app) const {
  std::lock_guard lock(mutex_);
  return records_.apps.contains(std::string(app));
}

std::optional<manifest::InstalledRelease> InstallRecords::put_back(std::string_view app) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.releases.find(std::string(app));
  if (it == records_.releases.end()) return std::nullopt;
  return it->second;
}

void InstallRecords::replace(manifest::Manifest records) {
  std::lock_guard lock(mutex_);
  take(std::move(records));
}

void InstallRecords::replace_unless_changed(const manifest::Manifest& read, manifest::Manifest records) {
  std::lock_guard lock(mutex_);
  if (records_.apps == read.apps) take(std::move(records));
}

void InstallRecords::take(manifest::Manifest records) {
  // Only the records: a damaged file that the load left in place stays unsaved over until the
  // next load, whatever was read elsewhere.
  records_.apps = std::move(records.apps);
  records_.releases = std::move(records.releases);
}

void InstallRecords::remember_put_back(std::string_view app, manifest::InstalledRelease entry) {
  std::lock_guard lock(mutex_);
  const auto it = records_.releases.find(std::string(app));
  if (it != records_.releases.end() && it->second == entry) return;
  records_.releases.insert_or_assign(std::string(app), std::move(entry));
  save_locked();
}

void InstallRecords::settle_install(std::string_view app, const std::optional<manifest::Record>& record) {
  const std::string id(app);
  std::lock_guard lock(mutex_);
  bool changed = false;
  if (record) {
    const auto it = records_.apps.find(id);
    changed = it == records_.apps.end() || !(it->second == *record);
    records_.apps.insert_or_assign(id, *record);
  } else {
    changed = records_.apps.erase(id) > 0;
  }
  changed = records_.releases.erase(id) > 0 || changed;
  if (changed) save_locked();
}

void InstallRecords::forget(std::string_view app) {
  const std::string id(app);
  std::lock_guard lock(mutex_);
  const bool had = records_.releases.erase(id) + records_.apps.erase(id);
  if (had) save_locked();
}

void InstallRecords::save_locked() const {
  if (auto saved = records_.save(file_); !saved)
    tovrin_log::warn(LOG_TARGET, "couldn't save the install record: {}", saved.error().message());
}

}  // namespace palevo_launcher_native::backend
