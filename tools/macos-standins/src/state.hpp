#pragma once

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <filesystem>
#include <string>

namespace tovrin_macos_standins::state {

// Holds the state folder's lock for its lifetime, so that concurrent tool runs see each other's records.
class Lock {
 public:
  static std::expected<Lock, std::string> take(const std::filesystem::path& state_folder);
  Lock(Lock&& o) noexcept : fd_(o.fd_), folder_(std::move(o.folder_)) { o.fd_ = -1; }
  Lock& operator=(Lock&&) = delete;
  ~Lock();

  // A JSON record of the state folder; a missing file reads as `fallback`.
  std::expected<nlohmann::json, std::string> read(const std::string& name, nlohmann::json fallback) const;
  std::expected<void, std::string> write(const std::string& name, const nlohmann::json& value) const;

 private:
  Lock(int fd, std::filesystem::path folder) : fd_(fd), folder_(std::move(folder)) {}
  int fd_;
  std::filesystem::path folder_;
};

}  // namespace tovrin_macos_standins::state
