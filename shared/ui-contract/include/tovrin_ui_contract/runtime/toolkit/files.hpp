#pragma once
// Files from the operating system as the drag runtime takes them: one file of a hover or drop, and
// the inbox for files delivered outside the toolkit's drop events.

#include <gui/event.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::files {

struct OsFile {
  std::string name{};  // the path's last component, lossy UTF-8; empty when it is not a plain name
  std::string mime{};
  std::optional<std::filesystem::path> path{};
  std::shared_ptr<const std::vector<std::uint8_t>> bytes{};
  friend bool operator==(const OsFile&, const OsFile&) = default;
};

// Per viewport: ready files, or a mark that files are still arriving.
struct InboxEntry {
  bool arriving = false;
  std::vector<OsFile> files{};
};

struct Inbox {
  std::vector<std::pair<gui::ViewportId, InboxEntry>> entries{};
};

// Delivers files for the viewport (replacing a still-arriving mark), or marks them arriving.
void deliver(const gui::Context& ctx, gui::ViewportId viewport, std::vector<OsFile> files);
void mark_arriving(const gui::Context& ctx, gui::ViewportId viewport);
// The viewport's ready files, removed from the inbox; `arriving` tells a still-arriving mark.
std::vector<OsFile> take_ready(const gui::Context& ctx, gui::ViewportId viewport, bool& arriving);

// The files the toolkit reports for the viewport's pass, hovered and dropped, appended.
void pass_files(const gui::Context& ctx, gui::ViewportId viewport, std::vector<gui::HoveredFile>& hovered,
                std::vector<gui::DroppedFile>& dropped);

// A path dropped onto a window, as the toolkit's dropped file; its bytes are read on demand.
class DroppedPath {
 public:
  explicit DroppedPath(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }
  // The whole file, or the reason it can't be read. Only a regular file of at most `max_bytes`
  // is read, opened so that a pipe or device never blocks.
  std::expected<std::vector<std::uint8_t>, std::string> bytes(std::uint64_t max_bytes) const;
  // "DroppedPath" and the path's quoted form in parentheses.
  std::string debug() const;
  // The toolkit's dropped-file entry for the path.
  gui::DroppedFile entry() const;

 private:
  std::filesystem::path path_;
};

// The last component of a path as lossy UTF-8; empty for "", ".", ".." and a bare root.
std::string name_of(const std::filesystem::path& path);

}  // namespace tovrin_ui_contract::runtime::toolkit::files
