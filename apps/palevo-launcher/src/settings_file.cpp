/*
 * Works out where the storage file lives, and turns it into a map of strings and back. Reading
 * uses the toolkit's own file reader and parser, and writing uses its text writer followed by an
 * atomic write. set_string changes just the map in memory, so a change reaches the disk when write
 * is called.
 */
#include "settings_file.hpp"

#include <cstdlib>
#include <map>
#include <system_error>

#include <fmt/format.h>
#include <gui/storage_aside.hpp>
#include <palevo_launcher_native/host/paths.hpp>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_log/log.hpp>

namespace palevo_launcher_app::settings_file {

namespace {

const tovrin_log::Logger LOG{LOG_TARGET};

}  // namespace

std::optional<std::filesystem::path> path(const std::optional<std::filesystem::path>& portable_root,
                                          const std::optional<std::filesystem::path>& home) {
  if (portable_root) return *portable_root / "data" / FILE_NAME;
  if (!home || home->empty()) return std::nullopt;
  std::string folder(BUNDLE_ID);
  for (char& c : folder) {
    // Whitespace, meaning a space or the characters from tab to carriage return, becomes a dash.
    // The present BUNDLE_ID has none and passes through unchanged.
    if (c == ' ' || (c >= '\t' && c <= '\r')) c = '-';
  }
  return *home / "Library" / "Application Support" / folder / FILE_NAME;
}

std::optional<std::filesystem::path> path() {
  std::optional<std::filesystem::path> home;
  // An empty HOME counts as unset; otherwise the path would come out relative to the working
  // directory.
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') home = h;
  return path(palevo_launcher_native::paths::portable_root(), home);
}

RonFile RonFile::read(const std::filesystem::path& path) {
  RonFile file;
  auto text = gui::read_storage_file(path);
  // A read that succeeds but yields no text, or text that is not UTF-8, ends here with the file
  // left in place. A read error goes on to the malformed branch below.
  if (text && (!*text || !tovrin_i18n::utf8::valid(**text))) return file;
  // Anything standing there that cannot be a storage file is kept aside as a malformed one is.
  std::expected<std::map<std::string, std::string, std::less<>>, gui::StorageError> entries =
      text ? gui::read_storage_text(**text) : std::unexpected(std::move(text.error()));
  if (!entries) {
    LOG.warn("{}: {}", path.string(), entries.error().message);
    gui::keep_malformed_aside(path);
    return file;
  }
  for (auto& [k, v] : *entries) file.entries_.insert_or_assign(k, std::move(v));
  return file;
}

std::optional<std::string> RonFile::get_string(std::string_view key) const {
  auto it = entries_.find(std::string(key));
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void RonFile::set_string(std::string_view key, std::string value) {
  entries_.insert_or_assign(std::string(key), std::move(value));
}

std::string RonFile::text() const {
  // Sorted, so that the same map always gives the same bytes.
  std::map<std::string, std::string, std::less<>> sorted(entries_.begin(), entries_.end());
  return gui::write_storage_text(sorted);
}

std::expected<void, std::string> RonFile::write(const std::filesystem::path& path) const {
  // A bare file name has no parent, so there is no folder to create. A folder that already exists
  // is no error.
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("{}: {}", path.parent_path().string(), ec.message()));
  }
  if (auto written = palevo_launcher_native::paths::write_atomic(path, text()); !written)
    return std::unexpected(std::move(written.error().text));
  return {};
}

}  // namespace palevo_launcher_app::settings_file
