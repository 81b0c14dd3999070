/*
 * Reads font faces held in memory through FreeType: character maps, tables, names, variation axes,
 * metrics and outlines. Opening a face measures its cost, then fills the state that the other
 * methods read; drawing an outline measures the single glyph again before loading it. FreeType
 * reads the font bytes in place, so the caller must keep them alive and unchanged as long as the
 * face. The table bounds check works on the raw bytes alone and needs no open face.
 */
#include "fonts/reader.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <utility>
#include <tovrin_glyph_work/cost.hpp>
#include <tovrin_glyph_work/freetype.hpp>
#include <tovrin_i18n/utf8.hpp>

namespace tovrin_ui_contract::fonts::reader {

namespace {

FT_Library thread_library() { return tovrin_glyph_work::freetype::thread_library(); }

FT_ULong ft_tag(Tag t) {
  return FT_MAKE_TAG(static_cast<unsigned char>(t[0]), static_cast<unsigned char>(t[1]),
                     static_cast<unsigned char>(t[2]), static_cast<unsigned char>(t[3]));
}

// The inverse of ft_tag, high byte first: 0x77676874 gives "wght".
Tag tag_of(FT_ULong t) {
  return {static_cast<char>((t >> 24) & 0xFF), static_cast<char>((t >> 16) & 0xFF), static_cast<char>((t >> 8) & 0xFF),
          static_cast<char>(t & 0xFF)};
}

// As the font catalog bounds names: a record names up to 64 KiB, which any number of records may
// share, and real family names take a few dozen bytes.
constexpr std::size_t MAX_NAME_BYTES = 1024;
// As the font catalog takes axes of a font: more belong to a damaged or hostile table.
constexpr std::uint16_t MAX_AXES = 64;

// Does not check bounds: the caller must know that at + 1 lies inside the data. Bytes 0x01 0x02
// read as 258.
std::uint16_t be16_at(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}

// A name record's text: UTF-16BE on the Unicode and Windows platforms, one byte a character
// otherwise (the Macintosh Roman names the reader meets are ASCII). None past MAX_NAME_BYTES.
std::optional<std::string> decode_name(std::uint16_t platform, std::span<const std::uint8_t> raw) {
  std::string out;
  const bool wide = platform == TT_PLATFORM_APPLE_UNICODE || platform == TT_PLATFORM_MICROSOFT;
  if (!wide) {
    // A replacement character takes three bytes of UTF-8, so 342 bytes above ASCII make 1026 and
    // the name is refused below.
    for (const unsigned char b : raw) tovrin_i18n::utf8::append(out, b < 0x80 ? char32_t{b} : char32_t{0xFFFD});
  }
  // Stops soon after the limit is passed, so a long record is not decoded to its end. An odd last
  // byte is dropped.
  for (std::size_t i = 0; wide && i + 1 < raw.size() && out.size() <= MAX_NAME_BYTES; i += 2) {
    char32_t unit = be16_at(raw, i);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < raw.size()) {
      const char32_t low = be16_at(raw, i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // For example 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step past
        // the low half keeps it from being read again as a character.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A surrogate still here has no partner and cannot be written as UTF-8.
    if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
    tovrin_i18n::utf8::append(out, unit);
  }
  if (out.size() > MAX_NAME_BYTES) return std::nullopt;
  return out;
}

bool english(std::uint16_t platform, std::uint16_t language) {
  return (platform == TT_PLATFORM_MICROSOFT && language == TT_MS_LANGID_ENGLISH_UNITED_STATES) ||
         (platform == TT_PLATFORM_MACINTOSH && language == TT_MAC_LANGID_ENGLISH);
}

// A table's bytes, none when the face has no such table.
std::optional<std::vector<std::uint8_t>> table_of(FT_Face face, FT_ULong tag) {
  FT_ULong len = 0;
  // With no buffer FreeType only reports the length. A table of length zero gives an empty vector,
  // not none.
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &len) != 0) return std::nullopt;
  std::vector<std::uint8_t> out(len);
  if (len > 0 && FT_Load_Sfnt_Table(face, tag, 0, out.data(), &len) != 0) return std::nullopt;
  return out;
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0F; }

}  // namespace

// Owns the FreeType face. The pointer stays null until an open succeeds, and the destructor then
// has nothing to release.
struct Face::State {
  FT_Face face = nullptr;
  bool cmap_usable = false;
  bool symbol = false;
  ~State() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

Face::Face(std::unique_ptr<State> state) : state_(std::move(state)) {}
// A moved-from Face has no state, and its methods do not check for that: only assign to it or
// destroy it.
Face::Face(Face&&) noexcept = default;
Face& Face::operator=(Face&&) noexcept = default;
Face::~Face() = default;

std::optional<Face> Face::open(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  FT_Library lib = thread_library();
  // FreeType reads the bits above the low 16 of a face index as a named variation instance, so a
  // larger index would not mean a face number.
  if (lib == nullptr || bytes.empty() || index > 0xFFFF) return std::nullopt;
  // Measured from its own tables first: a face whose open alone would cost FreeType seconds is none.
  if (!tovrin_glyph_work::cost::opens_within({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, index))
    return std::nullopt;
  auto state = std::make_unique<State>();
  // FreeType does not copy the bytes; they must outlive the returned Face.
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(index),
                         &state->face) != 0) {
    state->face = nullptr;
    return std::nullopt;
  }
  FT_ULong cmap_len = 0;
  // Four bytes are the table's version and subtable count. A face without them still opens, but
  // maps no characters.
  const bool has_cmap = FT_Load_Sfnt_Table(state->face, TTAG_cmap, 0, nullptr, &cmap_len) == 0 && cmap_len >= 4;
  if (has_cmap) {
    // FreeType picks the best Unicode subtable itself; a face without one may still have a symbol map.
    if (state->face->charmap != nullptr && state->face->charmap->encoding == FT_ENCODING_UNICODE) {
      state->cmap_usable = true;
    } else if (FT_Select_Charmap(state->face, FT_ENCODING_UNICODE) == 0) {
      state->cmap_usable = true;
    } else if (FT_Select_Charmap(state->face, FT_ENCODING_MS_SYMBOL) == 0) {
      state->cmap_usable = true;
      state->symbol = true;
    }
  }
  return Face(std::move(state));
}

std::uint32_t Face::glyph_of(char32_t c) const {
  if (!state_->cmap_usable) return 0;
  FT_UInt g = FT_Get_Char_Index(state_->face, c);
  // Symbol fonts often keep their characters from 0xF000 up, so 'A' (0x41) is tried again as
  // 0xF041.
  if (g == 0 && state_->symbol && c < 0x100) g = FT_Get_Char_Index(state_->face, 0xF000 + c);
  return g;
}

bool Face::has_char_map() const { return state_->cmap_usable; }
bool Face::symbol_map() const { return state_->symbol; }

std::optional<std::size_t> Face::table_size(Tag t) const {
  FT_ULong len = 0;
  if (FT_Load_Sfnt_Table(state_->face, ft_tag(t), 0, nullptr, &len) != 0) return std::nullopt;
  return static_cast<std::size_t>(len);
}

std::optional<std::string> Face::family_name() const {
  // Read from the table itself: FreeType keeps every record's text it hands out, and many records
  // may name one long text. Only the record taken is decoded.
  const auto table = table_of(state_->face, TTAG_name);
  if (!table || table->size() < 6) return std::nullopt;
  const std::span<const std::uint8_t> t(*table);
  const std::size_t count = be16_at(t, 2);
  const std::size_t storage = be16_at(t, 4);
  std::optional<std::size_t> first;
  // The count comes from the font, so the table's size bounds the loop too: 30 bytes hold two
  // records, whatever count is claimed.
  for (std::size_t i = 0; i < count && 6 + 12 * (i + 1) <= t.size(); ++i) {
    const std::size_t r = 6 + 12 * i;
    // Within a 12-byte record the platform is at 0, the language at 4, the name's kind at 6, the
    // length at 8 and the text's offset, counted from the storage area, at 10.
    const std::size_t at = storage + be16_at(t, r + 10);
    const std::size_t len = be16_at(t, r + 8);
    // Records of no text, or of text outside the table, are passed over.
    if (be16_at(t, r + 6) != TT_NAME_ID_FONT_FAMILY || len == 0 || at > t.size() || len > t.size() - at) continue;
    // An English record ends the search; without one, the first usable record is taken.
    if (english(be16_at(t, r), be16_at(t, r + 4))) {
      first = r;
      break;
    }
    if (!first) first = r;
  }
  if (!first) return std::nullopt;
  const std::size_t at = storage + be16_at(t, *first + 10);
  const std::size_t len = be16_at(t, *first + 8);
  // The loop has already checked this range against the table. If the text proves too long, the
  // result is none; no other record is tried.
  return decode_name(be16_at(t, *first), t.subspan(at, len));
}

std::vector<Axis> Face::axes() const {
  std::vector<Axis> out;
  if (!FT_HAS_MULTIPLE_MASTERS(state_->face)) return out;
  std::uint8_t head[16];
  FT_ULong head_len = sizeof head;
  // The axis count is at byte 8 of the table. It is checked before FT_Get_MM_Var, which allocates
  // and fills a record for each axis.
  if (FT_Load_Sfnt_Table(state_->face, TTAG_fvar, 0, head, &head_len) != 0 || be16_at(head, 8) > MAX_AXES) return out;
  FT_MM_Var* mm = nullptr;
  if (FT_Get_MM_Var(state_->face, &mm) != 0) return out;
  for (FT_UInt i = 0; i < mm->num_axis; ++i) {
    const FT_Var_Axis& a = mm->axis[i];
    // Axis values are 16.16 fixed point: 26214400 / 65536 is 400.
    out.push_back({tag_of(a.tag), static_cast<float>(a.minimum) / 65536.0F, static_cast<float>(a.def) / 65536.0F,
                   static_cast<float>(a.maximum) / 65536.0F});
  }
  FT_Done_MM_Var(thread_library(), mm);
  return out;
}

Metrics Face::metrics() const {
  const FT_Face f = state_->face;
  Metrics m;
  m.units_per_em = f->units_per_EM;
  m.ascent = static_cast<float>(f->ascender);
  m.descent = static_cast<float>(f->descender);
  // The descender is normally negative: height 1300, ascender 900 and descender -300 leave a gap
  // of 100.
  m.line_gap = static_cast<float>(f->height - (f->ascender - f->descender));
  return m;
}

std::uint32_t Face::face_count() const {
  return static_cast<std::uint32_t>(std::max<FT_Long>(state_->face->num_faces, 0));
}

// On success the pen gets whole contours in font units; a glyph without contours, such as a space,
// succeeds with no calls. If decomposing fails, the pen may already have received part of the
// glyph.
bool Face::outline(std::uint32_t glyph, Pen& pen) const {
  const FT_Face f = state_->face;
  // A load past the glyph work budget would hold the caller for seconds: the glyph has no outline.
  if (const auto source = tovrin_glyph_work::freetype::face_source(f);
      source && !tovrin_glyph_work::cost::Measure(*source).glyph_within(glyph))
    return false;
  // Unscaled loading keeps the coordinates in the same font units as the metrics.
  if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // FreeType gives no end of contour: a contour ends where the next one moves to, or at the end.
  struct Drawing {
    Pen& pen;
    bool open = false;
  } drawing{pen};
  // Zeroed, so that FreeType applies no shift or offset to the points.
  FT_Outline_Funcs funcs{};
  // Closes the previous contour before starting the next. Each callback returns 0, since another
  // value would stop the decomposition.
  funcs.move_to = [](const FT_Vector* to, void* user) {
    auto* d = static_cast<Drawing*>(user);
    if (d->open) d->pen.close();
    d->open = true;
    d->pen.move_to(static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    static_cast<Drawing*>(user)->pen.line_to(static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<Drawing*>(user)->pen.quad_to(static_cast<float>(c->x), static_cast<float>(c->y),
                                             static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Drawing*>(user)->pen.cubic_to(static_cast<float>(c1->x), static_cast<float>(c1->y),
                                              static_cast<float>(c2->x), static_cast<float>(c2->y),
                                              static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
  };
  if (FT_Outline_Decompose(&f->glyph->outline, &funcs, &drawing) != 0) return false;
  // No later move follows the last contour, so it is closed here.
  if (drawing.open) pen.close();
  return true;
}

// Checks that every table the face's directory lists lies inside the file. Offsets are held in 64
// bits, so a sum of two 32-bit values cannot wrap.
bool tables_within(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  auto u32 = [&](std::uint64_t at) -> std::optional<std::uint64_t> {
    if (at + 4 > bytes.size()) return std::nullopt;
    return (std::uint64_t{bytes[at]} << 24) | (std::uint64_t{bytes[at + 1]} << 16) | (std::uint64_t{bytes[at + 2]} << 8) |
           bytes[at + 3];
  };
  std::uint64_t font = 0;
  if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "ttcf")) {
    const auto count = u32(8);
    if (!count || index >= *count) return false;
    // A collection's face offsets start at byte 12, four bytes each: that of face 2 is at byte 20.
    const auto offset = u32(12 + std::uint64_t{4} * index);
    if (!offset) return false;
    font = *offset;
  } else if (index != 0) {
    // A file that is no collection holds only face 0.
    return false;
  }
  if (font + 12 > bytes.size()) return false;
  const std::uint64_t tables = (std::uint64_t{bytes[font + 4]} << 8) | bytes[font + 5];
  for (std::uint64_t i = 0; i < tables; ++i) {
    // Records of 16 bytes follow the 12-byte header. Their offsets count from the start of the
    // file, also in a collection: offset 900 with length 200 fails in a file of 1000 bytes.
    const std::uint64_t record = font + 12 + 16 * i;
    const auto offset = u32(record + 8);
    const auto length = u32(record + 12);
    if (!offset || !length || *offset + *length > bytes.size()) return false;
  }
  return true;
}

// None means that there is no weight to set. With an axis from 100 to 900 and default 400, weight
// 950 gives 900 and weight 400 gives none.
std::optional<float> weight_coordinate(const Face& face, std::uint16_t weight) {
  for (const Axis& a : face.axes()) {
    if (a.tag != tag("wght")) continue;
    const float minimum = finite_or_zero(a.minimum);
    const float maximum = finite_or_zero(a.maximum);
    // std::clamp needs its bounds in order, and bounds that are not numbers have become zero
    // above.
    if (minimum > maximum) return std::nullopt;
    const float v = std::clamp(static_cast<float>(weight), minimum, maximum);
    if (v == a.def) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::fonts::reader
