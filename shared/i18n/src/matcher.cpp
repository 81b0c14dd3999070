/*
 * Ranks a text against a search query by folding both with the same folder and looking for the
 * folded query inside the folded text. The query is prepared once, and the resulting matcher can
 * then score many texts. A hit on the whole query is graded by where it falls; the separate words
 * are tried only when the whole query is not found.
 */
#include "tovrin_i18n/matcher.hpp"

#include <algorithm>

#include <unicode/uchar.h>

#include <tovrin_utf8/text.hpp>

#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::matcher {
namespace {

bool is_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// Needs p > 0, because p - 1 would wrap at 0; score tests r.start == 0 before calling.
char32_t char_before(std::string_view text, std::size_t p) {
  std::size_t start = tovrin_utf8::boundary_at_or_before(text, p - 1);
  return utf8::next(text, start);
}

}  // namespace

Matcher Matcher::make(const fold::Folder& folder, std::string_view query) {
  Matcher m;
  m.folder = folder;
  query = utf8::trim_unicode(query);
  if (folder.split_words) {
    std::vector<fold::Folded> words;
    std::size_t i = 0;
    std::size_t word_start = 0;
    auto take = [&](std::size_t end) {
      if (end > word_start) {
        auto folded = folder.fold(query.substr(word_start, end - word_start));
        if (!folded.text.empty()) words.push_back(std::move(folded));
      }
    };
    while (i < query.size()) {
      std::size_t at = i;
      char32_t c = utf8::next(query, i);
      if (is_space(c)) {
        take(at);
        word_start = i;
      }
    }
    take(query.size());
    // A single word would only repeat `whole`, so terms stay empty below two words and score skips
    // the word search.
    if (words.size() >= 2) m.terms = std::move(words);
  }
  m.whole = folder.fold(query);
  return m;
}

std::optional<Score> Matcher::score(std::string_view text) const {
  // A query that folds to nothing matches every text, with no ranges to highlight.
  if (whole.text.empty()) return Score{Rank::Exact, {}};
  fold::Folded folded = folder.fold(text);
  auto ranges = folded.matches(whole.text);
  if (!ranges.empty()) {
    Rank rank = Rank::Substring;
    if (ranges.front().start == 0) {
      // With the query "caf", the text "caf" is Exact, while "cafe" is a Prefix because the range
      // ends at 3 of 4.
      rank = ranges.front().end == text.size() ? Rank::Exact : Rank::Prefix;
    } else if (std::any_of(ranges.begin(), ranges.end(), [&](const fold::Range& r) {
                 if (r.start == 0) return false;
                 return !u_isalnum(static_cast<UChar32>(char_before(text, r.start)));
               })) {
      rank = Rank::WordStart;
    }
    return Score{rank, std::move(ranges)};
  }
  if (!terms.empty()) return all_words(folded);
  return std::nullopt;
}

std::optional<Score> Matcher::all_words(const fold::Folded& folded) const {
  std::vector<fold::Range> ranges;
  for (const auto& term : terms) {
    auto found = folded.matches(term.text);
    if (found.empty()) return std::nullopt;
    ranges.push_back(found.front());
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  // A repeated query word finds the same range twice; sorting puts the copies side by side so that
  // unique can drop them.
  ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
  return Score{Rank::AllWords, std::move(ranges)};
}

}  // namespace tovrin_i18n::matcher
