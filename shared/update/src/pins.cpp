/*
 * Keeps which apps follow something other than stable releases, in a JSON file that several
 * processes may change. Loading fills a map of raw JSON values, and set edits that map while
 * noting the edit separately. Saving locks the folder, reads the file again, replays the noted
 * edits on it and writes the result atomically, so that edits by others to different apps survive.
 * Entries stay as raw JSON between load and save, so one that can't be read as a track is skipped
 * by tracks yet still written back.
 */
#include "tovrin_update/pins.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <tovrin_atomic/io.hpp>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

#include "text.hpp"
#include "tovrin_update/paths.hpp"

namespace tovrin_update::pins {
namespace {

constexpr std::string_view PINS_TARGET = "tovrin_update::pins";

// Loading treats the last three alike, as no entries, but logs a warning for Unreadable and
// Damaged. Saving merges into the file's own entries only after Ok.
enum class ReadStatus { Ok, Missing, Unreadable, Damaged };

struct ReadResult {
  ReadStatus status;
  std::map<std::string, nlohmann::json> apps;
  std::string reason;
};

// An unset variable gives none, while one set to nothing gives an empty string; callers check for
// both.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::map<std::string, nlohmann::json> to_map(const nlohmann::json& object) {
  std::map<std::string, nlohmann::json> out;
  for (const auto& [key, value] : object.items()) out.emplace(key, value);
  return out;
}

// Reads the file into a map; the reason tells why when it couldn't.
ReadResult read_file(const std::filesystem::path& path) {
  // Reads at most MAX_FILE_BYTES from a regular file and follows a symbolic link to it.
  auto read = tovrin_atomic::read_regular(path, MAX_FILE_BYTES, tovrin_atomic::Links::Follow);
  if (!read) {
    switch (read.error().kind) {
      case tovrin_atomic::ErrorKind::NotFound: return {ReadStatus::Missing, {}, {}};
      case tovrin_atomic::ErrorKind::FileTooLarge:
        return {ReadStatus::Unreadable, {}, fmt::format("the file is larger than {} bytes", MAX_FILE_BYTES)};
      default: return {ReadStatus::Unreadable, {}, std::move(read.error().message)};
    }
  }
  const std::string& bytes = *read;
  if (!tovrin_i18n::utf8::valid(bytes)) return {ReadStatus::Unreadable, {}, "stream did not contain valid UTF-8"};

  auto parsed = tovrin_json::parse(bytes);
  if (!parsed) return {ReadStatus::Damaged, {}, parsed.error().to_string()};
  const nlohmann::json* record = &*parsed;
  // Two layouts are accepted: {"apps": {...}} and an array holding just the apps object, [{...}].
  // An array of any other length counts as damaged.
  if (record->is_array()) {
    if (record->size() != 1) return {ReadStatus::Damaged, {}, "the top level array must hold exactly the apps object"};
    const auto& apps = (*record)[0];
    if (!apps.is_object()) return {ReadStatus::Damaged, {}, "\"apps\" is not an object"};
    return {ReadStatus::Ok, to_map(apps), {}};
  }
  if (!record->is_object()) return {ReadStatus::Damaged, {}, "the top level is not an object"};
  auto it = record->find("apps");
  // An object without "apps", such as {}, is a valid file with no entries, not a damaged one.
  if (it == record->end()) return {ReadStatus::Ok, {}, {}};
  if (!it->is_object()) return {ReadStatus::Damaged, {}, "\"apps\" is not an object"};
  return {ReadStatus::Ok, to_map(*it), {}};
}

// Turns every outcome into a usable map, so a bad file costs the choices but never stops the
// caller. A missing file is the normal first start and isn't logged.
std::map<std::string, nlohmann::json> checked_read(const std::filesystem::path& path) {
  auto r = read_file(path);
  switch (r.status) {
    case ReadStatus::Ok: return std::move(r.apps);
    case ReadStatus::Missing: return {};
    case ReadStatus::Unreadable:
      tovrin_log::warn(PINS_TARGET, "couldn't read {} ({}); every app follows stable releases", path.string(), r.reason);
      return {};
    case ReadStatus::Damaged:
      tovrin_log::warn(PINS_TARGET, "{} is damaged ({}); every app follows stable releases", path.string(), r.reason);
      return {};
  }
  return {};
}

// Holds an exclusive lock on a folder for the scope.
class FolderLock {
 public:
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile, which would otherwise go on
  // holding the lock after this object is gone.
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      // flock blocks until the lock is free; a signal can interrupt the wait with EINTR, and then
      // it is simply asked again.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    // Closing the descriptor also gives up the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::optional<VersionTrack> read_track(const nlohmann::json& value) { return tovrin_version::track_from_json(value); }

std::optional<std::filesystem::path> Pins::default_path(const std::filesystem::path& flatpak_info) {
  // The override counts only as an absolute path; an empty or relative value is passed over and
  // the usual places are tried.
  if (auto v = env("TOVRIN_VERSIONS_FILE"); v && !v->empty() && v->front() == '/') return std::filesystem::path(*v);
  const auto home = env("HOME");
  const bool has_home = home && !home->empty();
  std::filesystem::path data;
  std::error_code ec;
  // The error_code form reports a failed check as false instead of throwing, so that case takes
  // the branch for running outside Flatpak.
  if (std::filesystem::exists(flatpak_info, ec)) {
    // Flatpak points XDG_DATA_HOME at the app's own folder and gives the host's value in
    // HOST_XDG_DATA_HOME. Without an absolute value there, HOME=/home/user leads to
    // /home/user/.local/share.
    if (auto host = env("HOST_XDG_DATA_HOME"); host && !host->empty() && host->front() == '/') {
      data = *host;
    } else if (has_home) {
      data = std::filesystem::path(*home) / ".local" / "share";
    } else {
      return std::nullopt;
    }
  } else if (has_home) {
    data = std::filesystem::path(*home) / "Library" / "Application Support";
  } else {
    return std::nullopt;
  }
  return data / "Palevo" / "versions" / "versions.json";
}

Pins Pins::load(const std::filesystem::path& path) {
  Pins pins;
  pins.apps_ = checked_read(path);
  return pins;
}

// Changes memory only; nothing reaches the disk until save.
void Pins::set(const std::string& app_id, const VersionTrack& track) {
  std::optional<nlohmann::json> value;
  // A stable choice is the absence of an entry.
  if (!track.is_stable()) value = tovrin_version::to_json(track);
  if (value) {
    apps_[app_id] = *value;
  } else {
    apps_.erase(app_id);
  }
  // An empty value here means "remove this id". The removal has to be noted, because save starts
  // from the file's entries, where the id may still stand.
  changes_[app_id] = std::move(value);
}

// Ids come out sorted because the source is a std::map, so the same choices give the same text.
std::expected<std::string, Error> encode(const std::map<std::string, nlohmann::json>& apps) {
  // The JSON library throws when dumping a string that isn't valid UTF-8; that becomes an Encode
  // error here.
  try {
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    for (const auto& [id, value] : apps) entries[id] = nlohmann::ordered_json::parse(value.dump());
    nlohmann::ordered_json file = nlohmann::ordered_json::object();
    file["apps"] = std::move(entries);
    return file.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(Error(ErrorKind::Encode, fmt::format("couldn't encode the version choices ({})", e.what())));
  }
}

std::expected<void, Error> Pins::save(const std::filesystem::path& path) {
  // The folder must exist before it can be locked; write_atomic words the failure.
  std::error_code ec;
  const auto folder = path.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  // The lock has to cover both the read and the write below. It is taken on the folder because
  // write_atomic puts a new file in place by renaming, and a lock on the old file would not hold
  // back someone opening the new one.
  FolderLock lock(folder.empty() ? std::filesystem::path(".") : folder);

  auto current = read_file(path);
  std::map<std::string, nlohmann::json> merged;
  if (current.status == ReadStatus::Ok) {
    merged = std::move(current.apps);
    // Say this object loaded {a} and then set b, while another process saved c. The file now holds
    // {a, c}, and replaying the one change gives {a, b, c}; writing apps_ alone would drop c.
    for (const auto& [id, change] : changes_) {
      if (change) {
        merged[id] = *change;
      } else {
        merged.erase(id);
      }
    }
  } else if (current.status == ReadStatus::Missing || current.status == ReadStatus::Damaged) {
    // apps_ already includes the changes, as set applies them to both maps, so there is nothing to
    // replay.
    merged = apps_;
  } else {
    // Unreadable now: keep what this value holds rather than guess.
    merged = apps_;
  }
  auto bytes = encode(merged);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto written = paths::write_atomic(path, *bytes); !written)
    return std::unexpected(Error(ErrorKind::Write, std::move(written.error().text)));
  // Reached only after the write succeeded. An earlier return leaves apps_ and changes_ as they
  // were, so save can be called again.
  apps_ = std::move(merged);
  changes_.clear();
  return {};
}

std::vector<std::pair<std::string, VersionTrack>> Pins::tracks() const {
  std::vector<std::pair<std::string, VersionTrack>> out;
  for (const auto& [id, value] : apps_) {
    auto track = read_track(value);
    // A stable entry can still come from the file, though set never stores one, so it is filtered
    // out here too.
    if (track && !track->is_stable()) out.emplace_back(id, std::move(*track));
  }
  return out;
}

}  // namespace tovrin_update::pins
