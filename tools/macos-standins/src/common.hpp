#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_macos_standins {

// What a tool run prints and how it ends.
struct Result {
  int code = 0;
  std::string out;
  std::string err;

  static Result ok(std::string out = {}) { return {0, std::move(out), {}}; }
  static Result fail(int code, std::string err) { return {code, {}, std::move(err) + "\n"}; }
};

using Args = std::span<const std::string>;

std::expected<std::string, std::string> read_file(const std::filesystem::path& p);
// Writes through a temporary file beside `p` and a rename, so readers never see half a file.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& p, std::string_view bytes,
                                                   unsigned mode = 0644);

std::string sha256_hex(std::string_view bytes);
std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& p);

std::string base64_encode(std::string_view bytes);
std::expected<std::string, std::string> base64_decode(std::string_view text);

std::string errno_text(int err);
std::string trim(std::string_view s);

// Removes everything inside `root` (not `root` itself), never following links, making read-only folders
// writable first.
std::expected<void, std::string> remove_contents(const std::filesystem::path& root);

}  // namespace tovrin_macos_standins
