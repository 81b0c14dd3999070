#pragma once
// Screenshots of the suite's apps: a checked copy in the screenshots folder, else downloaded from a
// first address, then a second, checked and kept for next time. Only bounded JPEG pictures pass.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "palevo_launcher_native/net/http.hpp"

namespace palevo_launcher_native::screenshots {

inline constexpr std::uint64_t MAX_BYTES = 2'097'152;
inline constexpr std::uint64_t MAX_PIXELS = 67'108'864;

// Why a picture is not given, in the words the window shows translated.
inline constexpr std::string_view NOT_PUBLISHED = "this picture isn't published";
inline constexpr std::string_view NOT_A_JPEG = "the answer isn't a JPEG picture";
inline constexpr std::string_view TOO_LARGE = "the picture's dimensions are too large";
inline constexpr std::string_view NO_HTTPS = "HTTPS isn't available";

struct Saved {
  std::string bytes;
};
struct Refused {
  std::string message;  // the address answered with nothing usable
};
struct Failed {
  std::string message;  // the client's error
};
using Outcome = std::variant<Saved, Refused, Failed>;

std::optional<std::string> saved_copy(const std::filesystem::path& cache_path);
Outcome download(const http::Http& client, const std::string& url, const std::filesystem::path& cache_path);
Outcome download_with_fallback(const http::Http& client, const std::string& first,
                               const std::optional<std::string>& second, const std::filesystem::path& cache_path);

}  // namespace palevo_launcher_native::screenshots
