/*
 * Builds the two download addresses of an index file at a pinned commit, one per host, and
 * supplies the built-in pin. An empty host field falls back to its built-in host.
 */
#include "tovrin_font_store/pin.hpp"

#include "source.hpp"

#include <fmt/format.h>

namespace tovrin_font_store::pin {

std::array<std::string, 2> IndexPin::file_urls(std::string_view path) const {
  // Only the path is encoded; repo and commit go in as they stand.
  const std::string encoded = source::encode_path(path);
  const std::string_view cdn = cdn_host.empty() ? std::string_view(TOVRIN_FONT_INDEX_CDN_HOST) : cdn_host;
  const std::string_view raw = raw_host.empty() ? std::string_view(TOVRIN_FONT_INDEX_RAW_HOST) : raw_host;
  return {fmt::format("https://{}/gh/{}@{}/{}", cdn, repo, commit, encoded),
          fmt::format("https://{}/{}/{}/{}", raw, repo, commit, encoded)};
}

IndexPin IndexPin::built_in() {
  return IndexPin{TOVRIN_FONT_INDEX_REPO, TOVRIN_FONT_INDEX_COMMIT, TOVRIN_FONT_INDEX_SOURCES_SHA256};
}

}  // namespace tovrin_font_store::pin
