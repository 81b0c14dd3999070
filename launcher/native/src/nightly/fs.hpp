#pragma once
// Directory handles for nightly transactions: every object is reached relative to an
// open directory, one checked name at a time, and no link is ever followed.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tovrin_atomic/io.hpp>

#include "palevo_launcher_native/nightly/nightly_error.hpp"

namespace palevo_launcher_native::nightly_fs {

template <typename T>
using Result = nightly_profile::Result<T>;
using nightly_profile::ErrorKind;
using nightly_profile::Refusal;

inline constexpr Refusal NOT_TEXTUAL{ErrorKind::Unsafe, "A Nightly path is not textual."};
inline constexpr Refusal UNSAFE_PATH{ErrorKind::Unsafe, "A Nightly transaction path is unsafe."};
inline constexpr Refusal NOT_ONE_NAME{ErrorKind::Unsafe, "A Nightly operation needs one child name."};
inline constexpr Refusal NOT_ABSOLUTE{ErrorKind::Unsafe, "A Nightly directory is not absolute and unambiguous."};
inline constexpr Refusal AMBIGUOUS{ErrorKind::Unsafe, "An ambiguous Nightly directory was refused."};
inline constexpr Refusal NON_DIRECTORY{ErrorKind::Unsafe, "A Nightly namespace contains a non-directory."};
inline constexpr Refusal NOT_REGULAR{ErrorKind::Unsafe, "A Nightly transaction file is not regular."};
inline constexpr Refusal NOT_PRIVATE{ErrorKind::Unsafe, "Nightly metadata is not a private regular file."};
inline constexpr Refusal ALIAS{ErrorKind::Unsafe, "A Nightly transaction encountered an alias, shared or non-regular file."};
inline constexpr Refusal ARRIVING_DIRECTORY{ErrorKind::Changed, "An arriving Nightly directory was preserved."};
inline constexpr Refusal ARRIVING_OBJECT{ErrorKind::Changed, "An arriving Nightly object was left unchanged."};

// Device and node numbers as decimal text. The device keeps every bit the system reports.
struct Identity {
  std::string device;
  std::string node;

  bool operator==(const Identity&) const = default;
};

// The device is the full unsigned number `stat` gives here; truncating it could make two
// file systems look alike.
Identity unix_identity(std::uint64_t device, std::uint64_t node);

// Compact {"device":"…","node":"…"}.
nlohmann::ordered_json identity_to_json(const Identity& id);
std::string identity_to_text(const Identity& id);
// The object form (both members, nothing else, strings only) or an array of two strings.
Result<Identity> identity_from_json(const nlohmann::json& value);

// The pieces of a path between its slashes, empty ones kept: "/a//b" is "", "a", "", "b".
std::vector<std::string_view> split_path(std::string_view text);

// Exactly one safe path component.
Result<void> name(std::string_view text);
// A safe relative path.
Result<void> relative(std::string_view text);

// An open file descriptor owned by the caller; closed when dropped.
using File = tovrin_atomic::File;

struct EntryInfo {
  Identity id;
  bool directory = false;
};

class Dir {
 public:
  static Result<Dir> open(std::string_view absolute);
  static Result<Dir> ensure(std::string_view absolute);

  Result<Dir> child(std::string_view child_name) const;
  Result<Dir> walk(std::string_view relative_path) const;
  Result<Dir> mkdir(std::string_view child_name) const;
  Result<File> file(std::string_view child_name, bool create_new) const;
  Result<File> update(std::string_view child_name, bool create) const;
  Result<std::optional<EntryInfo>> info(std::string_view child_name) const;
  Result<Identity> id() const;
  static Result<Identity> file_id(const File& file);
  Result<void> sync() const;
  Result<bool> prune(std::string_view child_name, const Identity& expected) const;
  Result<void> remove(std::string_view child_name, const Identity& expected, bool directory) const;
  Result<void> replace(std::string_view from, std::string_view to) const;
  // The names in the folder, without "." and "..", in no particular order.
  Result<std::vector<std::string>> entries() const;

  const std::string& path() const { return path_; }
  int fd() const { return fd_ ? fd_->fd() : -1; }

 private:
  Dir(std::string path, std::shared_ptr<File> fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  static Result<Dir> root();

  std::string path_;
  std::shared_ptr<File> fd_;
};

}  // namespace palevo_launcher_native::nightly_fs
