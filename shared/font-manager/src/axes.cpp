/*
 * Opens one face from memory with FreeType, copies out its raw tables and decodes the axis records
 * by hand. read_axes goes from OpenFace::open to the "fvar" table, checks the record bounds once,
 * then reads each record and looks up its name in the "name" table. The byte readers check nothing
 * themselves, so they rely on those earlier checks. Failures become an empty result at each level.
 */
#include "axes.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_glyph_work/freetype.hpp>

#include <algorithm>
#include <map>
#include <string_view>

namespace tovrin_font_manager::axes {

namespace axes_reading {
namespace {

// A face belongs to the library that opened it, so the library must outlive every OpenFace made
// from it.
FT_Library library() { return tovrin_glyph_work::freetype::thread_library(); }

// The caller guarantees four bytes from `at`. Each byte is widened before the shift, because a
// promoted int would overflow for a top byte of 0x80 or more.
std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 | d[at + 3];
}
std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}

// Reads signed 16.16 fixed point: 0x01900000 is 400, and 0xFFFF8000 is -1 + 0.5 = -0.5. Only the
// upper half carries the sign; the fraction is always added.
float fixed(std::uint32_t v) {
  const double whole = static_cast<std::int16_t>(static_cast<std::uint16_t>(v >> 16));
  return static_cast<float>(whole + static_cast<double>(v & 0xFFFFU) / 65536.0);
}

// At most as many axes as the catalog takes of a font: a larger table is a damaged or hostile one,
// and the file's axes come from the font index instead.
constexpr std::uint64_t MAX_AXES = 64;

// The first English record of the ID (any English of Windows, or Macintosh English), else its
// first record; only the record taken is decoded.
std::optional<std::string> english_or_first(tovrin_font_catalog::scan::NameTable& table, std::uint16_t id) {
  const auto records = table.records(id);
  const auto english = std::ranges::find_if(records, [](const auto& r) {
    // The low byte holds the language without its region: 0x0409 and 0x0809 both give 0x09 and
    // match, while 0x0407 does not.
    return (r.platform == TT_PLATFORM_MICROSOFT && (r.language_id & 0xFFU) == 0x09U) ||
           (r.platform == TT_PLATFORM_MACINTOSH && r.language_id == 0);
  });
  if (english != records.end()) return table.text(*english);
  if (!records.empty()) return table.text(records.front());
  return std::nullopt;
}

// The view borrows the vector, which must outlive it and the NameTable built on it. A missing
// table becomes an empty view.
std::string_view chars_of(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return {};
  return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

}  // namespace
}  // namespace axes_reading

struct OpenFace::Impl {
  FT_Face face = nullptr;
  ~Impl() {
    if (face) FT_Done_Face(face);
  }
};

OpenFace::OpenFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here, where Impl is complete, since unique_ptr needs
// that to delete it. A moved-from OpenFace has no Impl and must not be asked for tables.
OpenFace::OpenFace(OpenFace&&) noexcept = default;
OpenFace& OpenFace::operator=(OpenFace&&) noexcept = default;
OpenFace::~OpenFace() = default;

std::optional<OpenFace> OpenFace::open(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  const FT_Library lib = axes_reading::library();
  // FreeType takes the bits above the low 16 of a face index as a named instance, so 0x10000 would
  // select an instance of face 0 and not another face.
  if (!lib || bytes.empty() || index > 0xFFFFU) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(index), &impl->face) != 0) {
    // Makes sure that ~Impl does not release a face that was never opened.
    impl->face = nullptr;
    return std::nullopt;
  }
  return OpenFace(std::move(impl));
}

std::optional<std::vector<std::uint8_t>> OpenFace::table(std::array<char, 4> tag) const {
  const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  FT_ULong length = 0;
  // With no buffer and a length of 0, this call only reports the table's size; the second call
  // copies the data.
  if (FT_Load_Sfnt_Table(impl_->face, t, 0, nullptr, &length) != 0) return std::nullopt;
  std::vector<std::uint8_t> out(length);
  // An empty table skips the copy, as a length of 0 would ask for the size again. It yields an
  // empty vector, which differs from none.
  if (length > 0 && FT_Load_Sfnt_Table(impl_->face, t, 0, out.data(), &length) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> name(const OpenFace& face, std::uint16_t id) {
  const auto bytes = face.table({'n', 'a', 'm', 'e'});
  tovrin_font_catalog::scan::TextBudget budget(tovrin_font_catalog::scan::MAX_FILE_NAME_TEXT);
  tovrin_font_catalog::scan::NameTable table(axes_reading::chars_of(bytes), budget);
  auto text = axes_reading::english_or_first(table, id);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

std::vector<FontAxis> read_axes(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  const auto face = OpenFace::open(bytes, index);
  if (!face) return {};
  const auto fvar = face->table({'f', 'v', 'a', 'r'});
  if (!fvar || fvar->size() < 16) return {};
  const std::span<const std::uint8_t> t(*fvar);
  const std::uint64_t offset = axes_reading::be16(t, 4);
  const std::uint64_t count = axes_reading::be16(t, 8);
  // The offset is tested before the subtraction so that it cannot wrap. For 56 bytes and offset
  // 16, two 20-byte records fit exactly in the remaining 40; a count of 3 needs 60 and gives no
  // axes.
  if (count == 0 || count > axes_reading::MAX_AXES || offset == 0 || offset >= t.size() ||
      count * 20 > t.size() - offset)
    return {};
  // One naming table for all axes, each name ID looked up once.
  const auto name_bytes = face->table({'n', 'a', 'm', 'e'});
  tovrin_font_catalog::scan::TextBudget budget(tovrin_font_catalog::scan::MAX_FILE_NAME_TEXT);
  tovrin_font_catalog::scan::NameTable names(axes_reading::chars_of(name_bytes), budget);
  std::map<std::uint16_t, std::string> named;
  std::vector<FontAxis> out;
  out.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Within a record the tag is at 0, the three values at 4, 8 and 12, the flags at 16 and the
    // name ID at 18. With offset 16, record 1 starts at 36.
    const std::size_t at = offset + 20 * i;
    FontAxis axis;
    for (std::size_t k = 0; k < 4; ++k) axis.tag[k] = static_cast<char>(t[at + k]);
    axis.min = axes_reading::fixed(axes_reading::be32(t, at + 4));
    axis.default_value = axes_reading::fixed(axes_reading::be32(t, at + 8));
    axis.max = axes_reading::fixed(axes_reading::be32(t, at + 12));
    axis.hidden = (axes_reading::be16(t, at + 16) & 1U) != 0;
    const std::uint16_t id = axes_reading::be16(t, at + 18);
    auto known = named.find(id);
    // A name that is not found is stored as an empty string, so its ID is not searched again
    // either.
    if (known == named.end())
      known = named.emplace(id, axes_reading::english_or_first(names, id).value_or(std::string())).first;
    axis.name = known->second;
    out.push_back(std::move(axis));
  }
  return out;
}

}  // namespace tovrin_font_manager::axes
