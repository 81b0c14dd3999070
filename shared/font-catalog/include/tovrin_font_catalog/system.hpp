#pragma once
// The text engine's font collection, backed by the system's font service (fontconfig here),
// and the listings the catalog scan takes from it and from the font store folder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovrin_font_catalog::system {

class FontCollection {
 public:
  virtual ~FontCollection() = default;
  // A collection of the fonts the system's font service knows.
  static std::unique_ptr<FontCollection> from_system();

  virtual void register_file(const std::filesystem::path& path) = 0;
  virtual void update() = 0;
  virtual std::vector<std::string> family_names() = 0;
  // The sources of a family's fonts in the collection's order (none for a font held in memory);
  // none when the collection does not know the name.
  virtual std::optional<std::vector<std::optional<std::filesystem::path>>> family_fonts(const std::string& name) = 0;
};

std::vector<std::filesystem::path> font_files(const std::vector<std::string>& names, FontCollection& collection);

namespace imp {

struct StoreWalk {
  std::vector<std::filesystem::path> files;
  std::set<std::filesystem::path> seen;
  std::uint64_t entries = 0;

  void dir(const std::filesystem::path& folder, unsigned depth);
};

// The one collection of the process, shared by every catalog. A background scan may still be
// inside the font service when the process ends: the record itself is never destroyed, and at
// exit the collection is closed only once a scan in progress lets go of the lock.
struct Shared {
  std::mutex lock;
  std::unique_ptr<FontCollection> collection;
  bool closed = false;  // after exit began: scans leave the font service alone
};
Shared& shared();

}  // namespace imp
}  // namespace tovrin_font_catalog::system
