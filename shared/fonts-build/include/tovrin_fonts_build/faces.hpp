#pragma once
// Records of the font faces an application carries: those compiled into it and those it serves on
// demand. Plain static data; the font stack reads them and decides what they become.

#include <cstdint>
#include <span>
#include <string_view>

namespace tovrin_fonts_build {

// A face compiled into the application.
struct EmbeddedFace {
  std::string_view family{};
  std::string_view style{};
  // Script tags, and the region entries "Hans", "Hant", "Hant-HK", "Jpan" and "Kore".
  std::span<const std::string_view> scripts{};
  std::span<const std::uint8_t> bytes{};
  // "mono", "signature"; empty for none.
  std::string_view role{};
  std::uint32_t index = 0;  // face within its file
};

// A face whose bytes the application's font fetcher hands over on demand.
struct ServedFace {
  std::string_view family{};
  std::string_view style{};
  std::span<const std::string_view> scripts{};
  // What the fetcher is asked for.
  std::string_view fetch_family{};
  std::string_view fetch_style{};
  // Read by `coverage::contains`.
  std::span<const std::uint8_t> coverage{};
  std::uint32_t index = 0;
};

}  // namespace tovrin_fonts_build
