#include "tovrin_glyph_work/cost.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tovrin_glyph_work::cost {
namespace source_detail {

std::uint32_t be32(std::string_view d, std::uint64_t at) {
  return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
}

bool fits(std::string_view d, std::uint64_t at, std::uint64_t length) {
  return at <= d.size() && length <= d.size() - at;
}

std::uint64_t saturated(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The face's table directory is read once: a measure reads its tables a few bytes at a time.
class Memory final : public Source {
 public:
  Memory(std::string_view bytes, std::uint64_t directory, std::uint16_t tables) {
    for (std::uint64_t i = 0; i < tables; ++i) {
      const std::uint64_t record = directory + 12 + 16 * i;
      const std::uint64_t at = be32(bytes, record + 8);
      const std::uint64_t length = be32(bytes, record + 12);
      // The first record of a tag is the one FreeType reads; one past the bytes is no table.
      const std::uint32_t t = be32(bytes, record);
      if (std::any_of(tables_.begin(), tables_.end(), [&](const auto& e) { return e.first == t; })) continue;
      tables_.emplace_back(t, fits(bytes, at, length) ? std::optional(bytes.substr(at, length)) : std::nullopt);
    }
  }

  std::optional<std::uint64_t> size(std::uint32_t t) override {
    const auto found = find(t);
    if (!found) return std::nullopt;
    return found->size();
  }
  std::optional<std::string_view> read(std::uint32_t t, std::uint64_t offset, std::uint64_t length) override {
    const auto found = find(t);
    if (!found || !fits(*found, offset, length)) return std::nullopt;
    return found->substr(offset, length);
  }
  std::optional<std::string_view> view(std::uint32_t t) override { return find(t); }

 private:
  std::optional<std::string_view> find(std::uint32_t t) const {
    for (const auto& [tag, table] : tables_)
      if (tag == t) return table;
    return std::nullopt;
  }

  std::vector<std::pair<std::uint32_t, std::optional<std::string_view>>> tables_;
};

}  // namespace source_detail

bool Cost::within(const Budget& budget) const {
  return known && components <= budget.components && points <= budget.points && deltas <= budget.deltas &&
         operators <= budget.operators;
}

void Cost::widen(const Cost& other) {
  components = std::max(components, other.components);
  points = std::max(points, other.points);
  deltas = std::max(deltas, other.deltas);
  operators = std::max(operators, other.operators);
  known = known && other.known;
}

std::unique_ptr<Source> memory_source(std::string_view bytes, std::uint32_t index) {
  using source_detail::be32;
  using source_detail::fits;
  if (bytes.size() < 12) return nullptr;
  std::uint64_t directory = 0;
  if (bytes.substr(0, 4) == "ttcf") {
    if (index >= be32(bytes, 8) || !fits(bytes, 12 + 4 * std::uint64_t(index), 4)) return nullptr;
    directory = be32(bytes, 12 + 4 * std::uint64_t(index));
  } else if (index != 0) {
    return nullptr;
  }
  if (!fits(bytes, directory, 12)) return nullptr;
  const auto tables = std::uint16_t(be32(bytes, directory + 4) >> 16);
  if (!fits(bytes, directory + 12, 16 * std::uint64_t(tables))) return nullptr;
  return std::make_unique<source_detail::Memory>(bytes, directory, tables);
}

}  // namespace tovrin_glyph_work::cost
