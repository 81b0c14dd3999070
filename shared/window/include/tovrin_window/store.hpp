#pragma once
// Remembered window placements per window key, kept in one JSON file. Entries and unknown
// top-level members are carried through unchanged; only recorded changes make a write pending.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tovrin_atomic/io.hpp>
#include <tovrin_behavior/placement.hpp>

namespace tovrin_window::restore::store {

using tovrin_behavior::placement::Placement;

enum class LoadState : std::uint8_t {
  Writable,   // no file yet, or a file that was read
  Malformed,  // the file could not be read as a placement document; it is left as it is
  Unreadable, // the file could not be read at all
};

// A placement entry takes a few hundred bytes; a file past this is unreadable.
inline constexpr std::uint64_t MAX_FILE_BYTES = 1'048'576;

struct Pending {
  std::filesystem::path path;
  std::string bytes;
  std::uint64_t revision = 0;
};

class Store {
 public:
  // A store with no file: records, but never writes.
  Store() = default;
  Store(std::optional<std::filesystem::path> path, LoadState state) : path_(std::move(path)), state_(state) {}
  // Reads the file; never fails. A missing file starts empty and writable; a malformed or
  // unreadable one is logged and never overwritten.
  static Store open(std::filesystem::path path);

  std::optional<Placement> get(const std::string& key) const;
  void set(const std::string& key, const Placement& placement);
  std::optional<Pending> take_pending() const;
  // Whether a file was written.
  std::expected<bool, tovrin_atomic::IoError> save();

  bool dirty() const { return revision_ != saved_; }
  std::uint64_t revision() const { return revision_; }
  std::uint64_t saved() const { return saved_; }
  LoadState load_state() const { return state_; }
  const std::optional<std::filesystem::path>& path() const { return path_; }
  std::optional<std::string>& note() { return note_; }

 private:
  std::optional<std::filesystem::path> path_;
  LoadState state_ = LoadState::Writable;
  std::optional<std::string> note_;
  std::map<std::string, nlohmann::json> windows_;
  std::map<std::string, nlohmann::json> others_;
  std::uint64_t revision_ = 0;
  std::uint64_t saved_ = 0;
};

// The key of the root window.
inline constexpr const char* MAIN = "main";

}  // namespace tovrin_window::restore::store
