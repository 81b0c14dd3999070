/*
 * Finds a font on this machine that can draw a language's script and hands it to the theme,
 * shifted to sit level with Inter. The theme's functions ask one shared ScriptFonts, which
 * searches once per language under a lock and remembers the outcome, even a failed one. A search
 * goes through candidate files in order of preference, known paths before those fontconfig
 * reports, and takes the first whose name table holds the wanted family. The font tables are read
 * here by hand, with each range checked before it is read; FreeType is used only to look for
 * Georgian capitals.
 */
#include "faces/cjk_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <gui/fonts.hpp>
#include <tovrin_glyph_work/cost.hpp>
#include <tovrin_glyph_work/freetype.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_machine_faces/faces.hpp>
#include <tovrin_utf8/decode.hpp>

#include "palevo_launcher_ui/theme.hpp"
#include "widgets/caps.hpp"

namespace palevo_launcher_ui::theme {

namespace embedded {
// Declared here because the search needs Inter's own metrics to line the found face up with it.
std::span<const std::uint8_t> font_file(std::string_view name);
}  // namespace embedded

// One instance serves both functions below, so a language searched through one is not searched
// again through the other.
cjk_font::ScriptFonts CJK_FONTS;

// The look's fonts for a language: the script face is searched here and handed to the theme.
std::shared_ptr<const gui::FontData> cjk_font(i18n::lang::Lang lang) { return CJK_FONTS.find(lang); }

// Without a language, or when no face was found, the theme gets null and adds no script face.
gui::FontDefinitions font_definitions(std::optional<i18n::lang::Lang> lang) {
  return font_definitions(gui::default_font_definitions(), lang ? cjk_font(*lang) : nullptr);
}

void install_fonts(const gui::Context& ctx, std::optional<i18n::lang::Lang> lang) {
  install_fonts(ctx, gui::default_font_definitions(), lang ? cjk_font(*lang) : nullptr);
}

}  // namespace palevo_launcher_ui::theme

namespace palevo_launcher_ui::cjk_font {

namespace {

namespace fs = std::filesystem;

const tovrin_log::Logger LOG{"palevo_launcher_ui::cjk_font"};

// ---- Reading big-endian tables without running off their end ----

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  // The three readers below check nothing themselves: a caller first proves the range with fits()
  // or a size test. The bytes 0x01 0xF4 read as 500.
  return static_cast<std::uint16_t>((b[at] << 8U) | b[at + 1]);
}
// The same bits taken as signed: 0xFF38 is -200, as a descender would be stored.
std::int16_t i16(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int16_t>(u16(b, at)); }
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24U) | (std::uint32_t{b[at + 1]} << 16U) | (std::uint32_t{b[at + 2]} << 8U) | b[at + 3];
}
// Subtracting from the size can't wrap once `at` is known to lie within it, whereas `at + n`
// could. Of 100 bytes, 8 at 96 fail because only 4 are left.
bool fits(std::span<const std::uint8_t> b, std::size_t at, std::size_t n) { return at <= b.size() && n <= b.size() - at; }

bool is_sfnt(std::uint32_t version) {
  return version == 0x00010000U || version == 0x4F54544FU /* OTTO */ || version == 0x74727565U /* true */;
}

// Mac Roman's upper half.
constexpr char32_t MAC_ROMAN[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x2020, 0xB0, 0xA2, 0xA3, 0xA7, 0x2022, 0xB6, 0xDF, 0xAE, 0xA9, 0x2122, 0xB4, 0xA8, 0x2260, 0xC6, 0xD8,
    0x221E, 0xB1, 0x2264, 0x2265, 0xA5, 0xB5, 0x2202, 0x2211, 0x220F, 0x3C0, 0x222B, 0xAA, 0xBA, 0x3A9, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x221A, 0x192, 0x2248, 0x2206, 0xAB, 0xBB, 0x2026, 0xA0, 0xC0, 0xC3, 0xD5, 0x152, 0x153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xF7, 0x25CA, 0xFF, 0x178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0xB7, 0x201A, 0x201E, 0x2030, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xF8FF, 0xD2, 0xDA, 0xDB, 0xD9, 0x131, 0x2C6, 0x2DC, 0xAF, 0x2D8, 0x2D9, 0x2DA, 0xB8, 0x2DD, 0x2DB, 0x2C7,
};

// A name record's text; none for an encoding this reader does not decode.
std::optional<std::u32string> decode_name(std::uint16_t platform, std::uint16_t encoding,
                                          std::span<const std::uint8_t> s) {
  std::u32string out;
  // Every encoding of platform 0 is read as big-endian UTF-16, but of platform 3 only 0, 1 and 10,
  // since its others hold legacy code pages.
  const bool utf16 = platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10));
  if (utf16) {
    if (s.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < s.size(); i += 2) {
      const char32_t u = u16(s, i);
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 4 > s.size()) return std::nullopt;
        const char32_t lo = u16(s, i + 2);
        if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The extra step of `i` skips the low half, which would otherwise be rejected as
        // a stray one.
        out.push_back(0x10000 + ((u - 0xD800) << 10U) + (lo - 0xDC00));
        i += 2;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        return std::nullopt;
      } else {
        out.push_back(u);
      }
    }
    return out;
  }
  if (platform == 1 && encoding == 0) {
    // Bytes below 0x80 are ASCII and the rest index the table: 0x8A is entry 10, 0xE4.
    for (std::uint8_t c : s) out.push_back(c < 0x80 ? char32_t{c} : MAC_ROMAN[c - 0x80]);
    return out;
  }
  return std::nullopt;
}

bool same_name(const std::u32string& a, std::string_view text) {
  // The text is UTF-8; compare it as code points.
  std::u32string b;
  for (std::size_t i = 0; i < text.size();) {
    const tovrin_utf8::Decoded d = tovrin_utf8::decode(text, i);
    // Malformed UTF-8 in the wanted text matches nothing.
    if (!d.ok) return false;
    b.push_back(d.value);
    i += d.length;
  }
  if (a.size() != b.size()) return false;
  // Only ASCII letters are compared without case: "MISANS" matches "MiSans", while any other
  // letter has to be the same code point.
  auto fold = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Any record of `id` whose text matches; an undecodable record ends the scan of that id.
bool name_matches(std::span<const std::uint8_t> name, std::uint16_t id, std::string_view text) {
  // The header is six bytes, with the record count at 2 and the start of the string storage at 4.
  // Records of twelve bytes follow: platform, encoding, language, name id, length and offset.
  if (!fits(name, 0, 6)) return false;
  const std::uint16_t count = u16(name, 2);
  const std::size_t strings = u16(name, 4);
  std::size_t seen = 0;
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t at = 6 + r * 12;
    if (!fits(name, at, 12)) return false;
    if (u16(name, at + 6) != id) continue;
    // Only records of the wanted id count towards the limit, which bounds how much text a crowded
    // table can make this decode.
    if (++seen > MAX_NAME_RECORDS) return false;
    const std::size_t len = u16(name, at + 8);
    // Offsets count from the string storage, not from the table: storage at 78 and offset 20 give
    // 98. Text that runs past the table ends the search as no match, even if a later record would
    // do.
    const std::size_t off = strings + u16(name, at + 10);
    if (!fits(name, off, len)) return false;
    auto decoded = decode_name(u16(name, at), u16(name, at + 2), name.subspan(off, len));
    if (!decoded) return false;
    if (same_name(*decoded, text)) return true;
  }
  return false;
}

// In font units, with the descender negative when it lies below the baseline.
struct Extents {
  int ascender = 0;
  int descender = 0;
  int line_gap = 0;
};

// The file in each user font folder.
void in_user_dirs(std::vector<Candidate>& out, std::string_view file, std::string_view family) {
  // Whether a file exists is not checked here; the search skips paths that lead nowhere.
  for (const auto& dir : user_font_dirs()) out.push_back({dir / file, std::string(family)});
}

void path_and_assets(std::vector<Candidate>& out, std::string_view file, std::string_view family) {
  // The fixed system folder comes before the downloaded assets, so its copy wins when both exist.
  out.push_back({fs::path("/System/Library/Fonts") / file, std::string(family)});
  for (auto& p : mac_font_assets(file)) out.push_back({std::move(p), std::string(family)});
}

// Whether the file, as its links lead, lies in a folder of the system's own fonts. A face found
// anywhere else (the user's folders, a folder the user's fontconfig names) is one nothing vouches for.
bool in_system_folders(const fs::path& file) {
  static const fs::path SYSTEM[] = {"/usr/share/fonts", "/System/Library/Fonts", "/System/Library/AssetsV2"};
  std::error_code ec;
  // Links are followed first, so a link inside a system folder that leads elsewhere counts as
  // outside. A file that can't be resolved counts as outside too.
  const fs::path real = fs::canonical(file, ec);
  if (ec) return false;
  return std::any_of(std::begin(SYSTEM), std::end(SYSTEM), [&](const fs::path& folder) {
    std::error_code at;
    // The folder is resolved as well, since it may itself be reached through a link and would then
    // not match the file's real path. One that doesn't exist here can't match.
    const fs::path dir = fs::canonical(folder, at);
    if (at) return false;
    // Compared component by component: "/usr/share/fonts-extra/a.ttf" differs from
    // "/usr/share/fonts" at the fourth component, where a plain text prefix would match. Something
    // must also be left after the folder, so the folder itself doesn't count.
    const auto [in_dir, in_real] = std::mismatch(dir.begin(), dir.end(), real.begin(), real.end());
    return in_dir == dir.end() && in_real != real.end();
  });
}

// The families that read best in the script, taken first of the faces written in its language.
std::vector<std::string_view> fontconfig_families(ScriptFont script) {
  switch (script) {
    case ScriptFont::SimplifiedChinese: return {"Noto Sans CJK SC", "WenQuanYi Micro Hei"};
    case ScriptFont::TraditionalChinese: return {"Noto Sans CJK TC"};
    case ScriptFont::Japanese: return {"Noto Sans CJK JP", "IPAGothic", "TakaoGothic"};
    case ScriptFont::Georgian: return {"Noto Sans Georgian", "DejaVu Sans"};
  }
  return {};
}

// The language tag that fontconfig_candidates() asks for faces by.
std::string_view language_of(ScriptFont script) {
  switch (script) {
    case ScriptFont::SimplifiedChinese: return "zh-cn";
    case ScriptFont::TraditionalChinese: return "zh-tw";
    case ScriptFont::Japanese: return "ja";
    case ScriptFont::Georgian: return "ka";
  }
  return "zh-cn";
}

}  // namespace

std::string_view script_name(ScriptFont script) {
  switch (script) {
    case ScriptFont::SimplifiedChinese: return "Chinese";
    case ScriptFont::TraditionalChinese: return "Traditional Chinese";
    case ScriptFont::Japanese: return "Japanese";
    case ScriptFont::Georgian: return "Georgian";
  }
  return "Chinese";
}

// Text for the log when a search fails. It is written out by hand, so a family added to the
// candidate lists has to be added here too.
std::string_view searched_list(ScriptFont script) {
  switch (script) {
    case ScriptFont::SimplifiedChinese:
      return "PingFang SC, Hiragino Sans GB, Heiti SC, Microsoft YaHei, SimSun, Noto Sans CJK SC, WenQuanYi and MiSans";
    case ScriptFont::TraditionalChinese:
      return "Noto Sans CJK TC, Noto Sans TC, PingFang TC, Heiti TC, Microsoft JhengHei and MingLiU";
    case ScriptFont::Japanese:
      return "Hiragino Sans, Yu Gothic, Meiryo, MS Gothic, Noto Sans CJK JP, Noto Sans JP, IPAGothic and TakaoGothic";
    case ScriptFont::Georgian: return "SF Georgian, Arial Unicode MS, Sylfaen, Noto Sans Georgian and DejaVu Sans";
  }
  return {};
}

std::vector<fs::path> user_font_dirs() {
  std::vector<fs::path> dirs;
  auto add = [&](fs::path p) {
    // The order is the order of search, so a repeated folder keeps its first place. It happens
    // when XDG_DATA_HOME is set to the default `.local/share` of the home folder.
    if (std::find(dirs.begin(), dirs.end(), p) == dirs.end()) dirs.push_back(std::move(p));
  };
  const char* home = std::getenv("HOME");
  // An empty HOME is treated as unset; the paths built from it would be relative to the working
  // directory.
  if (home != nullptr && *home != '\0') {
    const fs::path h(home);
    add(h / "Library/Fonts");
#if !defined(__APPLE__)
    // Where the freedesktop conventions put a user's fonts.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && fs::path(data).is_absolute()) {
      add(fs::path(data) / "fonts");
    }
    add(h / ".local/share/fonts");
    add(h / ".fonts");
#endif
  }
  add("/Library/Fonts");
  return dirs;
}

std::vector<fs::path> mac_font_assets(std::string_view file_name) {
  return mac_font_assets_in("/System/Library/AssetsV2", file_name);
}

// Looks two levels down, for `com_apple_MobileAsset_Font…/<name>.asset/AssetData/<file_name>`
// under `assets`. A missing root, as on a system other than macOS, gives an empty list, and a
// folder that can't be opened is skipped.
std::vector<fs::path> mac_font_assets_in(const fs::path& assets, std::string_view file_name) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator top(assets, ec);
  if (ec) return found;
  for (const auto& entry : top) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= 25 || !name.starts_with("com_apple_MobileAsset_Font")) continue;
    std::error_code inner;
    fs::directory_iterator assets_of(entry.path(), inner);
    if (inner) continue;
    for (const auto& asset : assets_of) {
      const std::string an = asset.path().filename().string();
      const auto dot = an.rfind('.');
      // The name must end in ".asset" with something before the dot; ".asset" alone has its dot at
      // 0 and is passed over.
      if (dot == std::string::npos || dot == 0 || an.substr(dot) != ".asset") continue;
      fs::path p = asset.path() / "AssetData" / file_name;
      std::error_code st;
      if (fs::is_regular_file(p, st)) found.push_back(std::move(p));
    }
  }
  // Directory order is unspecified; sorting makes the same file win on every run.
  std::sort(found.begin(), found.end());
  return found;
}

// The order is the preference, as the search stops at the first file that holds the family.
std::vector<Candidate> chinese_candidates() {
  std::vector<Candidate> out;
  out.push_back({"/System/Library/Fonts/PingFang.ttc", "PingFang SC"});
  for (auto& p : mac_font_assets("PingFang.ttc")) out.push_back({std::move(p), "PingFang SC"});
  out.push_back({"/System/Library/Fonts/Hiragino Sans GB.ttc", "Hiragino Sans GB W3"});
  out.push_back({"/System/Library/Fonts/STHeiti Medium.ttc", "Heiti SC"});
  for (const char* file : {"MiSans-Regular.ttf", "MiSans-Normal.ttf", "MiSans-Medium.ttf"}) in_user_dirs(out, file, "MiSans");
  return out;
}

std::vector<Candidate> traditional_chinese_candidates() {
  static constexpr std::pair<std::string_view, std::string_view> FILES[] = {
      {"NotoSansCJKtc-Regular.otf", "Noto Sans CJK TC"}, {"NotoSansCJK-Regular.ttc", "Noto Sans CJK TC"},
      {"NotoSansCJK-VF.ttc", "Noto Sans CJK TC"},        {"NotoSansCJK-VF.otf.ttc", "Noto Sans CJK TC"},
      {"NotoSansCJK-VF.ttf.ttc", "Noto Sans CJK TC"},    {"NotoSansCJKtc-VF.otf", "Noto Sans CJK TC"},
      {"NotoSansCJKtc-VF.ttf", "Noto Sans CJK TC"},      {"NotoSansTC-Regular.otf", "Noto Sans TC"},
      {"NotoSansTC-VF.otf", "Noto Sans TC"},             {"NotoSansTC-VF.ttf", "Noto Sans TC"},
  };
  std::vector<Candidate> out;
  // Folders are the outer loop, so every name in one folder is tried before the next folder. With
  // ten names, each in the `NotoSansCJKtc` subfolder and then directly, a folder adds twenty
  // candidates.
  for (const auto& dir : user_font_dirs()) {
    for (const auto& [file, family] : FILES) {
      out.push_back({dir / "NotoSansCJKtc" / file, std::string(family)});
      out.push_back({dir / file, std::string(family)});
    }
  }
  path_and_assets(out, "PingFang.ttc", "PingFang TC");
  // The Simplified list names this file too; the family is what picks the right face out of the
  // collection.
  out.push_back({"/System/Library/Fonts/STHeiti Medium.ttc", "Heiti TC"});
  return out;
}

std::vector<Candidate> japanese_candidates() {
  std::vector<Candidate> out;
  // The weights are tried from W3 up, each in the system folder and the assets before the next
  // one.
  for (const char* file : {"ヒラギノ角ゴシック W3.ttc", "ヒラギノ角ゴシック W4.ttc", "ヒラギノ角ゴシック W6.ttc"}) {
    path_and_assets(out, file, "Hiragino Sans");
  }
  out.push_back({"/System/Library/Fonts/ヒラギノ丸ゴ ProN W4.ttc", "Hiragino Maru Gothic ProN"});
  return out;
}

std::vector<Candidate> georgian_candidates() {
  return {
      {"/System/Library/Fonts/SFGeorgian.ttf", ".SF Georgian"},
      {"/System/Library/Fonts/Supplemental/Arial Unicode.ttf", "Arial Unicode MS"},
      {"/Library/Fonts/Arial Unicode.ttf", "Arial Unicode MS"},
  };
}

std::vector<Candidate> fontconfig_candidates(ScriptFont script) {
  std::vector<Candidate> out;
  const auto families = fontconfig_families(script);
  for (auto& face : tovrin_machine_faces::faces({.language = language_of(script), .families = families})) {
    Candidate c{face.file, std::move(face.family)};
    // Several faces of one file can share a family, and the search goes through a file's faces by
    // itself, so one candidate for each pair of file and family is enough.
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(std::move(c));
  }
  return out;
}

std::vector<Candidate> candidates(ScriptFont script) {
  std::vector<Candidate> out;
  switch (script) {
    case ScriptFont::SimplifiedChinese: out = chinese_candidates(); break;
    case ScriptFont::TraditionalChinese: out = traditional_chinese_candidates(); break;
    case ScriptFont::Japanese: out = japanese_candidates(); break;
    case ScriptFont::Georgian: out = georgian_candidates(); break;
  }
  auto more = fontconfig_candidates(script);
  // What fontconfig reports goes last, so a face at a known path is preferred to it.
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return out;
}

// ---- Faces ----

std::optional<Face> Face::open(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  // Twelve bytes cover the header of a collection as well as that of a single font. The Face
  // returned holds views into `bytes`, not copies, so it must not outlive them.
  if (!fits(bytes, 0, 12)) return std::nullopt;
  std::size_t dir = 0;
  if (u32(bytes, 0) == 0x74746366U /* ttcf */) {
    const std::uint32_t count = u32(bytes, 8);
    // Face offsets are four bytes each after the collection's header: face 2 has its offset at 12
    // + 8 = 20.
    if (index >= count || !fits(bytes, 12 + std::size_t{index} * 4, 4)) return std::nullopt;
    dir = u32(bytes, 12 + std::size_t{index} * 4);
  } else if (index != 0) {
    // A file that is no collection has face 0 alone, so the search's loop over faces ends at index
    // 1.
    return std::nullopt;
  }
  if (!fits(bytes, dir, 12) || !is_sfnt(u32(bytes, dir))) return std::nullopt;
  const std::size_t tables = u16(bytes, dir + 4);
  // The whole directory, 16 bytes a table, is checked at once, so the loop can read its records
  // freely.
  if (!fits(bytes, dir + 12, tables * 16)) return std::nullopt;
  Face face;
  face.tables_.reserve(tables);
  for (std::size_t t = 0; t < tables; ++t) {
    const std::size_t at = dir + 12 + t * 16;
    // Table offsets count from the start of the file, also inside a collection, not from the
    // face's directory.
    const std::size_t off = u32(bytes, at + 8);
    const std::size_t len = u32(bytes, at + 12);
    // One table out of range rejects the whole face, so whatever table() returns lies within the
    // file.
    if (!fits(bytes, off, len)) return std::nullopt;
    Entry e{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 4, e.tag.begin());
    e.bytes = bytes.subspan(off, len);
    face.tables_.push_back(e);
  }
  return face;
}

// A missing table gives an empty span, which callers catch with their size checks.
std::span<const std::uint8_t> Face::table(std::string_view tag) const {
  for (const auto& e : tables_) {
    if (tag.size() == 4 && std::equal(e.tag.begin(), e.tag.end(), tag.begin())) return e.bytes;
  }
  return {};
}

bool has_name(const Face& face, std::uint16_t primary_id, std::uint16_t fallback_id, std::string_view text) {
  const auto name = face.table("name");
  // The second id is tried whenever the first has no match, not just when it is absent. The search
  // passes 16 and 1 for the family, 17 and 2 for the style: the typographic name, then the older
  // one.
  return name_matches(name, primary_id, text) || name_matches(name, fallback_id, text);
}

// Returns default metrics when the face can't be opened, `head` is too short or the units per em
// are 0, which would otherwise be divided by.
Metrics face_metrics(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  auto face = Face::open(bytes, index);
  if (!face) return {};
  const auto head = face->table("head");
  if (head.size() < 54) return {};
  const int upem = u16(head, 18);
  if (upem == 0) return {};
  const auto hhea = face->table("hhea");
  const auto os2 = face->table("OS/2");
  // 78 bytes reach to the end of the Windows descent, the last field read from this table.
  const bool has_os2 = os2.size() >= 78;
  auto typo = [&] { return Extents{i16(os2, 68), i16(os2, 70), i16(os2, 72)}; };
  Extents e;
  // Bit 7 of the selection flags says that the typographic extents are the ones to use. Without it
  // `hhea` comes first, then the typographic ones, then the Windows ones, each only if those
  // before are zero.
  if (has_os2 && (u16(os2, 62) & 0x80U) != 0) {
    e = typo();
  } else {
    if (hhea.size() >= 36) e = {i16(hhea, 4), i16(hhea, 6), i16(hhea, 8)};
    if (e.ascender == 0 && e.descender == 0 && has_os2) {
      const Extents t = typo();
      if (t.ascender == 0 && t.descender == 0) {
        e.ascender = u16(os2, 74);
        // The Windows descent is stored as a positive distance, so it is negated to match the sign
        // of the others.
        e.descender = -static_cast<int>(u16(os2, 76));
      } else {
        e = t;
      }
    }
  }
  const auto units = static_cast<float>(upem);
  // As shares of the em: with 1000 units, ascender 880, descender -120 and no gap, the ascent is
  // 0.88 and the line height 1.0.
  return {static_cast<float>(e.ascender) / units,
          static_cast<float>(e.ascender - e.descender + e.line_gap) / units};
}

bool has_mtavruli(const std::shared_ptr<const gui::FontBytes>& bytes, std::uint32_t index) {
  FT_Library lib = tovrin_glyph_work::freetype::thread_library();
  if (lib == nullptr) return false;
  // Measured from its own tables first: a face whose open alone would cost FreeType seconds is
  // never opened.
  if (!tovrin_glyph_work::cost::opens_within({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, index))
    return false;
  FT_Face face = nullptr;
  bool all = false;
  // FreeType reads from this memory without copying it, so `bytes` has to stay alive until
  // FT_Done_Face.
  if (FT_New_Memory_Face(lib, bytes->data(), static_cast<FT_Long>(bytes->size()), static_cast<FT_Long>(index), &face) == 0) {
    all = true;
    // All 46 assigned capitals must have a glyph, and the first one missing ends the loop. Glyph
    // index 0 means the face lacks the character.
    for (char32_t c = 0x1C90; c <= 0x1CBF && all; ++c) {
      if (c == 0x1CBB || c == 0x1CBC) continue;  // not assigned
      all = FT_Get_Char_Index(face, c) != 0;
    }
    FT_Done_Face(face);
  }
  return all;
}

// ---- The search ----

std::shared_ptr<const gui::FontData> ScriptFonts::find(i18n::lang::Lang lang) {
  // Held through the search, so a second thread asking meanwhile waits for the result instead of
  // searching too.
  std::lock_guard lock(mutex_);
  auto& slot = found_[lang.index()];
  // A filled slot may hold null, for a language without a script or a search that found nothing.
  // That is kept as well, so a font installed later isn't noticed by this object.
  if (slot) return *slot;
  std::shared_ptr<const gui::FontData> result;
  if (auto script = lang->script) result = search(*script);
  slot = result;
  return result;
}

std::shared_ptr<const gui::FontData> ScriptFonts::search(ScriptFont script) {
  // Whatever is wrong with one candidate only moves the search on to the next.
  for (const auto& candidate : source_(script)) {
    const auto& path = candidate.path;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) continue;
    const auto size = fs::file_size(path, ec);
    if (ec) continue;
    // Checked before mapping, so an oversized file is never mapped at its measured size.
    if (size > MAX_FILE_BYTES) {
      LOG.warn("{} is too large to load as a font ({} bytes)", path.string(), size);
      continue;
    }
    auto mapped = gui::FontBytes::map_file(path.string());
    if (!mapped) {
      LOG.warn("couldn't read {}: {}", path.string(), mapped.error());
      continue;
    }
    auto bytes = std::move(*mapped);
    if (bytes->size() > MAX_FILE_BYTES) {  // grew since it was measured
      LOG.warn("{} is too large to load as a font ({} bytes)", path.string(), bytes->size());
      continue;
    }

    std::optional<std::uint32_t> chosen;
    std::optional<std::uint32_t> first_match;
    for (std::uint32_t i = 0; i < MAX_FACES; ++i) {
      auto face = Face::open(bytes->span(), i);
      // Past the last face open() fails, which is the usual way out. A damaged face ends the loop
      // too, and those after it are not looked at.
      if (!face) break;
      if (!has_name(*face, 16, 1, candidate.family)) continue;
      // A Regular face wins at once, otherwise the first face of the family is used: with Bold,
      // Light and Regular at 0, 1 and 2 it is 2, and without the Regular it is 0.
      if (has_name(*face, 17, 2, "Regular")) {
        chosen = i;
        break;
      }
      if (!first_match) first_match = i;
    }
    if (!chosen) chosen = first_match;
    if (!chosen) {
      LOG.debug("no {} face in {}", candidate.family, path.string());
      continue;
    }

    LOG.info("{} text uses {} from {} (face {})", script_name(script), candidate.family, path.string(), *chosen);
    const Metrics inter = face_metrics(theme::embedded::font_file("Inter.ttf"), 0);
    const Metrics own = face_metrics(bytes->span(), *chosen);
    // This and the metrics above have to come before `bytes` is moved into the font data.
    if (script == ScriptFont::Georgian) widgets::GEORGIAN_CAPS.store(has_mtavruli(bytes, *chosen), std::memory_order_relaxed);
    gui::FontData data;
    data.bytes = std::move(bytes);
    data.index = *chosen;
    data.variations = {gui::FontVariation::make("wght", 400)};
    // The offset places the face as if it hung from the row's top by its own ascent, so the
    // toolkit is told to hang it so.
    data.tweak.y_offset_factor = (inter.ascent - own.ascent) + (own.line_height - inter.line_height) / 2.0F;
    data.tweak.on_baseline = false;
    // The user's own file is measured where the toolkit measures such faces, never on the window's thread.
    data.untrusted = !in_system_folders(path);
    return std::make_shared<const gui::FontData>(std::move(data));
  }
  // Reached only when every candidate failed; find() keeps the null, so this is logged once per
  // language and object.
  LOG.warn("no {} font found on this system (looked for {})", script_name(script), searched_list(script));
  return nullptr;
}

}  // namespace palevo_launcher_ui::cjk_font
