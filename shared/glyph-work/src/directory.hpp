#pragma once
// A face's table directory read as FreeType reads it, so that a measure sees the tables FreeType
// loads from: a record past the bytes is left out (an "hmtx" or "vmtx" one cut to them), the first
// record left of a tag is the table, and a table of no bytes is none.

#include "tables.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin_glyph_work::cost::directory {

struct Record {
  std::uint32_t tag = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // 0: no such table
};

// The records of face `index` of a font or collection of `size` bytes, sorted by tag; none when
// the bytes hold no such face, or one FreeType reads only after converting it (a WOFF file).
// `read(at, length)` gives that many bytes from `at`, valid until its next call, or none.
template <class Read>
std::optional<std::vector<Record>> read(Read&& read, std::uint64_t size, std::uint32_t index) {
  const auto head = read(0, 12);
  if (!head || head->size() < 12) return std::nullopt;
  const std::uint32_t signature = tables::be32(*head, 0);
  std::uint64_t at = 0;
  if (signature == tag("ttcf")) {
    if (index >= tables::be32(*head, 8)) return std::nullopt;
    const auto offset = read(12 + 4 * std::uint64_t(index), 4);
    if (!offset || offset->size() < 4) return std::nullopt;
    at = tables::be32(*offset, 0);
  } else if (signature == tag("wOFF") || signature == tag("wOF2") || index != 0) {
    return std::nullopt;
  }
  const auto header = read(at, 12);
  if (!header || header->size() < 12) return std::nullopt;
  const std::uint16_t count = tables::be16(*header, 4);
  const auto records = read(at + 12, 16 * std::uint64_t(count));
  if (!records || records->size() < 16 * std::uint64_t(count)) return std::nullopt;
  std::vector<Record> out;
  out.reserve(count);
  for (std::uint64_t r = 0; r < count; ++r) {
    Record rec{tables::be32(*records, 16 * r), tables::be32(*records, 16 * r + 8), tables::be32(*records, 16 * r + 12)};
    if (rec.offset > size) continue;
    if (rec.length > size - rec.offset) {
      if (rec.tag != tag("hmtx") && rec.tag != tag("vmtx")) continue;
      rec.length = (size - rec.offset) & ~std::uint64_t(3);
    }
    out.push_back(rec);
  }
  std::stable_sort(out.begin(), out.end(), [](const Record& a, const Record& b) { return a.tag < b.tag; });
  out.erase(std::unique(out.begin(), out.end(), [](const Record& a, const Record& b) { return a.tag == b.tag; }),
            out.end());
  return out;
}

// The record of a tag among sorted records; none when the face has no such table.
inline const Record* find(const std::vector<Record>& records, std::uint32_t t) {
  const auto it =
      std::lower_bound(records.begin(), records.end(), t, [](const Record& r, std::uint32_t v) { return r.tag < v; });
  if (it == records.end() || it->tag != t || it->length == 0) return nullptr;
  return &*it;
}

}  // namespace tovrin_glyph_work::cost::directory
