#include "charmaps.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

namespace tovrin_glyph_work::cost::charmaps {
namespace charmaps_detail {

using tables::plus;
using tables::Steps;
using tables::Table;

// FreeType's work in entries of about 1.3 ns: a group of format 8, 12 or 13 or a range or mapping of
// format 14 each, a segment of format 4 two. Each record's charmap, made and added to the face's
// list, takes some 150 ns and 84 bytes; the list grows by one each time, copied whole where the
// allocator cannot grow it in place, as the sanitizers' cannot (4,096 records of a small subtable
// took 72 ms there, and 0.7 ms with glibc's): a record counts the records before it too.
constexpr std::uint64_t RECORD = 128;
constexpr std::uint64_t LISTED = 4;  // for each record before it
// 65,535 records naming one subtable of 65,536 groups took FreeType's open 5.5 s; this many entries
// take it some 11 ms.
constexpr std::uint64_t MAX_ENTRIES = 8'388'608;

// A count of `size`-byte items from `at`, cut to those the table holds.
std::uint64_t held(const Table& t, std::uint64_t count, std::uint64_t at, std::uint64_t size) {
  return at > t.size() ? 0 : std::min(count, (t.size() - at) / size);
}

// The entries FreeType's validation (at its default level) walks of the subtable at `at`: the counts
// its header gives. None when the steps ran out.
std::optional<std::uint64_t> entries(const Table& t, std::uint64_t at, Steps& steps) {
  if (!steps.take()) return std::nullopt;
  switch (t.u16(at).value_or(0)) {
    case 0:
    case 6:
    case 10: return 1;
    case 2: {  // its 256 keys, and the sub-headers the largest of them names
      const auto keys = t.bytes(at + 6, 512);
      if (!keys) return 1;
      std::uint64_t most = 0;
      for (std::uint64_t k = 0; k < 256; ++k) most = std::max<std::uint64_t>(most, tables::be16(*keys, 2 * k) >> 3);
      return 256 + most + 1;
    }
    case 4: return t.u16(at + 6).value_or(0);  // twice the segments
    case 8: return held(t, t.u32(at + 8204).value_or(0), at + 8208, 12);
    case 12:
    case 13: return held(t, t.u32(at + 12).value_or(0), at + 16, 12);
    case 14: {
      // Each selector's default and non-default tables are walked for it, though others name them.
      const std::uint64_t selectors = held(t, t.u32(at + 6).value_or(0), at + 10, 11);
      const auto records = t.bytes(at + 10, 11 * selectors);
      if (!records) return 1;
      std::uint64_t total = selectors;
      for (std::uint64_t s = 0; s < selectors && total <= MAX_ENTRIES; ++s) {
        if (!steps.take()) return std::nullopt;
        const std::uint64_t defaults = tables::be32(*records, 11 * s + 3);
        const std::uint64_t others = tables::be32(*records, 11 * s + 7);
        if (defaults != 0) total = plus(total, held(t, t.u32(at + defaults).value_or(0), at + defaults + 4, 4));
        if (others != 0) total = plus(total, held(t, t.u32(at + others).value_or(0), at + others + 4, 5));
      }
      return total;
    }
    default:  // a format FreeType ignores
      return 0;
  }
}

}  // namespace charmaps_detail

bool build_within(Source& source, tables::Steps& steps) {
  using namespace charmaps_detail;
  const Table cmap(source, tag("cmap"));
  if (cmap.size() < 4) return true;
  // The records FreeType reads: as many as the header says that the table holds.
  const std::uint64_t count = held(cmap, cmap.u16(2).value_or(0), 4, 8);
  const auto records = cmap.bytes(4, 8 * count);
  if (!records) return false;
  std::map<std::uint64_t, std::uint64_t> by_offset;  // a subtable's entries, read once
  std::uint64_t total = 0;
  for (std::uint64_t r = 0; r < count; ++r) {
    if (!steps.take()) return false;
    total = plus(total, RECORD + LISTED * r);
    const std::uint64_t at = tables::be32(*records, 8 * r + 4);
    if (at != 0 && at <= cmap.size() - 2) {
      const auto [found, fresh] = by_offset.try_emplace(at, 0);
      if (fresh) {
        const auto walked = entries(cmap, at, steps);
        if (!walked) return false;
        found->second = *walked;
      }
      total = plus(total, found->second);
    }
    if (total > MAX_ENTRIES) return false;
  }
  return true;
}

}  // namespace tovrin_glyph_work::cost::charmaps
