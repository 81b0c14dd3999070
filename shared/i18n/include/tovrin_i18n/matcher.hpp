#pragma once
// Scoring candidate texts against a typed search query.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovrin_i18n/fold.hpp"

namespace tovrin_i18n::matcher {

// How a text matched, best first.
enum class Rank : std::uint8_t { Exact = 0, Prefix = 1, WordStart = 2, Substring = 3, AllWords = 4 };

struct Score {
  Rank rank;
  std::vector<fold::Range> ranges;  // matched source ranges, for highlighting
};

class Matcher {
 public:
  static Matcher make(const fold::Folder& folder, std::string_view query);

  std::optional<Score> score(std::string_view text) const;

  fold::Folded whole;
  std::vector<fold::Folded> terms;  // set only for word-by-word matching with two or more words
  fold::Folder folder;

 private:
  std::optional<Score> all_words(const fold::Folded& folded) const;
};

}  // namespace tovrin_i18n::matcher
