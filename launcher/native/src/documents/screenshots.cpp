/*
 * Reads or downloads JPEG pictures and lets through only those that start like a JPEG, stay within
 * MAX_BYTES and declare at most MAX_PIXELS pixels. `download` keeps what it accepts at the given
 * cache path, and `saved_copy` runs the same checks again when it reads such a file.
 */
#include "documents/screenshots.hpp"

#include <span>

#include <palevo_launcher_core/details.hpp>
#include <tovrin_log/log.hpp>

#include "documents/hosted_catalog.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::screenshots {
namespace {

tovrin_log::Logger LOG{"palevo_launcher_native::screenshots"};

bool is_jpeg(std::string_view bytes) { return bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF"; }

// A small file can declare a huge picture, so the byte cap isn't enough. The product is taken in
// 64 bits and can't overflow: 8192 x 8192 is exactly MAX_PIXELS and passes, 8193 x 8192 fails.
bool dimensions_ok(std::string_view bytes) {
  const auto size = palevo_launcher_core::details::jpeg_dimensions(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!size || size->first == 0 || size->second == 0) return false;
  return std::uint64_t{size->first} * size->second <= MAX_PIXELS;
}

}  // namespace

std::optional<std::string> saved_copy(const std::filesystem::path& cache_path) {
  auto bytes = hosted_catalog::read_capped(cache_path, MAX_BYTES);
  if (!bytes || !is_jpeg(*bytes) || !dimensions_ok(*bytes)) return std::nullopt;
  return bytes;
}

Outcome download(const http::Http& client, const std::string& url, const std::filesystem::path& cache_path) {
  auto got = client.get_bytes(url, MAX_BYTES);
  if (!got) return Failed{got.error().text};
  if (!*got) return Refused{std::string(NOT_PUBLISHED)};
  if (!is_jpeg(**got)) return Refused{std::string(NOT_A_JPEG)};
  if (!dimensions_ok(**got)) return Refused{std::string(TOO_LARGE)};
  // A failed write costs only the kept copy; the picture is still returned.
  if (auto written = paths::write_atomic(cache_path, **got); !written)
    LOG.warn("couldn't keep {}: {}", cache_path.string(), written.error().message());
  return Saved{std::move(**got)};
}

Outcome download_with_fallback(const http::Http& client, const std::string& first,
                               const std::optional<std::string>& second, const std::filesystem::path& cache_path) {
  auto outcome = download(client, first, cache_path);
  if (std::holds_alternative<Saved>(outcome) || !second) return outcome;
  auto again = download(client, *second, cache_path);
  // The second result wins unless it is Failed: Refused then Failed gives Refused, and two
  // failures give the first error.
  if (!std::holds_alternative<Failed>(again)) return again;
  return outcome;
}

}  // namespace palevo_launcher_native::screenshots
