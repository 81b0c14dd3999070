#pragma once
// The file service: reading, writing and picking files for the UI framework's panels.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace tovrin_host {

struct FileError {
  enum class Kind : std::uint8_t { NotFound, Denied, Unsupported, Io };
  Kind kind = Kind::Io;
  std::filesystem::path path{};  // NotFound and Denied
  std::string message{};         // Io
  std::string to_string() const;
  friend bool operator==(const FileError&, const FileError&) = default;
};

namespace files {
// The error as a FileError; NotFound and Denied name the path.
FileError with_path(const std::error_code& error, const std::filesystem::path& path);
// The temporary file a write goes through: the extension gets ".tmp" appended, so "notes" is
// written through "notes..tmp" and "notes.json" through "notes.json.tmp".
std::filesystem::path temporary_path(const std::filesystem::path& path);
}  // namespace files

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct PickRequest {
  std::string title{};
  std::vector<FileFilter> filters{};
  std::optional<std::string> folder{};
  std::optional<std::string> file_name{};
  std::optional<std::string> accept_label{};
  std::optional<std::string> message{};
  std::optional<std::string> context{};
  std::uint32_t flags = 0;
  friend bool operator==(const PickRequest&, const PickRequest&) = default;
};

struct Picked {
  enum class Kind : std::uint8_t {
    NoPicker,  // nothing was picked because there is no picker
    Cancelled,
    Paths,
    Contents,
  };
  Kind kind = Kind::NoPicker;
  std::vector<std::filesystem::path> paths{};
  std::vector<std::vector<std::uint8_t>> contents{};
  friend bool operator==(const Picked&, const Picked&) = default;
};

struct PickAnswer {
  Picked answer{};
  PickRequest request{};
  std::uint64_t id = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  virtual std::uint64_t pick(PickRequest request) = 0;
  virtual std::optional<Picked> take_answer(std::uint64_t pick_id) = 0;
  virtual void forget(std::uint64_t pick_id) = 0;
  virtual std::optional<PickRequest> pending_pick() const = 0;
  virtual std::expected<std::vector<std::uint8_t>, FileError> read(const std::filesystem::path& path) const = 0;
  virtual std::expected<void, FileError> write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) = 0;
  virtual bool exists(const std::filesystem::path& path) const = 0;
  virtual std::optional<std::filesystem::path> last_folder() const = 0;
  virtual std::uint64_t save(PickRequest request, std::vector<std::uint8_t> buffer) = 0;
  virtual bool browser_saves() const = 0;
  virtual bool picks_folders() const { return false; }
  virtual std::expected<void, FileError> answer_next(Picked answer) = 0;
};

// Files without a picker: every pick is answered at once with Picked::Kind::NoPicker.
class NoPickFiles : public Files {
 public:
  std::uint64_t pick(PickRequest request) override;
  std::optional<Picked> take_answer(std::uint64_t pick_id) override;
  void forget(std::uint64_t pick_id) override;
  std::optional<PickRequest> pending_pick() const override { return std::nullopt; }
  std::expected<std::vector<std::uint8_t>, FileError> read(const std::filesystem::path& path) const override;
  std::expected<void, FileError> write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override;
  bool exists(const std::filesystem::path& path) const override;
  std::optional<std::filesystem::path> last_folder() const override { return std::nullopt; }
  std::uint64_t save(PickRequest request, std::vector<std::uint8_t> buffer) override;
  bool browser_saves() const override { return false; }
  std::expected<void, FileError> answer_next(Picked answer) override;

 private:
  // Always taken in this order; only pick and save hold both.
  std::mutex id_mutex_;
  std::uint64_t last_id_ = 0;
  std::mutex answers_mutex_;
  std::vector<PickAnswer> answers_;
};

}  // namespace tovrin_host
