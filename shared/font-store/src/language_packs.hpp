#pragma once
// The suite apps' language packs in the store folder, as far as this program touches them:
// reading "language-packs.json" and finishing committed removals when the store lock is taken.

#include <tovrin_atomic/io.hpp>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_store::language_packs {

struct InstalledLanguagePack {
  std::string locale;
  std::string name;
  std::string release;
  std::string version;
  std::string licence;
  std::string sha256;
  std::uint64_t size = 0;
  bool operator==(const InstalledLanguagePack&) const = default;
};

struct Installed {
  std::uint32_t version = 0;
  std::vector<InstalledLanguagePack> packs;
  std::vector<std::string> committed_removals;
  bool operator==(const Installed&) const = default;
};

// Strict reading of "language-packs.json"; none when the text is not a valid record.
std::optional<Installed> parse_installed(std::string_view text);
// The string elements of "committed_removals" when it is an array; empty for anything else.
std::vector<std::string> read_receipts(const nlohmann::json& value);

inline constexpr std::uint64_t MAX_RECORD_BYTES = 4'194'304;
// Committed removals deleted each time the lock is taken.
inline constexpr std::uint64_t REMOVALS_PER_LOCK = 4;

}  // namespace tovrin_font_store::language_packs

namespace tovrin_font_store::language_packs::removal {

// Directory handles of the store folder, its "language-packs" and that folder's ".removing";
// the inner two are opened beneath their parent's handle without following links.
class PackRemovalRoot {
 public:
  static tovrin_atomic::IoResult<PackRemovalRoot> open(const std::filesystem::path& store_root);

  int store_fd() const { return store_.fd(); }
  int packs_fd() const { return packs_.fd(); }
  int removing_fd() const { return removing_.fd(); }

  // Deletes one entry of ".removing" with everything beneath it; a link is removed as a link.
  tovrin_atomic::IoResult<> remove_entry(std::string_view name) const;

 private:
  PackRemovalRoot() = default;
  tovrin_atomic::File store_;
  tovrin_atomic::File packs_;
  tovrin_atomic::File removing_;
};

// The rotation over committed removals kept between locks.
struct Cursor {
  std::uint64_t next = 0;
  std::uint64_t end = 0;
};

// Deletes the next committed removals in rotation; problems are logged or ignored, never returned.
void clean_up(const std::filesystem::path& store_root, Cursor& cursor);

}  // namespace tovrin_font_store::language_packs::removal
