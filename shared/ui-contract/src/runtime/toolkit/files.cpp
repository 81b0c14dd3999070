/*
 * Holds dropped files in an inbox with one entry per viewport, and reads the bytes behind a
 * dropped path. mark_arriving flags an entry, deliver clears the flag and adds the files, and
 * take_ready hands them over once the flag is clear. pass_files stands apart from the inbox and
 * copies the toolkit's own raw input. A dropped path is opened only when its bytes are asked for.
 */
#include "tovrin_ui_contract/runtime/toolkit/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <tovrin_i18n/utf8.hpp>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::toolkit::files {

namespace {

// Runs `f` once, on the viewport's entry or on a new empty one. The entry is only lent for the
// call, since take_ready may erase it later.
template <class F>
void with_inbox_entry(const gui::Context& ctx, gui::ViewportId viewport, F&& f) {
  memory::Service<Inbox>::run(ctx, [&](Inbox& inbox) noexcept {
    for (auto& [id, entry] : inbox.entries) {
      if (id == viewport) return f(entry);
    }
    f(inbox.entries.emplace_back(viewport, InboxEntry{}).second);
  });
}

}  // namespace

// Adds to files still waiting from an earlier delivery. A prior mark_arriving isn't required.
void deliver(const gui::Context& ctx, gui::ViewportId viewport, std::vector<OsFile> files) {
  with_inbox_entry(ctx, viewport, [&](InboxEntry& e) noexcept {
    e.arriving = false;
    for (auto& f : files) e.files.push_back(std::move(f));
  });
}

// Holds back files already in the entry too, until the next deliver.
void mark_arriving(const gui::Context& ctx, gui::ViewportId viewport) {
  with_inbox_entry(ctx, viewport, [](InboxEntry& e) noexcept { e.arriving = true; });
}

// An empty result with `arriving` true means ask again later; with it false, nothing is waiting.
std::vector<OsFile> take_ready(const gui::Context& ctx, gui::ViewportId viewport, bool& arriving) {
  std::vector<OsFile> out;
  arriving = false;
  memory::Service<Inbox>::run(ctx, [&](Inbox& inbox) noexcept {
    for (auto it = inbox.entries.begin(); it != inbox.entries.end(); ++it) {
      if (it->first != viewport) continue;
      if (it->second.arriving) {
        arriving = true;
      } else {
        out = std::move(it->second.files);
        // The iterator is invalid after the erase, so the loop must end here.
        inbox.entries.erase(it);
      }
      return;
    }
  });
  return out;
}

// Appends to both lists without clearing them.
void pass_files(const gui::Context& ctx, gui::ViewportId viewport, std::vector<gui::HoveredFile>& hovered,
                std::vector<gui::DroppedFile>& dropped) {
  ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(viewport);
    if (vs == nullptr) return;
    hovered.insert(hovered.end(), vs->input.raw.hovered_files.begin(), vs->input.raw.hovered_files.end());
    dropped.insert(dropped.end(), vs->input.raw.dropped_files.begin(), vs->input.raw.dropped_files.end());
  });
}

std::string name_of(const std::filesystem::path& path) {
  const std::filesystem::path last = path.filename();
  const std::string raw = last.native();
  // A path that ends in a slash or in ".." has no usable name and gives an empty string.
  if (raw.empty() || raw == "." || raw == "..") return {};
  return tovrin_i18n::utf8::lossy(raw, tovrin_i18n::utf8::Replacement::EachByte);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::files


namespace tovrin_ui_contract::runtime::toolkit::files {

namespace {

std::string dropped_error(const std::filesystem::path& path, const char* what) {
  return fmt::format("couldn't read the dropped file {}: {}", path.string(), what);
}

// Closes the descriptor on each return path. It must not be copied, or the same descriptor would
// be closed twice.
struct DroppedFd {
  int fd = -1;
  ~DroppedFd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> DroppedPath::bytes(std::uint64_t max_bytes) const {
  // Non-blocking, so that a FIFO dropped onto the window cannot hang the UI thread on open.
  DroppedFd file{::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return std::unexpected(dropped_error(path_, std::strerror(errno)));
  struct stat st {};
  // Asks the open descriptor, not the path, so the type and size belong to the file that is read.
  if (::fstat(file.fd, &st) != 0) return std::unexpected(dropped_error(path_, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(dropped_error(path_, "it isn't a regular file"));
  // Checked before the buffer is allocated, so the limit also bounds memory.
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    return std::unexpected(dropped_error(path_, "it is larger than the clipboard's read limit"));
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // A read may return less than asked, so it repeats until the buffer is full; an interrupted call
  // is retried.
  while (got < out.size()) {
    const ssize_t n = ::read(file.fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(dropped_error(path_, std::strerror(errno)));
    }
    if (n == 0) break;  // the file shrank while it was read
    got += static_cast<std::size_t>(n);
  }
  // Cuts the unread tail when the file shrank. Bytes added after the size was taken are not read.
  out.resize(got);
  return out;
}

std::string DroppedPath::debug() const { return fmt::format("DroppedPath({:?})", path_.string()); }

gui::DroppedFile DroppedPath::entry() const {
  return gui::DroppedFile{.path = path_, .name = name_of(path_)};
}

}  // namespace tovrin_ui_contract::runtime::toolkit::files
