#include "tovrin_font_manager/axes.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <tovrin_codepage/codepage.hpp>

namespace tovrin_font_manager::axes {

namespace axes_reading {
namespace {

// One library per thread: FreeType libraries are not shared across threads.
struct Library {
  FT_Library lib = nullptr;
  Library() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
};

FT_Library library() {
  thread_local Library l;
  return l.lib;
}

std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 | d[at + 3];
}
std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}

float fixed(std::uint32_t v) {
  const double whole = static_cast<std::int16_t>(static_cast<std::uint16_t>(v >> 16));
  return static_cast<float>(whole + static_cast<double>(v & 0xFFFFU) / 65536.0);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-16BE with unpaired surrogates as U+FFFD.
std::string from_utf16be(std::span<const std::uint8_t> s) {
  std::string out;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    char32_t c = be16(s, i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < s.size()) {
      const char32_t low = be16(s, i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

std::string from_mac_roman(std::span<const std::uint8_t> s) {
  std::string out;
  for (const std::uint8_t b : s) append_utf8(out, tovrin_codepage::windows_byte(10000, b));
  return out;
}

bool english(const FT_SfntName& n) {
  if (n.platform_id == TT_PLATFORM_MICROSOFT) return (n.language_id & 0xFFU) == 0x09U;
  if (n.platform_id == TT_PLATFORM_MACINTOSH) return n.language_id == 0;
  return false;
}

std::string decoded(const FT_SfntName& n) {
  const std::span<const std::uint8_t> raw(n.string, n.string_len);
  return n.platform_id == TT_PLATFORM_MACINTOSH ? from_mac_roman(raw) : from_utf16be(raw);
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
OpenFace::OpenFace(OpenFace&&) noexcept = default;
OpenFace& OpenFace::operator=(OpenFace&&) noexcept = default;
OpenFace::~OpenFace() = default;

std::optional<OpenFace> OpenFace::open(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  const FT_Library lib = axes_reading::library();
  if (!lib || bytes.empty() || index > 0xFFFFU) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(index), &impl->face) != 0) {
    impl->face = nullptr;
    return std::nullopt;
  }
  return OpenFace(std::move(impl));
}

std::optional<std::vector<std::uint8_t>> OpenFace::table(std::array<char, 4> tag) const {
  const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(impl_->face, t, 0, nullptr, &length) != 0) return std::nullopt;
  std::vector<std::uint8_t> out(length);
  if (length > 0 && FT_Load_Sfnt_Table(impl_->face, t, 0, out.data(), &length) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> name(const OpenFace& face, std::uint16_t id) {
  const FT_Face f = face.impl_->face;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(f);
  std::optional<FT_SfntName> first;
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n{};
    if (FT_Get_Sfnt_Name(f, i, &n) != 0 || n.name_id != id) continue;
    if (axes_reading::english(n)) {
      first = n;
      break;
    }
    if (!first) first = n;
  }
  if (!first) return std::nullopt;
  std::string text = axes_reading::decoded(*first);
  if (text.empty()) return std::nullopt;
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
  if (count == 0 || offset == 0 || offset >= t.size() || count * 20 > t.size() - offset) return {};
  std::vector<FontAxis> out;
  out.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = offset + 20 * i;
    FontAxis axis;
    for (std::size_t k = 0; k < 4; ++k) axis.tag[k] = static_cast<char>(t[at + k]);
    axis.min = axes_reading::fixed(axes_reading::be32(t, at + 4));
    axis.default_value = axes_reading::fixed(axes_reading::be32(t, at + 8));
    axis.max = axes_reading::fixed(axes_reading::be32(t, at + 12));
    axis.hidden = (axes_reading::be16(t, at + 16) & 1U) != 0;
    axis.name = name(*face, axes_reading::be16(t, at + 18)).value_or(std::string());
    out.push_back(std::move(axis));
  }
  return out;
}

}  // namespace tovrin_font_manager::axes
