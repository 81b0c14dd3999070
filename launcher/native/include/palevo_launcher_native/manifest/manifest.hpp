#pragma once
// The launcher's record of what it installed: "installed.json" in the data folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_core/platform.hpp"

#include "tovrin_error/error.hpp"

namespace tovrin_atomic {
class AtomicFs;
}

namespace palevo_launcher_native::manifest {

using palevo_launcher_core::platform::PackageKind;

struct Record {
  std::string version;
  PackageKind kind = PackageKind::Dmg;
  std::filesystem::path path;
  std::int64_t installed_at = 0;
  std::vector<std::filesystem::path> files;
  bool needs_root = false;

  // Paths compare by their components.
  bool eq(const Record& other) const;
  Record clone() const { return *this; }
  bool operator==(const Record& other) const { return eq(other); }
};

struct InstalledRelease {
  std::string tag;
  std::string version;
  std::string package;

  bool eq(const InstalledRelease& other) const { return *this == other; }
  InstalledRelease clone() const { return *this; }
  bool operator==(const InstalledRelease&) const = default;
};

enum class ErrorKind {
  Unreadable,      // the document is not JSON or not the manifest's shape
  UnusualPath,     // a recorded path is not UTF-8, so it can't be written
  Save,            // the file could not be written
  DamagedInPlace,  // loaded from a damaged file that stays where it is, which a save would replace
  TooLarge,        // written out, the records would be longer than MAX_BYTES, which a start refuses
};
using Error = tovrin_error::Error<ErrorKind>;

struct Manifest {
  std::map<std::string, Record> apps;
  std::map<std::string, InstalledRelease> releases;

  // Never fails: what cannot be read is empty. A damaged file, or one past the size the install
  // journal allows, is kept aside (FILE + ".damaged", or ".damaged.2" and on where an earlier one is
  // kept), and the records in it that can still be read take its place: written beside it first, the
  // damaged file then linked under its aside name, and the records renamed over it, so that at every
  // moment FILE holds the damaged text or those records. A file of which nothing reads is renamed
  // aside. Where no name to keep it aside under can be had, or the records can't be written (their
  // text would pass MAX_BYTES among the causes), the file stays as it is and what is read of it
  // remembers that (`damaged_in_place`), so that no save of it or of a copy replaces the file. The
  // temporary files saves of it left when killed are removed first.
  static Manifest load(const std::filesystem::path& file);
  // As load, with the flushes, the link and the rename that keep a damaged file aside and put what was
  // read of it in its place made through `fs`.
  static Manifest load(const std::filesystem::path& file, tovrin_atomic::AtomicFs& fs);
  // Refused with DamagedInPlace for records read from a damaged file left in place: its text would
  // be nowhere; and with TooLarge for records whose text passes MAX_BYTES, which the next start would
  // take for damaged.
  [[nodiscard]] std::expected<void, Error> save(const std::filesystem::path& file) const;

  // The damaged file these records were read from, where it stays; empty for any other records.
  const std::filesystem::path& damaged_in_place() const { return damaged_in_place_; }
  // It stays because these records, written out, would pass MAX_BYTES: no free name to keep it aside
  // under would let them take its place.
  bool too_large_to_save() const { return too_large_to_save_; }

  // Only the records compare: where they were read from is not part of them.
  bool operator==(const Manifest& other) const { return apps == other.apps && releases == other.releases; }

 private:
  std::filesystem::path damaged_in_place_;
  bool too_large_to_save_ = false;
};

// The strict reader: any fault makes the whole document unreadable.
[[nodiscard]] std::expected<Manifest, Error> parse(std::string_view bytes);
// Every entry that reads on its own, from a document that the strict reader refuses.
Manifest salvage(std::string_view bytes);
// The indented form, without a final line break.
[[nodiscard]] std::expected<std::string, Error> to_indented(const Manifest& manifest);
// One record (or null) in compact form, and back.
[[nodiscard]] std::expected<std::string, Error> record_to_compact(const std::optional<Record>& record);
[[nodiscard]] std::expected<std::optional<Record>, Error> record_from_compact(std::string_view bytes);

inline constexpr std::string_view DAMAGED_SUFFIX = ".damaged";
inline constexpr std::string_view INVALID_PATH = "path contains invalid UTF-8 characters";
// The longest manifest read: the nightly channel's journal writes it up to this length, and a
// longer one is damaged.
inline constexpr std::uint64_t MAX_BYTES = 16'777'216;

}  // namespace palevo_launcher_native::manifest
