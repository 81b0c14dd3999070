#pragma once
// The sources list "sources.json" that names the published index documents.

#include "tovrin_font_store/index.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_store::sources {

struct SourceEntry {
  std::string source;
  std::string name;
  bool curated = false;
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
  std::optional<std::string> gz_path;
  std::optional<std::uint64_t> gz_size;
  std::optional<std::string> gz_sha256;
  std::string commit;

  bool has_gzip() const { return gz_path && gz_size && gz_sha256; }
  // Reads the fetched document of this entry; `compressed` says the bytes are the gzip form.
  std::expected<index::Index, index::IndexError> read(std::string_view bytes, bool compressed) const;
};

struct SourcesFile {
  std::string version;
  std::vector<SourceEntry> indexes;

  static std::expected<SourcesFile, index::IndexError> from_json(std::string_view bytes);
};

inline constexpr std::uint64_t MAX_SOURCES_BYTES = 1'048'576;

}  // namespace tovrin_font_store::sources
