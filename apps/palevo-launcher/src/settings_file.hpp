#pragma once
// The storage file "app.ron" read without a window: the launcher's own settings and the toolkit's
// entries in one map of strings. The toolkit reads and writes the same file while a window runs.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <gui/storage.hpp>

namespace palevo_launcher_app::settings_file {

inline constexpr std::string_view FILE_NAME = "app.ron";
inline constexpr std::string_view BUNDLE_ID = "ai.brevant.palevo-launcher";
inline constexpr std::string_view LOG_TARGET = "palevo_launcher::settings_file";

// The portable root's "data" folder when there is one, else the per-user folder under `home`;
// none without a home folder.
std::optional<std::filesystem::path> path(const std::optional<std::filesystem::path>& portable_root,
                                          const std::optional<std::filesystem::path>& home);
// The same for this process: portable mode from the executable's folder, home from HOME.
std::optional<std::filesystem::path> path();

class RonFile : public gui::Storage {
 public:
  // Never fails: a missing or unreadable file gives an empty map silently; a malformed one, and
  // anything that cannot be a storage file (gui::read_storage_file), is logged, moved aside so that
  // a later write cannot destroy it, and gives an empty map.
  static RonFile read(const std::filesystem::path& path);

  std::optional<std::string> get_string(std::string_view key) const override;
  void set_string(std::string_view key, std::string value) override;
  // The file is written only by those who own the write (the toolkit, the tray-only loop).
  std::expected<void, gui::StorageError> flush() override { return {}; }

  // The file's text in the pretty layout.
  std::string text() const;
  // The whole map, atomically, owner-only; the folder is created when missing.
  std::expected<void, std::string> write(const std::filesystem::path& path) const;

  const std::unordered_map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::unordered_map<std::string, std::string> entries_;
};

}  // namespace palevo_launcher_app::settings_file
