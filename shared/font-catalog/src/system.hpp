#pragma once
// The text engine's font collection, backed by the system's font service (fontconfig here),
// and the listings the catalog scan takes from it and from the font store folder.

#include <cstdint>
#include <filesystem>
#include <functional>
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

// The font service may take minutes over a font it cannot read, or never answer at all: it is
// asked on a thread of its own, one look at a time for the whole process, and what it answered
// is kept for the scans.

// The font files of the service's last answer, sorted and without repeats; none before the first.
std::shared_ptr<const std::vector<std::filesystem::path>> service_files();
// Asks the service for its fonts again, with its configuration loaded anew with `reload`; a call
// during a look asks for one more after it.
void ask_service(bool reload);
// Runs on the asking thread after each answer, until it returns false.
void listen_to_service(std::function<bool()> listener);

namespace imp {

struct StoreWalk {
  std::vector<std::filesystem::path> files;
  std::set<std::filesystem::path> seen;
  std::uint64_t entries = 0;

  void dir(const std::filesystem::path& folder, unsigned depth);
};

// The one collection of the process, shared by every catalog. A look may still be inside the font
// service when the process ends, or never come out: the record itself is never destroyed, the lock
// is never held while the service works, and at exit only a collection no look holds is closed.
struct Shared {
  std::mutex lock;
  std::unique_ptr<FontCollection> collection;  // none before the first look, and while one has it
  bool closed = false;  // after exit began: looks leave the font service alone
  std::shared_ptr<const std::vector<std::filesystem::path>> files;  // the last answer
  bool asking = false;  // a look's thread runs
  bool again = false;   // a look is wanted
  bool reload = false;  // ... with the configuration loaded anew
  std::vector<std::function<bool()>> listeners;
};
Shared& shared();

}  // namespace imp
}  // namespace tovrin_font_catalog::system
