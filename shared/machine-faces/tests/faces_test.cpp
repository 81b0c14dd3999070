// The machine's faces against fontconfig's own command-line tools and Debian's fonts: the faces of
// characters in scripts no language table names, a language's faces with the families asked for
// first, a set of its own for each configuration the environment names, and fonts read beside it.

#include <gtest/gtest.h>

#include <tovrin_machine_faces/faces.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace faces_test {

namespace {

namespace fs = std::filesystem;
namespace faces = tovrin_machine_faces;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

const fs::path NOTO = "/usr/share/fonts/truetype/noto";
const fs::path DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The files of TrueType or CFF outlines that fontconfig itself lists for a character.
std::set<std::string> fc_list_files(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
  const std::string command =
      tovrin_test_support::test_path("fc_list").string() + " -f '%{file}\\t%{fontformat}\\n' ':charset=" + hex + "'";
  std::set<std::string> files;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char line[4096];
  while (pipe && fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string s(line);
    const auto tab = s.find('\t');
    if (tab == std::string::npos) continue;
    const std::string format = s.substr(tab + 1, s.find('\n') - tab - 1);
    if (format == "TrueType" || format == "CFF") files.insert(s.substr(0, tab));
  }
  return files;
}

std::vector<std::string> files_of(const std::vector<faces::Face>& found) {
  std::vector<std::string> out;
  for (const auto& f : found) out.push_back(f.file);
  return out;
}

// A fontconfig configuration that knows only the fonts in one folder.
struct Folder {
  TempDir dir;
  explicit Folder(const std::vector<fs::path>& fonts) {
    fs::create_directories(dir / "fonts");
    for (const auto& f : fonts) fs::copy_file(f, dir / "fonts" / f.filename());
    dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (dir / "fonts").string() +
                                "</dir><cachedir>" + (dir / "cache").string() + "</cachedir></fontconfig>\n");
  }
  std::string conf() const { return (dir / "fonts.conf").string(); }
  std::string font(const fs::path& name) const { return (dir / "fonts" / name).string(); }
};

// Letters of scripts that no table of languages names, and Thai's: each answered with the faces
// fontconfig lists for it, and nothing else.
TEST(Faces, ACharacterOfAnyScriptIsAnsweredWithTheFacesThatMapIt) {
  for (const char32_t c :
       {U'\u0710', U'\u0780', U'\u13A0', U'\u1820', U'\U00011700', U'\u1C5A', U'\U0001E900', U'\u0E01'}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    const char32_t wanted[] = {c};
    const auto found = files_of(faces::faces({.characters = wanted}));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), fc_list_files(c));
  }
  const char32_t unmapped[] = {U'\U0010FFFD'};
  EXPECT_TRUE(faces::faces({.characters = unmapped}).empty());
}

// A language alone answers the faces written in it, the families asked for first in their order and
// each upright regular face before the bold; Inter, which writes no Georgian, is not among them.
TEST(Faces, ALanguageIsAnsweredWithItsFacesTheFamiliesAskedForFirst) {
  const Folder folder({"/usr/share/fonts/opentype/inter/Inter-Regular.otf", NOTO / "NotoSansGeorgian-Bold.ttf",
                       NOTO / "NotoSansGeorgian-Regular.ttf", DEJAVU});
  const ScopedEnv env("FONTCONFIG_FILE", folder.conf());
  const std::string_view georgian[] = {"Noto Sans Georgian", "DejaVu Sans"};
  EXPECT_EQ(files_of(faces::faces({.language = "ka", .families = georgian})),
            (std::vector{folder.font("NotoSansGeorgian-Regular.ttf"), folder.font("NotoSansGeorgian-Bold.ttf"),
                         folder.font("DejaVuSans.ttf")}));
  const std::string_view dejavu_first[] = {"DejaVu Sans"};
  EXPECT_EQ(files_of(faces::faces({.language = "ka", .families = dejavu_first})).front(),
            folder.font("DejaVuSans.ttf"));
  const auto sans = faces::matched("sans-serif");
  ASSERT_TRUE(sans);
  EXPECT_EQ(sans->file.substr(0, folder.font("").size()), folder.font(""));
}

// Each configuration the environment names is a set of its own; a font copied into a folder is
// found once the set is built anew; a file read beside the set is listed with its family.
TEST(Faces, EachConfigurationIsASetOfItsOwnAndFontsBesideItAreListed) {
  const Folder first({DEJAVU});
  const Folder second({"/usr/share/fonts/opentype/inter/Inter-Regular.otf"});
  const char32_t thai[] = {U'\u0E01'};
  {
    const ScopedEnv env("FONTCONFIG_FILE", first.conf());
    EXPECT_EQ(faces::families().count("DejaVu Sans"), 1U);
    EXPECT_EQ(faces::families().count("Inter"), 0U);
  }
  const ScopedEnv env("FONTCONFIG_FILE", second.conf());
  EXPECT_EQ(faces::families().count("DejaVu Sans"), 0U);
  EXPECT_TRUE(faces::faces({.characters = thai}).empty());
  fs::copy_file(NOTO / "NotoSansThai-Regular.ttf", second.dir / "fonts/NotoSansThai-Regular.ttf");
  faces::renew();
  EXPECT_EQ(files_of(faces::faces({.characters = thai})), std::vector{second.font("NotoSansThai-Regular.ttf")});

  const TempDir elsewhere;
  fs::copy_file(NOTO / "NotoSansGeorgian-Regular.ttf", elsewhere / "beside.ttf");
  faces::Beside beside;
  beside.add(elsewhere / "beside.ttf");
  const auto listed = faces::families(&beside);
  ASSERT_EQ(listed.count("Noto Sans Georgian"), 1U);
  EXPECT_EQ(listed.at("Noto Sans Georgian"),
            (std::vector<std::pair<std::string, std::uint32_t>>{{(elsewhere / "beside.ttf").string(), 0}}));
  EXPECT_EQ(listed.count("Inter"), 1U);
  EXPECT_EQ(faces::families().count("Noto Sans Georgian"), 0U) << "the set itself holds none of it";
}

}  // namespace

}  // namespace faces_test
