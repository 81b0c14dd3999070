#pragma once
// Where a context keeps what survives a restart: a map of text keys to text values. The file form is
// the storage file "app.ron": one map of strings in the settings notation. Other users of the file
// (the application's own settings) share the map under their own keys, which are carried through.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gui {

struct StorageError {
  std::string message;
  const std::string& to_string() const { return message; }
};

class Storage {
 public:
  virtual ~Storage() = default;
  virtual std::optional<std::string> get_string(std::string_view key) const = 0;
  virtual void set_string(std::string_view key, std::string value) = 0;
  // Makes what was stored durable.
  virtual std::expected<void, StorageError> flush() = 0;
};

// The map in memory only.
class MemoryStorage : public Storage {
 public:
  std::optional<std::string> get_string(std::string_view key) const override;
  void set_string(std::string_view key, std::string value) override;
  std::expected<void, StorageError> flush() override { return {}; }
  const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }

 protected:
  std::map<std::string, std::string, std::less<>> entries_;
};

// Settings and the toolkit's memory come to a few kilobytes; a file past this is no storage file.
inline constexpr std::uint64_t MAX_STORAGE_BYTES = 16 * 1024 * 1024;

// The storage file's text, read on the opened descriptor from a regular file (a link to one is
// followed) without waiting on it. None when it is missing, a folder, or cannot be opened or read.
// A FIFO, a device or anything else, and a file past MAX_STORAGE_BYTES, is an error that says so:
// no storage file can stand there, and its owner treats it as a malformed one.
std::expected<std::optional<std::string>, StorageError> read_storage_file(const std::filesystem::path& path);

class FileStorage : public MemoryStorage {
 public:
  // Reads the file with read_storage_file. A missing file starts empty; a file that is not a map
  // of strings is logged and starts empty, and is left untouched until something is stored.
  static FileStorage open(std::filesystem::path path);

  void set_string(std::string_view key, std::string value) override;
  // Writes the whole map, when changed, through a temporary file and a rename, readable by the
  // owner only; creates the folder when missing.
  std::expected<void, StorageError> flush() override;
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit FileStorage(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
  bool dirty_ = false;
};

// The storage file's text from a map, and back. Reading fails with the parser's message (with line
// and column) for anything but a map of strings.
std::string write_storage_text(const std::map<std::string, std::string, std::less<>>& entries);
std::expected<std::map<std::string, std::string, std::less<>>, StorageError> read_storage_text(std::string_view text);

}  // namespace gui
