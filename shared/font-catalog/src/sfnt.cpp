/*
 * Reads sfnt font data in place: it finds a face's table directory, hands out tables as views, and
 * decodes names, code page bits, variation axes and named instances. Font::open() checks the whole
 * directory once, and table() relies on that. A NameTable sorts record positions by name id so
 * that records() can search them, and text() and language() then decode the chosen records to
 * UTF-8 against a shared TextBudget. The views point into the caller's bytes, which must outlive
 * the Font and the NameTable.
 */
#include "tovrin_font_catalog/sfnt.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tovrin_codepage/codepage.hpp>
#include <tovrin_i18n/utf8.hpp>

namespace tovrin_font_catalog::scan {
namespace {

// Subtracts instead of adding, so that a huge offset or length cannot wrap around. An empty range
// at the very end fits.
bool fits(std::string_view d, std::uint64_t off, std::uint64_t len) {
  return off <= d.size() && len <= d.size() - off;
}
// Checks no bounds: callers must have tested the range first. The casts to an unsigned byte keep
// bytes from 0x80 up from being sign-extended where char is signed.
std::uint16_t be16(std::string_view d, std::uint64_t off) {
  return std::uint16_t((std::uint8_t(d[off]) << 8) | std::uint8_t(d[off + 1]));
}
std::uint32_t be32(std::string_view d, std::uint64_t off) {
  return (std::uint32_t(be16(d, off)) << 16) | be16(d, off + 2);
}
// Signed 16.16 fixed point: 0x00018000 gives 1.5 and 0xFFFF0000 gives -1.
float fixed(std::uint32_t v) { return float(double(std::int32_t(v)) / 65536.0); }

// Unpaired surrogates become U+FFFD, as decoders of naming tables commonly do.
std::string utf16be(std::string_view s) {
  std::string out;
  out.reserve(s.size() / 2);
  // Stops before an odd last byte, which is dropped.
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    char32_t u = be16(s, i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < s.size()) {
      char32_t lo = be16(s, i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of two, with
        // the loop's own, passes both units.
        tovrin_i18n::utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    // Only the lone unit is replaced. The one after it is read on its own in the next round.
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    tovrin_i18n::utf8::append(out, u);
  }
  return out;
}

std::string mac_roman(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    tovrin_i18n::utf8::append(out, tovrin_codepage::windows_byte(10000, std::uint8_t(ch)));
  }
  return out;
}

struct Lcid {
  std::uint16_t id;
  const char* tag;
};
// Windows language IDs, sorted for binary search.
constexpr Lcid WINDOWS_LANGUAGES[] = {
    {0x0401, "ar-SA"}, {0x0402, "bg-BG"}, {0x0403, "ca-ES"}, {0x0404, "zh-TW"}, {0x0405, "cs-CZ"},
    {0x0406, "da-DK"}, {0x0407, "de-DE"}, {0x0408, "el-GR"}, {0x0409, "en-US"}, {0x040A, "es-ES"},
    {0x040B, "fi-FI"}, {0x040C, "fr-FR"}, {0x040D, "he-IL"}, {0x040E, "hu-HU"}, {0x040F, "is-IS"},
    {0x0410, "it-IT"}, {0x0411, "ja-JP"}, {0x0412, "ko-KR"}, {0x0413, "nl-NL"}, {0x0414, "nb-NO"},
    {0x0415, "pl-PL"}, {0x0416, "pt-BR"}, {0x0418, "ro-RO"}, {0x0419, "ru-RU"}, {0x041A, "hr-HR"},
    {0x041B, "sk-SK"}, {0x041C, "sq-AL"}, {0x041D, "sv-SE"}, {0x041E, "th-TH"}, {0x041F, "tr-TR"},
    {0x0420, "ur-PK"}, {0x0421, "id-ID"}, {0x0422, "uk-UA"}, {0x0423, "be-BY"}, {0x0424, "sl-SI"},
    {0x0425, "et-EE"}, {0x0426, "lv-LV"}, {0x0427, "lt-LT"}, {0x0429, "fa-IR"}, {0x042A, "vi-VN"},
    {0x042B, "hy-AM"}, {0x042D, "eu-ES"}, {0x042F, "mk-MK"}, {0x0436, "af-ZA"}, {0x0437, "ka-GE"},
    {0x0439, "hi-IN"}, {0x043E, "ms-MY"}, {0x043F, "kk-KZ"}, {0x0441, "sw-KE"}, {0x0445, "bn-IN"},
    {0x0449, "ta-IN"}, {0x044A, "te-IN"}, {0x0450, "mn-MN"}, {0x0456, "gl-ES"}, {0x045A, "syr-SY"},
    {0x0804, "zh-CN"}, {0x0807, "de-CH"}, {0x0809, "en-GB"}, {0x080A, "es-MX"}, {0x080C, "fr-BE"},
    {0x0810, "it-CH"}, {0x0813, "nl-BE"}, {0x0814, "nn-NO"}, {0x0816, "pt-PT"}, {0x0C04, "zh-HK"},
    {0x0C07, "de-AT"}, {0x0C09, "en-AU"}, {0x0C0A, "es-ES"}, {0x0C0C, "fr-CA"}, {0x1004, "zh-SG"},
    {0x1009, "en-CA"}, {0x100C, "fr-CH"}, {0x1404, "zh-MO"}, {0x1409, "en-NZ"}, {0x1809, "en-IE"},
};

// Indexed by the Macintosh language id itself, so the order is part of the data: id 19 is
// "zh-Hant", and an entry put in the middle would shift all later ones.
constexpr const char* MAC_LANGUAGES[] = {
    "en", "fr", "de", "it", "nl", "sv", "es", "da", "pt", "no", "he", "ja", "ar", "fi", "el", "is", "mt",
    "tr", "hr", "zh-Hant", "ur", "hi", "th", "ko", "lt", "pl", "hu", "et", "lv", "se", "fo", "fa", "ru",
    "zh-Hans", "nl-BE", "ga", "sq", "ro", "cs", "sk", "sl", "yi", "sr", "mk", "bg", "uk", "be", "uz", "kk"};

}  // namespace

std::optional<std::string> name_language(std::uint16_t platform, std::uint16_t language_id) {
  if (platform == 3) {
    auto it = std::lower_bound(std::begin(WINDOWS_LANGUAGES), std::end(WINDOWS_LANGUAGES), language_id,
                               [](const Lcid& l, std::uint16_t id) { return l.id < id; });
    // The search yields the first entry not below the id, so equality must still be tested: 0x0417
    // lands on 0x0418 and has no tag.
    if (it != std::end(WINDOWS_LANGUAGES) && it->id == language_id) return std::string(it->tag);
    return std::nullopt;
  }
  if (platform == 1 && language_id < std::size(MAC_LANGUAGES)) return std::string(MAC_LANGUAGES[language_id]);
  return std::nullopt;
}

std::optional<Font> Font::open(std::string_view data, std::uint32_t index) {
  if (data.size() < 12) return std::nullopt;
  std::uint64_t dir = 0;
  if (data.substr(0, 4) == "ttcf") {
    std::uint32_t count = be32(data, 8);
    if (index >= count) return std::nullopt;
    // A collection lists one 32-bit directory offset per face after its 12-byte header, so face 2
    // has its own at byte 20. The 64-bit sum keeps a large index from wrapping.
    std::uint64_t at = 12 + 4 * std::uint64_t(index);
    if (!fits(data, at, 4)) return std::nullopt;
    dir = be32(data, at);
  } else if (index != 0) {
    // A font outside a collection has one face, at index 0.
    return std::nullopt;
  }
  if (!fits(data, dir, 12)) return std::nullopt;
  std::uint32_t version = be32(data, dir);
  if (version != 0x00010000 && version != tag_of("OTTO") && version != tag_of("true")) return std::nullopt;
  Font f;
  f.data_ = data;
  f.dir_ = dir;
  f.num_tables_ = be16(data, dir + 4);
  // Covers every 16-byte directory record, which is why table() reads them without checks.
  if (!fits(data, dir + 12, 16 * std::uint64_t(f.num_tables_))) return std::nullopt;
  return f;
}

std::optional<std::string_view> Font::table(std::string_view tag) const {
  std::uint32_t want = tag_of(tag);
  for (std::uint16_t i = 0; i < num_tables_; ++i) {
    std::uint64_t rec = dir_ + 12 + 16 * std::uint64_t(i);
    if (be32(data_, rec) != want) continue;
    // Offsets count from the start of the data and not from the face's directory, so faces of a
    // collection can share tables.
    std::uint64_t off = be32(data_, rec + 8);
    std::uint64_t len = be32(data_, rec + 12);
    // The first record with the tag decides: if its range does not fit, no later one is tried.
    if (!fits(data_, off, len)) return std::nullopt;
    return data_.substr(off, len);
  }
  return std::nullopt;
}

bool TextBudget::take(std::size_t bytes) {
  // A refusal is final. With 10 bytes left, a request for 12 fails, and so does one for 3 after
  // it.
  if (spent_ || bytes > left_) {
    spent_ = true;
    left_ = 0;
    return false;
  }
  left_ -= bytes;
  return true;
}

NameTable::NameTable(std::string_view table, TextBudget& budget) : budget_(budget) {
  if (table.size() < 6) return;
  const std::uint16_t count = be16(table, 2);
  // On an early return by_id_ stays empty, so records() finds nothing and no field is read from a
  // table that is too short.
  if (!fits(table, 6, 12 * std::uint64_t(count))) return;
  table_ = table;
  format_ = be16(table, 0);
  storage_ = be16(table, 4);
  tags_at_ = 6 + 12 * std::uint64_t(count);
  tag_count_ = (format_ == 1 && fits(table, tags_at_, 2)) ? be16(table, tags_at_) : 0;
  by_id_.resize(count);
  for (std::uint16_t i = 0; i < count; ++i) by_id_[i] = i;
  // Positions are sorted, not the records themselves. The sort is stable so that records of one id
  // keep the table's order, on which the choice of a first record depends.
  std::stable_sort(by_id_.begin(), by_id_.end(), [&](std::uint16_t a, std::uint16_t b) {
    return be16(table, 6 + 12 * std::uint64_t(a) + 6) < be16(table, 6 + 12 * std::uint64_t(b) + 6);
  });
}

std::vector<NameTable::Record> NameTable::records(std::uint16_t name_id, std::size_t max) const {
  std::vector<Record> out;
  auto id_of = [&](std::uint16_t position) { return be16(table_, 6 + 12 * std::uint64_t(position) + 6); };
  auto it = std::lower_bound(by_id_.begin(), by_id_.end(), name_id,
                             [&](std::uint16_t position, std::uint16_t id) { return id_of(position) < id; });
  // Skipped records count towards the limit too, so a table full of unusable ones still ends the
  // loop.
  for (std::size_t looked = 0; it != by_id_.end() && id_of(*it) == name_id && looked < max; ++it, ++looked) {
    const std::uint64_t rec = 6 + 12 * std::uint64_t(*it);
    const std::uint16_t platform = be16(table_, rec), encoding = be16(table_, rec + 2);
    // This check lets text() cut out the bytes without one, so a Record must come from the same
    // table's records().
    if (!fits(table_, storage_ + be16(table_, rec + 10), be16(table_, rec + 8))) continue;
    // Keeps the encodings decoded() is used for: UTF-16BE for platforms 0 and 3, Mac Roman for
    // platform 1. Others are left out rather than misread.
    const bool known = platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10)) ||
                       (platform == 1 && encoding == 0);
    if (known) out.push_back({platform, encoding, be16(table_, rec + 4), *it});
  }
  return out;
}

std::optional<std::string> NameTable::decoded(std::string_view raw, bool utf16) {
  if (refused_) return std::nullopt;
  std::string out = utf16 ? utf16be(raw) : mac_roman(raw);
  // The limits apply to the UTF-8 result, not to the stored bytes. Passing either one makes this
  // table refuse all later decoding, even of short names.
  if (out.size() > MAX_NAME_BYTES || !budget_.take(out.size())) {
    refused_ = true;
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> NameTable::text(const Record& r) {
  const std::uint64_t rec = 6 + 12 * std::uint64_t(r.position);
  return decoded(table_.substr(storage_ + be16(table_, rec + 10), be16(table_, rec + 8)), r.platform != 1);
}

std::optional<std::string_view> NameTable::tag_bytes(const Record& r) const {
  // In a format 1 table, language ids from 0x8000 on index the table's own tags: 0x8002 is tag 2,
  // whose length and offset stand 8 bytes past the first tag's.
  if (r.language_id < 0x8000 || r.platform == 1 || format_ != 1) return std::nullopt;
  const std::uint64_t k = r.language_id - 0x8000u;
  const std::uint64_t at = tags_at_ + 2 + 4 * k;
  if (k >= tag_count_ || !fits(table_, at, 4)) return std::nullopt;
  const std::uint64_t len = be16(table_, at), off = storage_ + be16(table_, at + 2);
  if (!fits(table_, off, len)) return std::nullopt;
  return table_.substr(off, len);
}

// An empty result means either an unknown language or a refused tag. Callers that care must ask
// refused() afterwards.
std::optional<std::string> NameTable::language(const Record& r) {
  if (auto raw = tag_bytes(r)) return decoded(*raw, true);
  if (r.language_id >= 0x8000 && r.platform != 1 && format_ == 1) return std::nullopt;
  if (r.platform == 1 || r.platform == 3) return name_language(r.platform, r.language_id);
  return std::nullopt;
}

// Compares the stored bytes without decoding, so a search by language spends no budget.
bool NameTable::language_is(const Record& r, std::string_view tag) const {
  if (auto raw = tag_bytes(r)) {
    // Each ASCII character takes two bytes in UTF-16, so "en-US" matches only a tag of 10 bytes.
    // The comparison is exact, case included.
    if (raw->size() != 2 * tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
      if (be16(*raw, 2 * i) != std::uint8_t(tag[i])) return false;
    return true;
  }
  if (r.language_id >= 0x8000 && r.platform != 1 && format_ == 1) return false;
  if (r.platform != 1 && r.platform != 3) return false;
  auto known = name_language(r.platform, r.language_id);
  return known && *known == tag;
}

std::uint64_t Font::code_pages() const {
  auto t = table("OS/2");
  if (!t || t->size() < 2) return 0;
  std::uint16_t version = be16(*t, 0);
  // The two code page fields are read only from version 1 on, and end at byte 86.
  if (version < 1 || t->size() < 86) return 0;
  // The second field becomes the high half, so its bit 0 is bit 32 of the result.
  return (std::uint64_t(be32(*t, 82)) << 32) | be32(*t, 78);
}

std::vector<VarAxis> Font::axes() const {
  std::vector<VarAxis> out;
  auto t = table("fvar");
  if (!t || t->size() < 16) return out;
  std::uint64_t at = be16(*t, 4), count = be16(*t, 8), size = be16(*t, 10);
  // The table states its own record size. Larger records are stepped over whole, smaller ones than
  // the 20 bytes of an axis are refused.
  if (size < 20 || !fits(*t, at, count * size)) return out;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t rec = at + i * size;
    // The value at byte 8 is the axis default; the minimum before it and the maximum after it are
    // not read.
    out.push_back({be32(*t, rec), fixed(be32(*t, rec + 8))});
  }
  return out;
}

std::vector<VarInstance> Font::instances(std::size_t max) const {
  std::vector<VarInstance> out;
  auto t = table("fvar");
  if (!t || t->size() < 16) return out;
  std::uint64_t at = be16(*t, 4), axes = be16(*t, 8), axis_size = be16(*t, 10);
  std::uint64_t count = be16(*t, 12), size = be16(*t, 14);
  if (axis_size < 20 || size < 4 + 4 * axes) return out;
  // Instances follow directly after the axis records, so the axis size matters here too.
  std::uint64_t first = at + axes * axis_size;
  if (!fits(*t, first, count * size)) return out;
  for (std::uint64_t i = 0; i < count && out.size() < max; ++i) {
    std::uint64_t rec = first + i * size;
    VarInstance v;
    v.subfamily_name_id = be16(*t, rec);
    v.coords.reserve(axes);
    for (std::uint64_t a = 0; a < axes; ++a) v.coords.push_back(fixed(be32(*t, rec + 4 + 4 * a)));
    // The PostScript name id is optional and shows only in the record size: with two axes, 12
    // bytes leave it out and 14 hold it. 0xFFFF there means no name.
    if (size >= 6 + 4 * axes) {
      std::uint16_t ps = be16(*t, rec + 4 + 4 * axes);
      if (ps != 0xFFFF) v.postscript_name_id = ps;
    }
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace tovrin_font_catalog::scan
