#pragma once
// SHA-256 of files and of downloads as their bytes arrive: a download is hashed while it is written,
// so verifying it never reads the file back.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tovrin_error/error.hpp"

namespace tovrin_update::sha256 {

enum class ErrorKind {
  Read,  // the file could not be opened or read to its end
};
using Error = tovrin_error::Error<ErrorKind>;

class Running {
 public:
  Running();
  ~Running();
  Running(Running&&) noexcept;
  Running& operator=(Running&&) noexcept;

  // Starts over with nothing hashed.
  void reset();
  void add(std::string_view bytes);
  // Starts over from the first `length` bytes of a file: the kept part of a resumed download,
  // read once.
  std::expected<void, Error> restart_from(const std::filesystem::path& path, std::uint64_t length);
  // Bytes hashed since the last start.
  std::uint64_t length() const { return length_; }
  // The digest of what was added, in lowercase hex; adding may go on after it.
  std::string hex() const;

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  std::uint64_t length_ = 0;
};

// The digest of a whole file, in lowercase hex.
std::expected<std::string, Error> file(const std::filesystem::path& path);

}  // namespace tovrin_update::sha256
