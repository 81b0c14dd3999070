/*
 * Keeps window placements by key in memory and writes them back to one JSON file. Store::open
 * reads the file and settles a load state, set merges changes and raises revision_, and save
 * writes what take_pending builds, then moves saved_ up. A write is due only while the two
 * counters differ, and only a store with a path and the Writable state produces one. Content the
 * store does not use is carried through to the next write.
 */
#include "tovrin_window/store.hpp"

#include <tovrin_atomic/atomic.hpp>
#include <tovrin_json/json.hpp>
#include <tovrin_log/log.hpp>

namespace tovrin_window::restore::store {

namespace {

const tovrin_log::Logger LOG{"tovrin_window::restore::store"};

// The entry as the behaviour library reads it, with the members a stored entry may leave out.
std::optional<Placement> read_entry(nlohmann::json entry) {
  // An entry that is not an object, such as the array form, gets no defaults and goes to from_json
  // as it stands.
  if (entry.is_object()) {
    // There is no sensible default for the window's rectangle, so an entry without it counts as
    // absent.
    if (!entry.contains("normal")) return std::nullopt;
    if (!entry.contains("scale")) entry["scale"] = 1.0;
    if (!entry.contains("zoom")) entry["zoom"] = 1.0;
    if (!entry.contains("maximized")) entry["maximized"] = false;
    if (!entry.contains("fullscreen")) entry["fullscreen"] = false;
  }
  auto placement = tovrin_behavior::placement::from_json(entry);
  if (!placement) return std::nullopt;
  return *placement;
}

}  // namespace

Store Store::open(std::filesystem::path path) {
  // A FIFO or device put at the path is refused on the open descriptor, never waited on.
  auto text = tovrin_atomic::read_regular(path, MAX_FILE_BYTES, tovrin_atomic::Links::Follow);
  if (!text) {
    const auto kind = text.error().kind;
    // A missing file is an ordinary first start, so the store begins empty and may create it.
    // Other read errors give Unreadable, which keeps take_pending from replacing a file whose
    // content was never seen.
    if (kind == tovrin_atomic::ErrorKind::NotFound || kind == tovrin_atomic::ErrorKind::NotADirectory)
      return Store(std::move(path), LoadState::Writable);
    LOG.warn("{}: the window placement file cannot be read: {}", path.string(), text.error().message);
    return Store(std::move(path), LoadState::Unreadable);
  }
  auto doc = tovrin_json::parse(*text, {.allow_duplicate_members = false, .max_depth = 128});
  const char* problem = nullptr;
  if (!doc) {
    LOG.warn("{}: the window placement file is malformed: {}", path.string(), doc.error().to_string());
    return Store(std::move(path), LoadState::Malformed);
  }
  if (!doc->is_object()) problem = "it is not an object";
  else if (doc->contains("windows") && !(*doc)["windows"].is_object()) problem = "\"windows\" is not an object";
  if (problem != nullptr) {
    LOG.warn("{}: the window placement file is malformed: {}", path.string(), problem);
    return Store(std::move(path), LoadState::Malformed);
  }
  Store store(std::move(path), LoadState::Writable);
  for (auto& [key, value] : doc->items()) {
    if (key == "windows") {
      // Entries are stored as raw JSON and checked only in get, so one bad entry does not spoil
      // the rest of the file.
      for (auto& [window, entry] : value.items()) store.windows_.emplace(window, entry);
    } else if (key != "schema_version") {
      store.others_.emplace(key, value);
    }
  }
  return store;
}

std::optional<Placement> Store::get(const std::string& key) const {
  auto it = windows_.find(key);
  if (it == windows_.end()) return std::nullopt;
  return read_entry(it->second);
}

void Store::set(const std::string& key, const Placement& placement) {
  // A placement that cannot be repaired changes nothing, not even the revision.
  auto repaired = placement.repaired();
  if (!repaired) return;
  const nlohmann::json fresh = tovrin_behavior::placement::to_json(*repaired);
  auto it = windows_.find(key);
  nlohmann::json entry;
  if (it != windows_.end() && it->second.is_object()) {
    entry = it->second;
    // Members are overlaid one by one, so those in the stored entry that the fresh object lacks
    // survive.
    for (auto& [name, value] : fresh.items()) entry[name] = value;
  } else {
    entry = fresh;
  }
  // Setting an equal placement leaves the revision alone and so causes no write.
  if (it != windows_.end() && it->second == entry) return;
  windows_[key] = std::move(entry);
  ++revision_;
}

// Builds the bytes without marking them as saved, so repeated calls give the same revision until
// save succeeds.
std::optional<Pending> Store::take_pending() const {
  if (!path_ || state_ != LoadState::Writable || revision_ == saved_) return std::nullopt;
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : others_) doc[key] = value;
  doc["schema_version"] = 1;
  nlohmann::json windows = nlohmann::json::object();
  for (const auto& [key, value] : windows_) windows[key] = value;
  doc["windows"] = std::move(windows);
  std::string bytes;
  // dump throws on strings that are not valid UTF-8; the change then stays in memory with nothing
  // to write.
  try {
    bytes = doc.dump(2);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  bytes += '\n';
  return Pending{*path_, std::move(bytes), revision_};
}

std::expected<bool, tovrin_atomic::IoError> Store::save() {
  auto pending = take_pending();
  if (!pending) return false;
  if (pending->path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(pending->path.parent_path(), ec);
    if (ec) return std::unexpected(tovrin_atomic::IoError::from_errno(ec.value()));
  }
  tovrin_atomic::RealFs fs;
  const auto* data = reinterpret_cast<const std::byte*>(pending->bytes.data());
  auto written = tovrin_atomic::WriteOptions{.default_permissions = false}.atomic_write_custom(
      fs, 0, 0, pending->path, std::span<const std::byte>(data, pending->bytes.size()));
  if (!written) return std::unexpected(written.error());
  // saved_ moves only after the write succeeded. The max keeps it from going back and the min from
  // passing revision_: with saved_ 3, and 5 for both the pending and current revision, it becomes
  // 5.
  saved_ = std::max(saved_, std::min(pending->revision, revision_));
  return true;
}

}  // namespace tovrin_window::restore::store
