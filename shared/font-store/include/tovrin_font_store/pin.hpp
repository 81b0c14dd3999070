#pragma once
// The pinned repository that publishes the font index, a constant of the build.

#include <array>
#include <string>
#include <string_view>

namespace tovrin_font_store::pin {

struct IndexPin {
  std::string_view repo;
  std::string_view commit;
  std::string_view sha256;
  // The hosts of the two download addresses; empty means the build's own.
  std::string_view cdn_host{};
  std::string_view raw_host{};

  // The two download addresses of a file of the pinned repository, in the order to try them.
  std::array<std::string, 2> file_urls(std::string_view path) const;

  static IndexPin built_in();
};

}  // namespace tovrin_font_store::pin
