#pragma once
// Folding text for typed search: case, accents, ligatures, width, digits of every script and
// Arabic and Persian letter variants fold away, with a map back to the source for highlighting.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_i18n::fold {

// A byte range [start, end).
struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Range&) const = default;
};

struct Folded {
  std::string text;
  // (folded offset, source offset) at the start of each cluster, then (folded length, source
  // length); both rise monotonically.
  std::vector<std::pair<std::size_t, std::size_t>> map;

  // Source ranges of the needle's occurrences that begin and end on cluster boundaries, left to
  // right, not overlapping. An empty needle gives one empty range at 0.
  std::vector<Range> matches(std::string_view needle) const;
  // The source range covering whole clusters around a folded range.
  Range source_range(std::size_t a, std::size_t b) const;
  // Whether a match may begin or end at this folded offset.
  bool is_boundary(std::size_t p) const;
};

class Folder {
 public:
  // The folder for a BCP 47 language tag.
  static Folder make(std::string_view tag);
  Folder() = default;

  Folded fold(std::string_view source) const;
  // Appends the folded form of one cluster given in compatibility-decomposed form.
  static void fold_cluster(std::u32string_view decomposed, std::string& out);

  // Set for languages first written in Arabic, Hebrew, Syriac or Thaana script: queries then
  // also match word by word.
  bool split_words = false;
};

}  // namespace tovrin_i18n::fold
