#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <tuple>

#include <gui/fonts.hpp>
#include <palevo_launcher_ui/settings.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/bounded.hpp>
#include <tovrin_test_support/font_fixtures.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "faces/cjk_font.hpp"
#include "look/missing_faces.hpp"
#include "widgets/caps.hpp"

namespace cjk_font_test {

namespace {

namespace fs = std::filesystem;
namespace cjk = palevo_launcher_ui::cjk_font;
using palevo_launcher_ui::i18n::lang::Lang;
using palevo_launcher_ui::i18n::lang::ScriptFont;
using palevo_launcher_ui::widgets::GEORGIAN_CAPS;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;
using tovrin_test_support::TempHome;

const fs::path NOTO = "/usr/share/fonts/truetype/noto";
const fs::path NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const fs::path NOTO_GEORGIAN = "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Regular.ttf";
const fs::path DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::string_view TARGET = "palevo_launcher_ui::cjk_font";

Lang L(std::string_view code) { return *Lang::from_code(code); }

std::vector<std::uint8_t> read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buf[4096];
  while (pipe && fgets(buf, sizeof buf, pipe.get()) != nullptr) out += buf;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The module's lines as "<level> <message>", the level in lower case.
std::vector<std::string> module_lines(const tovrin_test_support::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines(TARGET)) {
    std::string level(tovrin_log::level_name(line.level));
    std::transform(level.begin(), level.end(), level.begin(), [](unsigned char c) { return std::tolower(c); });
    out.push_back(level + " " + line.message);
  }
  return out;
}

// A fontconfig configuration that knows only the fonts in one folder.
class Fontconfig {
 public:
  explicit Fontconfig(const std::vector<fs::path>& fonts) {
    fs::create_directories(dir_ / "fonts");
    for (const auto& f : fonts) fs::copy_file(f, dir_ / "fonts" / f.filename());
    dir_.write("fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" +
                                 (dir_ / "fonts").string() + "</dir><cachedir>" + (dir_ / "cache").string() +
                                 "</cachedir></fontconfig>\n");
    env_.emplace("FONTCONFIG_FILE", (dir_ / "fonts.conf").string());
  }
  fs::path font(std::string_view name) const { return dir_ / "fonts" / name; }

 private:
  TempDir dir_;
  std::optional<ScopedEnv> env_;
};

class FlagGuard {
 public:
  FlagGuard() : saved_(GEORGIAN_CAPS.load()) {}
  ~FlagGuard() { GEORGIAN_CAPS.store(saved_); }

 private:
  bool saved_;
};

// ---- Against Debian's fonts, with fontconfig as the oracle ----

TEST(ScriptFonts, DebianFontsWithFontconfigAsOracle) {
  TempHome home;
  FlagGuard flag;
  tovrin_test_support::LogCapture log;
  cjk::ScriptFonts fonts;
  struct Case {
    const char* lang;
    const char* script;
    const char* family;
  };
  for (const Case& c : {Case{"zh-CN", "Chinese", "Noto Sans CJK SC"}, Case{"zh-TW", "Traditional Chinese", "Noto Sans CJK TC"},
                        Case{"ja", "Japanese", "Noto Sans CJK JP"}, Case{"ka", "Georgian", "Noto Sans Georgian"}}) {
    // The regular face of the family, as fontconfig sees it: "<file>|<face index>".
    const std::string expected = run(std::string("fc-list -f '%{file}|%{index}\\n' ':family=") + c.family +
                                     ":style=Regular' | sort | head -n 1");
    ASSERT_FALSE(expected.empty()) << c.family;
    const auto bar = expected.find('|');
    (void)log.take();
    auto font = fonts.find(L(c.lang));
    ASSERT_TRUE(font) << c.lang;
    EXPECT_EQ(font->index, std::stoul(expected.substr(bar + 1))) << c.lang;
    EXPECT_EQ(module_lines(log), (std::vector<std::string>{fmt::format("info {} text uses {} from {} (face {})", c.script,
                                                               c.family, expected.substr(0, bar), font->index)}));
    EXPECT_EQ(font->bytes->size(), fs::file_size(expected.substr(0, bar)));  // the whole file, not the face
    EXPECT_EQ(font->variations, (std::vector{gui::FontVariation::make("wght", 400)}));
    EXPECT_FALSE(font->tweak.on_baseline);
    EXPECT_EQ(fonts.find(L(c.lang)), font);
  }
  EXPECT_TRUE(GEORGIAN_CAPS.load());
  EXPECT_EQ(fonts.find(L("de")), nullptr);
  const auto noto = read(NOTO_CJK);
  for (std::uint32_t i = 0; i < 10; ++i) {
    const std::string family = run("fc-query -i " + std::to_string(i) + " -f '%{family[0]}' " + NOTO_CJK.string());
    auto face = cjk::Face::open(noto, i);
    ASSERT_TRUE(face) << i;
    EXPECT_TRUE(cjk::has_name(*face, 16, 1, family)) << family;
  }
}

TEST(ScriptFonts, DejaVuAloneHasNoMtavruliCapitals) {
  Fontconfig config({DEJAVU});
  TempHome home;
  FlagGuard flag;
  tovrin_test_support::LogCapture log;
  GEORGIAN_CAPS.store(true);
  cjk::ScriptFonts fonts;
  auto font = fonts.find(L("ka"));
  ASSERT_TRUE(font);
  EXPECT_EQ(font->index, 0U);
  EXPECT_FALSE(GEORGIAN_CAPS.load());
  EXPECT_EQ(module_lines(log), (std::vector<std::string>{"info Georgian text uses DejaVu Sans from " +
                                                 config.font("DejaVuSans.ttf").string() + " (face 0)"}));
}

TEST(ScriptFonts, NothingFoundWarnsOnceAndKeepsEnglish) {
  Fontconfig config({});
  TempHome home;
  tovrin_test_support::LogCapture log;
  int searches = 0;
  cjk::ScriptFonts fonts([&](ScriptFont s) {
    ++searches;
    return cjk::candidates(s);
  });
  auto has_font = [&](Lang l) { return fonts.find(l) != nullptr; };
  const auto shown = palevo_launcher_ui::settings::effective_language("zh-CN", L("en"), has_font);
  EXPECT_EQ(shown.lang, L("en"));
  EXPECT_TRUE(shown.font_missing);
  EXPECT_EQ(fonts.find(L("zh-CN")), nullptr);
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(module_lines(log), (std::vector<std::string>{
                           "warn no Chinese font found on this system (looked for PingFang SC, Hiragino Sans GB, Heiti SC, "
                           "Microsoft YaHei, SimSun, Noto Sans CJK SC, WenQuanYi and MiSans)"}));
}

// A face found in the user's font folders, or anywhere else but the system's own font folders, is
// untrusted: the toolkit measures its glyphs off the window's thread. One the system's packages
// installed, or a link to it, is the interface's own.
TEST(ScriptFonts, AFaceFromOutsideTheSystemsFontFoldersIsUntrusted) {
  TempHome home;
  TempDir elsewhere;
  FlagGuard flag;
  const fs::path copied = home.path() / ".local/share/fonts" / NOTO_GEORGIAN.filename();
  const fs::path linked = home.path() / ".fonts" / NOTO_GEORGIAN.filename();
  const fs::path named = elsewhere / NOTO_GEORGIAN.filename();
  fs::create_directories(copied.parent_path());
  fs::create_directories(linked.parent_path());
  fs::copy_file(NOTO_GEORGIAN, copied);
  fs::copy_file(NOTO_GEORGIAN, named);
  fs::create_symlink(NOTO_GEORGIAN, linked);
  struct Case {
    fs::path file;
    bool untrusted;
  };
  for (const Case& c : {Case{NOTO_GEORGIAN, false}, Case{copied, true}, Case{linked, false}, Case{named, true}}) {
    SCOPED_TRACE(c.file.string());
    cjk::ScriptFonts fonts([&](ScriptFont) { return std::vector{cjk::Candidate{c.file, "Noto Sans Georgian"}}; });
    const auto font = fonts.find(L("ka"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->untrusted, c.untrusted);
  }
}

// ---- Hostile files where the user's fonts go ----

void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
std::uint32_t get_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24U) | (std::uint32_t{b[at + 1]} << 16U) | (std::uint32_t{b[at + 2]} << 8U) | b[at + 3];
}

// A collection of `count` faces: DejaVu Sans in every place but the last, which is the Traditional
// Chinese face of Debian's Noto CJK collection.
std::vector<std::uint8_t> collection(std::uint32_t count) {
  const auto dejavu = read(DEJAVU);
  const auto noto = read(NOTO_CJK);
  const std::size_t header = 12 + 4 * std::size_t{count};
  const std::size_t a = (header + 3) & ~std::size_t{3};
  const std::size_t b = (a + dejavu.size() + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> out(b + noto.size(), 0);
  std::copy(dejavu.begin(), dejavu.end(), out.begin() + static_cast<std::ptrdiff_t>(a));
  std::copy(noto.begin(), noto.end(), out.begin() + static_cast<std::ptrdiff_t>(b));
  // Table offsets count from the start of the file.
  auto shift = [&](std::size_t dir, std::size_t by) {
    const std::size_t tables = (std::size_t{out[dir + 4]} << 8U) | out[dir + 5];
    for (std::size_t t = 0; t < tables; ++t) put_u32(out, dir + 12 + t * 16 + 8, static_cast<std::uint32_t>(get_u32(out, dir + 12 + t * 16 + 8) + by));
  };
  shift(a, a);
  const std::size_t tc = b + get_u32(noto, 12 + 3 * 4);
  shift(tc, b);
  put_u32(out, 0, 0x74746366);  // ttcf
  put_u32(out, 4, 0x00010000);
  put_u32(out, 8, count);
  for (std::uint32_t i = 0; i + 1 < count; ++i) put_u32(out, 12 + 4 * std::size_t{i}, static_cast<std::uint32_t>(a));
  put_u32(out, 12 + 4 * std::size_t{count - 1}, static_cast<std::uint32_t>(tc));
  return out;
}

void write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ScriptFonts, HostileFilesAreSkippedWithWarnings) {
  Fontconfig config({});
  TempHome home;
  const fs::path file = home.path() / "Library/Fonts/NotoSansCJK-Regular.ttc";
  const std::string none = "warn no Traditional Chinese font found on this system (looked for Noto Sans CJK TC, Noto Sans TC, "
                           "PingFang TC, Heiti TC, Microsoft JhengHei and MingLiU)";
  auto search = [&] {
    tovrin_test_support::LogCapture log;
    cjk::ScriptFonts fonts;
    auto font = fonts.find(L("zh-TW"));
    return std::pair{font, module_lines(log)};
  };

  // Cut off after a few of its tables.
  auto noto = read(NOTO_CJK);
  noto.resize(100'000);
  write(file, noto);
  auto [truncated, truncated_log] = search();
  EXPECT_EQ(truncated, nullptr);
  EXPECT_EQ(truncated_log, (std::vector<std::string>{"debug no Noto Sans CJK TC face in " + file.string(), none}));

  // The 64th face is still looked at; the 65th never is.
  write(file, collection(64));
  auto [at_64, log_64] = search();
  ASSERT_TRUE(at_64);
  EXPECT_EQ(at_64->index, 63U);
  write(file, collection(65));
  auto [at_65, log_65] = search();
  EXPECT_EQ(at_65, nullptr);
  EXPECT_EQ(log_65.front(), "debug no Noto Sans CJK TC face in " + file.string());

  // Sparse: large on disk without taking the room.
  fs::remove(file);
  std::ofstream(file).close();
  fs::resize_file(file, cjk::MAX_FILE_BYTES + 1);
  auto [large, large_log] = search();
  EXPECT_EQ(large, nullptr);
  EXPECT_EQ(large_log, (std::vector<std::string>{
                           "warn " + file.string() + " is too large to load as a font (104857601 bytes)", none}));
}

// ---- The font reader ----

TEST(FontReader, MetricsAgreeWithFreeType) {
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  for (const auto& [path, index] : {std::pair{DEJAVU, 0U}, std::pair{NOTO_GEORGIAN, 0U}, std::pair{NOTO_CJK, 2U},
                                    std::pair{fs::path("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"), 0U}}) {
    const auto bytes = read(path);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face), 0) << path;
    const float upem = face->units_per_EM;
    const cjk::Metrics m = cjk::face_metrics(bytes, index);
    EXPECT_FLOAT_EQ(m.ascent, static_cast<float>(face->ascender) / upem) << path;
    EXPECT_FLOAT_EQ(m.line_height, static_cast<float>(face->height) / upem) << path;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  EXPECT_EQ(cjk::face_metrics(read(DEJAVU), 1), cjk::Metrics{});
  EXPECT_EQ(cjk::face_metrics(std::vector<std::uint8_t>{'t', 't', 'c', 'f'}, 0), cjk::Metrics{});
}

TEST(FontReader, NamesByIdWithCaseFoldedAscii) {
  const auto bytes = read(NOTO_CJK);
  auto sc = cjk::Face::open(bytes, 2);
  ASSERT_TRUE(sc);
  EXPECT_TRUE(cjk::has_name(*sc, 16, 1, "Noto Sans CJK SC"));
  EXPECT_TRUE(cjk::has_name(*sc, 16, 1, "noto sans cjk sc"));
  EXPECT_FALSE(cjk::has_name(*sc, 16, 1, "Noto Sans CJK TC"));
  EXPECT_FALSE(cjk::has_name(*sc, 16, 1, "Noto Sans CJK"));
  EXPECT_TRUE(cjk::has_name(*sc, 17, 2, "Regular"));
  EXPECT_FALSE(cjk::Face::open(bytes, 10));
  const auto dejavu = read(DEJAVU);
  EXPECT_TRUE(cjk::Face::open(dejavu, 0));
  EXPECT_FALSE(cjk::Face::open(dejavu, 1));
  EXPECT_FALSE(cjk::has_name(*cjk::Face::open(dejavu, 0), 17, 2, "Regular"));  // it calls itself "Book"
}

TEST(FontFolders, UserFoldersAndFontAssets) {
  {
    TempHome home;
    ScopedEnv data("XDG_DATA_HOME", (home.path() / "data").string());
    EXPECT_EQ(cjk::user_font_dirs(), (std::vector<fs::path>{home.path() / "Library/Fonts", home.path() / "data/fonts",
                                                            home.path() / ".local/share/fonts", home.path() / ".fonts",
                                                            "/Library/Fonts"}));
  }
  {
    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(cjk::user_font_dirs(), (std::vector<fs::path>{"/Library/Fonts"}));
  }
  TempDir assets;
  for (const char* p : {"com_apple_MobileAsset_Font7/b.asset/AssetData/PingFang.ttc",
                        "com_apple_MobileAsset_Font7/a.asset/AssetData/PingFang.ttc",
                        "com_apple_MobileAsset_Font/c.asset/AssetData/PingFang.ttc",  // 26 bytes: long enough
                        "com_apple_MobileAsset_Fon/d.asset/AssetData/PingFang.ttc",   // too short
                        "com_apple_MobileAsset_Font7/.asset/AssetData/PingFang.ttc",  // nothing before the dot
                        "com_apple_MobileAsset_Font7/e.assets/AssetData/PingFang.ttc",
                        "com_apple_MobileAsset_Font7/f.asset/AssetData/Other.ttc"}) {
    assets.write(p, "x");
  }
  fs::create_directories(assets / "com_apple_MobileAsset_Font7/g.asset/AssetData/PingFang.ttc");  // not a file
  EXPECT_EQ(cjk::mac_font_assets_in(assets.path(), "PingFang.ttc"),
            (std::vector<fs::path>{assets / "com_apple_MobileAsset_Font/c.asset/AssetData/PingFang.ttc",
                                   assets / "com_apple_MobileAsset_Font7/a.asset/AssetData/PingFang.ttc",
                                   assets / "com_apple_MobileAsset_Font7/b.asset/AssetData/PingFang.ttc"}));
  EXPECT_TRUE(cjk::mac_font_assets_in(assets / "missing", "PingFang.ttc").empty());
  EXPECT_TRUE(cjk::mac_font_assets("PingFang.ttc").empty());
}

// ---- The machine's faces for the characters the window's fonts lack ----

// Each character lists the folder's files that map it, the regular face first, and no other file:
// the on-demand fonts read at most six of them, so a file that cannot draw the script would take a
// read from one that can. Scripts no language names (Cherokee, Ahom, Ol Chiki, Adlam) and those the
// window's own faces were taken to draw (Syriac, Thaana, Mongolian) list theirs as the others do.
TEST(MachineFaces, EachCharacterListsTheFilesThatMapItRegularFirst) {
  const Fontconfig fontconfig(
      {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Bold.ttf",
       NOTO_GEORGIAN, "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", NOTO_CJK,
       NOTO / "NotoSansSyriac-Regular.ttf", NOTO / "NotoSansThaana-Regular.ttf", NOTO / "NotoSansCherokee-Regular.ttf",
       NOTO / "NotoSansMongolian-Regular.ttf", NOTO / "NotoSerifAhom-Regular.ttf", NOTO / "NotoSansOlChiki-Regular.ttf",
       NOTO / "NotoSansAdlam-Regular.ttf"});
  palevo_launcher_ui::missing_faces::MachineFaces faces;
  const auto file = [&](std::string_view name) { return fontconfig.font(name).string(); };
  namespace on_demand = tovrin_ui_contract::fonts::on_demand;
  constexpr auto NONE = on_demand::NO_HAN_REGION;
  EXPECT_EQ(faces.files_for("Geor", U'\u10D0', NONE),
            (std::vector{file("NotoSansGeorgian-Regular.ttf"), file("NotoSansGeorgian-Bold.ttf")}));
  EXPECT_EQ(faces.files_for("Thai", U'\u0E01', NONE), std::vector{file("NotoSansThai-Regular.ttf")});
  for (const auto& [script, c, han] :
       {std::tuple{"Hang", U'\uD55C', NONE}, std::tuple{"Kana", U'\u30A2', NONE}, std::tuple{"Hani", U'\u6F22', NONE},
        std::tuple{"Hani", U'\u6F22', std::uint8_t{1}}})
    EXPECT_EQ(faces.files_for(script, c, han), std::vector{file("NotoSansCJK-Regular.ttc")})
        << script << " " << int{han};
  const struct {
    std::string_view script;
    char32_t c;
    std::string_view file;
  } scripts[] = {
      {"Syrc", U'\u0710', "NotoSansSyriac-Regular.ttf"},    {"Thaa", U'\u0780', "NotoSansThaana-Regular.ttf"},
      {"Cher", U'\u13A0', "NotoSansCherokee-Regular.ttf"},  {"Mong", U'\u1820', "NotoSansMongolian-Regular.ttf"},
      {"Ahom", U'\U00011700', "NotoSerifAhom-Regular.ttf"}, {"Olck", U'\u1C5A', "NotoSansOlChiki-Regular.ttf"},
      {"Adlm", U'\U0001E900', "NotoSansAdlam-Regular.ttf"},
  };
  for (const auto& s : scripts) EXPECT_EQ(faces.files_for(s.script, s.c, NONE), std::vector{file(s.file)}) << s.script;
  // No Arabic face in the folder.
  EXPECT_EQ(faces.files_for("Arab", U'\u0628', NONE), std::vector<std::string>{});
}

TEST(MachineFaces, AFileAnswersWithItsFirstFaceThatMapsTheCharacter) {
  palevo_launcher_ui::missing_faces::MachineFaces faces;
  const auto georgian = read(NOTO_GEORGIAN);
  EXPECT_EQ(faces.face_covering(georgian, U'\u10D0'), 0U);
  EXPECT_EQ(faces.face_covering(georgian, U'\u0E01'), std::nullopt);
  EXPECT_EQ(faces.face_covering(read(NOTO_CJK), U'\uD55C'), 0U);
  const std::vector<std::uint8_t> junk(64, 7);
  EXPECT_EQ(faces.face_covering(junk, U'a'), std::nullopt);
}

// A collection of 63 faces whose open would cost FreeType seconds each (256 Font DICTs naming one
// Private DICT of 1 MiB), all mapping Thai, and a plain one that does too (made by the toolkit's
// font script): the plain face answers, the others measured and never opened. Bounded, so a
// regression (minutes of opens) fails.
TEST(MachineFaces, FacesWhoseOpenWouldCostSecondsAreSkippedUnopened) {
  if (tovrin_test_support::ran_bounded("MachineFaces.FacesWhoseOpenWouldCostSecondsAreSkippedUnopened", {3072, 30}))
    return;
  TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--costly-thai"));
  palevo_launcher_ui::missing_faces::MachineFaces faces;
  EXPECT_EQ(faces.face_covering(read(dir / "costly-then-thai.ttc"), U'\u0E01'), 63U);
  EXPECT_EQ(faces.face_covering(read(dir / "costly-thai-1.ttc"), U'\u0E01'), std::nullopt);
  EXPECT_EQ(faces.face_covering(read(dir / "cheap-thai-1.ttc"), U'\u0E01'), 0U);
}

// The listings of a folder's entries, as an inotify watch on it sees them: fontconfig lists a font
// folder when it scans it, and only then.
class FolderListings {
 public:
  explicit FolderListings(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_ACCESS | IN_ONLYDIR);
  }
  ~FolderListings() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;
  // The listings since the last call.
  int taken() {
    int listings = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // The folder's own events come without a name; its files' with theirs.
        if (event->len == 0 && (event->mask & IN_ACCESS) != 0) ++listings;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return listings;
  }

 private:
  int fd_;
};

// The window's look-up of the desktop's faces (the toolkit's and the Georgian script face) and the
// font catalog's service read a font folder once between them, with a cache fontconfig cannot
// write, where each set of fonts built of the folder scans it anew: one set of the machine's faces
// answers both. Each built its own, and a costly file new to the folder was read twice.
TEST(MachineFaces, TheWindowsLookUpAndTheFontServiceScanAFolderOnce) {
  TempDir dir;
  TempHome home;
  FlagGuard flag;
  fs::create_directories(dir / "fonts");
  fs::copy_file(NOTO_GEORGIAN, dir / "fonts" / NOTO_GEORGIAN.filename());
  // The cache folder would be made in a file.
  dir.write("no-cache", "");
  dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (dir / "fonts").string() + "</dir><cachedir>" +
                              (dir / "no-cache/cache").string() + "</cachedir></fontconfig>\n");
  const ScopedEnv config("FONTCONFIG_FILE", (dir / "fonts.conf").string());
  const ScopedEnv store("TOVRIN_FONT_STORE", (dir / "no-store").string());
  FolderListings listings(dir / "fonts");

  (void)gui::default_font_definitions();
  cjk::ScriptFonts fonts;
  const auto georgian = fonts.find(L("ka"));
  ASSERT_TRUE(georgian);
  EXPECT_EQ(listings.taken(), 1);

  // The catalog of a machine with no folders of its own: its faces are those the font service lists,
  // whose answer comes in by a scan of its own.
  tovrin_font_catalog::env::FontEnv machine;
  machine.platform = tovrin_font_catalog::env::Platform::Unix;
  machine.root = dir / "root";
  namespace cat = tovrin_font_catalog::catalog;
  const auto catalog = cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(machine), true);
  (void)catalog->snapshot();
  const auto listed = [&] {
    const auto faces = catalog->snapshot()->faces;
    return std::any_of(faces.begin(), faces.end(), [](const auto& f) { return f.info.family == "Noto Sans Georgian"; });
  };
  ASSERT_TRUE(tovrin_test_support::eventually(listed, std::chrono::seconds(60)));
  EXPECT_EQ(listings.taken(), 0);
}

}  // namespace

}  // namespace cjk_font_test
