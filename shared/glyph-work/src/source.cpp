/*
 * Serves a face's tables as views into the caller's bytes, and compares and merges measured costs.
 * The directory is parsed through a bounds-checked reader, and the records it yields answer each
 * later lookup by tag. The font bytes are never copied, so they must outlive the source and the
 * views it returns.
 */
#include "directory.hpp"
#include "tovrin_glyph_work/cost.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_glyph_work::cost {
namespace source_detail {

// The face's table directory is read once, into a list sorted by tag: a measure reads its tables a
// few bytes at a time, and a directory may hold tens of thousands of records.
class Memory final : public Source {
 public:
  Memory(std::string_view bytes, std::vector<directory::Record> records)
      : bytes_(bytes), records_(std::move(records)) {}

  std::optional<std::uint64_t> size(std::uint32_t t) override {
    const auto* found = directory::find(records_, t);
    if (found == nullptr) return std::nullopt;
    return found->length;
  }
  std::optional<std::string_view> read(std::uint32_t t, std::uint64_t offset, std::uint64_t length) override {
    const auto table = view(t);
    // Testing the offset first keeps the subtraction from wrapping: in a table of 10 bytes, offset
    // 8 with length 3 fails as 3 > 2, while offset 10 with length 0 gives an empty view.
    if (!table || offset > table->size() || length > table->size() - offset) return std::nullopt;
    return table->substr(offset, length);
  }
  std::optional<std::string_view> view(std::uint32_t t) override {
    const auto* found = directory::find(records_, t);
    if (found == nullptr) return std::nullopt;
    // Needs a record that starts within the bytes: substr throws past their end, and shortens a
    // length that overruns it.
    return bytes_.substr(found->offset, found->length);
  }

 private:
  std::string_view bytes_;
  std::vector<directory::Record> records_;
};

}  // namespace source_detail

bool Cost::within(const Budget& budget) const {
  // Limits are inclusive, but an unknown cost fails whatever its counts.
  return known && components <= budget.components && points <= budget.points && deltas <= budget.deltas &&
         operators <= budget.operators;
}

// Each count takes its own maximum, so the result may match no single glyph: 5 components and 10
// points widened by 2 and 40 give 5 and 40. One unknown cost makes the total unknown for good.
void Cost::widen(const Cost& other) {
  components = std::max(components, other.components);
  points = std::max(points, other.points);
  deltas = std::max(deltas, other.deltas);
  operators = std::max(operators, other.operators);
  known = known && other.known;
}

std::unique_ptr<Source> memory_source(std::string_view bytes, std::uint32_t index) {
  const auto in_bytes = [&](std::uint64_t at, std::uint64_t length) -> std::optional<std::string_view> {
    if (at > bytes.size() || length > bytes.size() - at) return std::nullopt;
    return bytes.substr(at, length);
  };
  auto records = directory::read(in_bytes, bytes.size(), index);
  // Null tells the caller that no directory could be read for this index.
  if (!records) return nullptr;
  return std::make_unique<source_detail::Memory>(bytes, std::move(*records));
}

}  // namespace tovrin_glyph_work::cost
