#include "sources.hpp"

#include "decode.hpp"
#include "source.hpp"
#include "tovrin_font_store/verify.hpp"
#include "tovrin_json/json.hpp"

#include <fmt/format.h>

#include <limits>
#include <unordered_set>

namespace tovrin_font_store::sources {

using decode::Json;
using index::IndexError;

namespace {

constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

template <class T, class U>
bool take(decode::Result<T>&& r, U& field, std::string& error) {
  if (!r) {
    error = std::move(r.error());
    return false;
  }
  field = std::move(*r);
  return true;
}

decode::Result<std::optional<std::uint64_t>> optional_u64(const Json& v) {
  if (v.is_null()) return std::optional<std::uint64_t>();
  auto n = decode::unsigned_int(v, "u64", U64_MAX);
  if (!n) return std::unexpected(n.error());
  return std::optional<std::uint64_t>(*n);
}

decode::Result<SourceEntry> decode_entry(Json& v) {
  if (!v.is_object()) return std::unexpected(decode::invalid_type(v, "struct SourceEntry"));
  SourceEntry e;
  bool source = false, path = false, size = false, sha = false;
  std::string err;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const auto& k = it.key();
    bool ok = true;
    if (k == "source") ok = source = take(decode::string(*it), e.source, err);
    else if (k == "name") ok = take(decode::string(*it), e.name, err);
    else if (k == "curated") ok = take(decode::boolean(*it), e.curated, err);
    else if (k == "path") ok = path = take(decode::string(*it), e.path, err);
    else if (k == "size") ok = size = take(decode::unsigned_int(*it, "u64", U64_MAX), e.size, err);
    else if (k == "sha256") ok = sha = take(decode::string(*it), e.sha256, err);
    else if (k == "gz_path") ok = take(decode::optional_string(*it), e.gz_path, err);
    else if (k == "gz_size") ok = take(optional_u64(*it), e.gz_size, err);
    else if (k == "gz_sha256") ok = take(decode::optional_string(*it), e.gz_sha256, err);
    else if (k == "commit") ok = take(decode::string(*it), e.commit, err);
    if (!ok) return std::unexpected(err);
  }
  if (!source) return std::unexpected(decode::missing("source"));
  if (!path) return std::unexpected(decode::missing("path"));
  if (!size) return std::unexpected(decode::missing("size"));
  if (!sha) return std::unexpected(decode::missing("sha256"));
  return e;
}

bool is_lower_hex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool size_ok(std::uint64_t n) { return n >= 1 && n <= index::MAX_INDEX_BYTES; }

}  // namespace

std::expected<SourcesFile, IndexError> SourcesFile::from_json(std::string_view bytes) {
  if (bytes.size() > MAX_SOURCES_BYTES) return std::unexpected(IndexError::too_large(MAX_SOURCES_BYTES));
  auto tree = tovrin_json::parse(bytes, {.allow_duplicate_members = true, .max_depth = 128});
  if (!tree) return std::unexpected(IndexError::read(tree.error().to_string()));
  if (!tree->is_object() || !tree->contains("version") || !(*tree)["version"].is_string())
    return std::unexpected(IndexError::version("(none)"));
  if (auto v = source::check_version((*tree)["version"].get_ref<const std::string&>()); !v)
    return std::unexpected(v.error());

  SourcesFile file;
  bool has_indexes = false;
  for (auto it = tree->begin(); it != tree->end(); ++it) {
    if (it.key() == "version") {
      file.version = it->get<std::string>();
    } else if (it.key() == "indexes") {
      auto list = decode::list<SourceEntry>(*it, decode_entry);
      if (!list) return std::unexpected(IndexError::read(std::move(list.error())));
      file.indexes = std::move(*list);
      has_indexes = true;
    }
  }
  if (!has_indexes) return std::unexpected(IndexError::read(decode::missing("indexes")));
  if (file.indexes.size() > 64) return std::unexpected(source::invalid("sources.json lists too many indexes"));

  std::unordered_set<std::string> seen;
  for (const auto& e : file.indexes) {
    for (auto [label, value] : {std::pair{"source", &e.source}, {"source name", &e.name}, {"commit", &e.commit}})
      if (auto r = source::check_str(label, *value); !r) return std::unexpected(r.error());
    if (e.source.empty() || !seen.insert(e.source).second)
      return std::unexpected(source::invalid(fmt::format("source `{}` is empty or listed twice", e.source)));
    if (auto r = source::check_path(e.path); !r) return std::unexpected(r.error());
    if (!is_lower_hex64(e.sha256) || !size_ok(e.size))
      return std::unexpected(source::invalid(fmt::format("the index of `{}` has a bad sha256 or size", e.source)));
    const int gz_fields = int(e.gz_path.has_value()) + int(e.gz_size.has_value()) + int(e.gz_sha256.has_value());
    if (gz_fields != 0 && gz_fields != 3)
      return std::unexpected(source::invalid(fmt::format("the gzipped index of `{}` is incomplete", e.source)));
    if (gz_fields == 3) {
      if (auto r = source::check_path(*e.gz_path); !r) return std::unexpected(r.error());
      if (!is_lower_hex64(*e.gz_sha256) || !size_ok(*e.gz_size))
        return std::unexpected(
            source::invalid(fmt::format("the gzipped index of `{}` has a bad sha256 or size", e.source)));
    }
  }
  return file;
}

std::expected<index::Index, IndexError> SourceEntry::read(std::string_view bytes, bool compressed) const {
  std::string unpacked;
  if (compressed) {
    if (!has_gzip() || bytes.size() != *gz_size || verify::sha256_hex(bytes) != *gz_sha256)
      return std::unexpected(IndexError::digest());
    auto r = index::gunzip(bytes);
    if (!r) return std::unexpected(std::move(r.error()));
    unpacked = std::move(*r);
    bytes = unpacked;
  }
  if (bytes.size() != size || verify::sha256_hex(bytes) != sha256) return std::unexpected(IndexError::digest());
  auto index = source::parse(bytes);
  if (!index) return index;
  for (const auto& s : index->sources)
    if (s.key != source)
      return std::unexpected(source::invalid(fmt::format("the index at {} is not of source {}", path, source)));
  return index;
}

}  // namespace tovrin_font_store::sources
