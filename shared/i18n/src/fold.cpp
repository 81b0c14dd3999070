/*
 * Folds text for searching, so that case, many accents and compatibility forms stop mattering, and
 * maps matches back to the source. `Folder::fold` and `fold_prefix` share `fold_clusters`, which
 * cuts the source into clusters, decomposes each with NFKD and folds the result by code point.
 * `fold` also records pairs of folded and source offsets in ascending order, closed by a pair for
 * the end. `Folded::matches` searches the folded bytes and uses that map through `is_boundary` and
 * `source_range`; it does not fold the needle, so callers must pass one already folded.
 */
#include "tovrin_i18n/fold.hpp"
#include "tovrin_i18n/fold_prefix.hpp"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <tovrin_utf8/text.hpp>

#include "tovrin_i18n/scripts.hpp"
#include "tovrin_i18n/utf8.hpp"

namespace tovrin_i18n::fold {
namespace {

enum class Hangul { None, L, V, T, LV, LVT };

Hangul hangul(char32_t c) {
  // All Hangul jamo and syllables lie in these blocks; a quick test spares the property lookup.
  if (c < 0x1100 || (c > 0x11FF && c < 0xA960) || (c > 0xA97F && c < 0xAC00) || c > 0xD7FF) return Hangul::None;
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_HANGUL_SYLLABLE_TYPE)) {
    case U_HST_LEADING_JAMO: return Hangul::L;
    case U_HST_VOWEL_JAMO: return Hangul::V;
    case U_HST_TRAILING_JAMO: return Hangul::T;
    case U_HST_LV_SYLLABLE: return Hangul::LV;
    case U_HST_LVT_SYLLABLE: return Hangul::LVT;
    default: return Hangul::None;
  }
}

bool extends(char32_t c) { return c >= 0x300 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND); }

// Tells whether `c` belongs to the cluster that `previous` ends. Besides extending marks, jamo
// that spell one syllable stay together: a vowel after a leading consonant, then a trailing
// consonant after a vowel or an LV syllable.
bool continues_cluster(char32_t previous, char32_t c) {
  if (extends(c)) return true;
  Hangul h = hangul(c);
  if (h == Hangul::V) return hangul(previous) == Hangul::L;
  if (h == Hangul::T) {
    Hangul p = hangul(previous);
    return p == Hangul::V || p == Hangul::LV;
  }
  return false;
}

// Characters that fold to nothing, among them the soft hyphen, the Arabic tatweel, zero-width and
// bidirectional controls and variation selectors. A word with a soft hyphen inside therefore folds
// like the same word without it.
bool dropped_format(char32_t c) {
  return c == 0x00AD || c == 0x061C || c == 0x0640 || c == 0xFEFF || (c >= 0x180B && c <= 0x180F) ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Combining accents, Hebrew points and Arabic vowel marks are dropped. Marks outside these ranges,
// such as the Devanagari vowel signs, are part of the spelling and stay.
bool dropped_mark(char32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
      (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F)) {
    return true;
  }
  if ((c >= 0x0591 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 || c == 0x05C2 || c == 0x05C4 || c == 0x05C5 ||
      c == 0x05C7) {
    return true;
  }
  return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 ||
         (c >= 0x06EA && c <= 0x06ED);
}

// Expects a letter already in lower case. It replaces letters that NFKD leaves whole, such as ø
// and ł, and joins Arabic variants: U+0649 and U+06CC both become U+064A.
void append_letter(std::string& out, char32_t c) {
  switch (c) {
    case 0x00E6: out += "ae"; return;
    case 0x00F8: out += "o"; return;
    case 0x0111: out += "d"; return;
    case 0x0127: out += "h"; return;
    case 0x0131: out += "i"; return;
    case 0x0142: out += "l"; return;
    case 0x0153: out += "oe"; return;
    case 0x0167: out += "t"; return;
    case 0x0629: utf8::append(out, 0x0647); return;
    case 0x0649: utf8::append(out, 0x064A); return;
    case 0x06CC: utf8::append(out, 0x064A); return;
    case 0x0671: utf8::append(out, 0x0627); return;
    case 0x06A9: utf8::append(out, 0x0643); return;
    default: utf8::append(out, c);
  }
}

void append_lowered(std::string& out, char32_t c) {
  if (c >= 'A' && c <= 'Z') {
    out.push_back(static_cast<char>(c + 0x20));
    return;
  }
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  // These capitals lie 0x20 below their small letters, except U+00D7, which is the multiplication
  // sign. Æ is U+00C6, so U+00E6 goes to `append_letter` and comes out as ae.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
    append_letter(out, c + 0x20);
    return;
  }
  UChar in[2];
  std::int32_t in_length = 0;
  U16_APPEND_UNSAFE(in, in_length, static_cast<UChar32>(c));
  UChar lowered[8];
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = u_strToLower(lowered, 8, in, in_length, "", &status);
  if (U_FAILURE(status)) {
    append_letter(out, c);
    return;
  }
  // Lowering one character can give several code points, and each goes through the letter table.
  for (std::int32_t i = 0; i < length;) {
    UChar32 l = 0;
    U16_NEXT(lowered, i, length, l);
    append_letter(out, static_cast<char32_t>(l));
  }
}

const UNormalizer2* nfkd() {
  // Looked up once. If ICU cannot supply the normalizer this stays null, and `decompose` passes
  // clusters on unchanged.
  static const UNormalizer2* NFKD = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFKDInstance(&status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return NFKD;
}

// Buffers the folding of one text reuses, so that folding many texts allocates once per thread.
struct Scratch {
  std::u32string cluster;
  std::u32string decomposed;
  std::u16string normalized;
};

// One set of buffers per thread. `fold_clusters` holds the reference for its whole run, so nothing
// called from its loop may start another fold on the same thread.
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// The compatibility decomposition of one cluster.
void decompose(std::u32string_view cluster, std::u32string& out, std::u16string& result) {
  out.clear();
  // No character below U+00A0 has a decomposition, so a lone one skips the normalizer.
  if (cluster.size() == 1 && cluster[0] < 0xA0) {
    out.push_back(cluster[0]);
    return;
  }
  std::array<UChar, 64> small{};
  std::u16string big;
  std::int32_t length = 0;
  UChar* in = small.data();
  std::int32_t capacity = static_cast<std::int32_t>(small.size());
  // A code point takes at most two UTF-16 units, so up to 32 of them fit the stack buffer and
  // longer clusters allocate.
  if (cluster.size() * 2 > small.size()) {
    big.resize(cluster.size() * 2);
    in = big.data();
    capacity = static_cast<std::int32_t>(big.size());
  }
  for (char32_t c : cluster) {
    if (length + 2 > capacity) break;
    U16_APPEND_UNSAFE(in, length, static_cast<UChar32>(c));
  }
  const UNormalizer2* n = nfkd();
  result.assign(static_cast<std::size_t>(length) * 4 + 8, u'\0');
  std::int32_t written = 0;
  if (n != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    written = unorm2_normalize(n, in, length, result.data(), static_cast<std::int32_t>(result.size()), &status);
    // On overflow ICU returns the length it needs, so the second call has room for the whole
    // result.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.resize(static_cast<std::size_t>(written));
      status = U_ZERO_ERROR;
      written = unorm2_normalize(n, in, length, result.data(), static_cast<std::int32_t>(result.size()), &status);
    }
    if (U_FAILURE(status)) n = nullptr;
  }
  if (n == nullptr) {
    out.assign(cluster);
    return;
  }
  for (std::int32_t i = 0; i < written;) {
    UChar32 c = 0;
    U16_NEXT(result.data(), i, written, c);
    out.push_back(static_cast<char32_t>(c));
  }
}

// Needs `p` above 0, since `p - 1` would wrap around otherwise.
char32_t previous_char(std::string_view text, std::size_t p) {
  std::size_t i = tovrin_utf8::boundary_at_or_before(text, p - 1);
  return utf8::next(text, i);
}

}  // namespace

Folder Folder::make(std::string_view tag) {
  Folder folder;
  // The first script of the tag decides; `scripts` never returns an empty span, so `front()` is
  // valid.
  auto first = scripts::scripts(tag).front();
  using enum scripts::Script;
  folder.split_words = first == Arab || first == Hebr || first == Syrc || first == Thaa;
  return folder;
}

void Folder::fold_cluster(std::u32string_view d, std::string& out) {
  for (std::size_t i = 0; i < d.size(); ++i) {
    char32_t c = d[i];
    char32_t next = i + 1 < d.size() ? d[i + 1] : 0;
    if (c == 'I' && next == 0x0307) {
      out.push_back('i');
      ++i;
    } else if (c == 0x06D5 && next == 0x0654) {
      // U+06C0 decomposes into this pair and becomes the plain heh U+0647, while U+06D5 on its own
      // is kept.
      utf8::append(out, 0x0647);
      ++i;
    } else if (c == 0x00DF || c == 0x1E9E) {
      out += "ss";
    } else if (c >= 0x80 && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER) {
      // Decimal digits of other scripts become ASCII digits, so U+0663 gives 3.
      out.push_back(static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(c))));
    } else if (dropped_format(c)) {
    } else if (c == 0x03A3 || c == 0x03C2 || c == 0x03C3) {
      // Capital, final and ordinary sigma share one form, so the shape used at the end of a word
      // still matches.
      utf8::append(out, 0x03C3);
    } else if (dropped_mark(c)) {
    } else {
      append_lowered(out, c);
    }
  }
}

namespace {

// Folds `source` cluster by cluster onto `out`, telling `mark` the folded and the source offset
// where each cluster starts; stops once `out` holds `limit` bytes.
template <class Mark>
void fold_clusters(std::string_view source, std::string& out, std::size_t limit, Mark&& mark) {
  Scratch& s = scratch();
  std::size_t i = 0;
  // The limit is tested between clusters: `out` may end up longer than `limit`, but it does not
  // stop inside a cluster.
  while (i < source.size() && out.size() < limit) {
    std::size_t start = i;
    char32_t c = utf8::next(source, i);
    // Plain ASCII followed by ASCII: a cluster of its own that folds to itself lowered.
    if (c < 0x80 && (i == source.size() || static_cast<unsigned char>(source[i]) < 0x80)) {
      mark(out.size(), start);
      out.push_back(utf8::ascii_lower(static_cast<char>(c)));
      continue;
    }
    s.cluster.assign(1, c);
    char32_t previous = c;
    while (i < source.size()) {
      // Reads ahead on a copy of the offset; `i` moves once the character is known to belong to
      // the cluster.
      std::size_t at = i;
      char32_t next = utf8::next(source, at);
      if (!continues_cluster(previous, next)) break;
      s.cluster.push_back(next);
      previous = next;
      i = at;
    }
    // Recorded before folding, so the pair holds the cluster's start. A cluster that folds to
    // nothing shares its folded offset with the next one.
    mark(out.size(), start);
    decompose(s.cluster, s.decomposed, s.normalized);
    Folder::fold_cluster(s.decomposed, out);
  }
}

}  // namespace

Folded Folder::fold(std::string_view source) const {
  Folded folded;
  folded.text.reserve(source.size());
  fold_clusters(source, folded.text, std::string::npos,
                [&](std::size_t at, std::size_t from) { folded.map.emplace_back(at, from); });
  // The closing pair gives `source_range` an end for matches that reach the last cluster.
  folded.map.emplace_back(folded.text.size(), source.size());
  return folded;
}

void fold_prefix(const Folder& /*folder*/, std::string_view source, std::size_t limit, std::string& out) {
  // `source` must not be a view into `out`, which is emptied before the reading starts.
  out.clear();
  fold_clusters(source, out, limit, [](std::size_t, std::size_t) {});
}

bool Folded::is_boundary(std::size_t p) const {
  if (p >= text.size()) return true;
  std::size_t i = p;
  char32_t at = utf8::next(text, i);
  // A kept mark at `p` belongs to the letter before it, so a search for the Devanagari letter
  // U+0915 does not match where the vowel sign U+0941 follows.
  if (extends(at)) return false;
  if (p == 0) return true;
  auto it = std::lower_bound(map.begin(), map.end(), p, [](const auto& pair, std::size_t v) { return pair.first < v; });
  if (it != map.end() && it->first == p) return true;
  Hangul before = hangul(previous_char(text, p));
  Hangul here = hangul(at);
  if (before == Hangul::L && here == Hangul::V) return false;
  if (here == Hangul::T && (before == Hangul::V || before == Hangul::LV)) return false;
  return true;
}

// Widens a folded range to whole source clusters. Aé folds to ae with the pairs (0,0), (1,1) and
// (2,3); the range 1 to 2 starts at source offset 1 and ends at 3, covering both bytes of é. Where
// pairs share a folded offset, the last one gives the start, so dropped characters before a match
// stay outside it.
Range Folded::source_range(std::size_t a, std::size_t b) const {
  // The last pair whose folded offset is at most a.
  auto upper = std::upper_bound(map.begin(), map.end(), a, [](std::size_t v, const auto& pair) { return v < pair.first; });
  std::size_t start = upper == map.begin() ? 0 : std::prev(upper)->second;
  if (a >= b) return {start, start};
  auto after = std::upper_bound(map.begin(), map.end(), b - 1,
                                [](std::size_t v, const auto& pair) { return v < pair.first; });
  std::size_t end = after == map.end() ? map.back().second : after->second;
  return {start, end};
}

std::vector<Range> Folded::matches(std::string_view needle) const {
  std::vector<Range> out;
  if (needle.empty()) {
    out.push_back({0, 0});
    return out;
  }
  // The Knuth-Morris-Pratt table: `failure[i]` is the length of the longest proper prefix of the
  // needle that also ends at `i`, for abab 0, 0, 1, 2. It lets the search go on after a mismatch
  // without stepping back in the text.
  std::vector<std::size_t> failure(needle.size(), 0);
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k]) k = failure[k - 1];
    if (needle[i] == needle[k]) ++k;
    failure[i] = k;
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != needle[k]) k = failure[k - 1];
    if (text[i] == needle[k]) ++k;
    if (k == needle.size()) {
      std::size_t end = i + 1;
      std::size_t start = end - needle.size();
      if (is_boundary(start) && is_boundary(end)) {
        out.push_back(source_range(start, end));
        // Starting afresh keeps accepted matches from overlapping, so aa is found once in aaa. A
        // candidate refused at its boundaries falls back through the table instead, because an
        // overlapping one may still be good.
        k = 0;
      } else {
        k = failure[k - 1];
      }
    }
  }
  return out;
}

}  // namespace tovrin_i18n::fold
