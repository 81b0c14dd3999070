/*
 * Checks how folder elements are pulled out of fontconfig XML, turned into paths and collected
 * across included files. The tests climb in layers: elements() on raw text, Reader::resolve on
 * single elements, fontconfig_dirs on files written to a temporary folder, and last a comparison
 * with the fontconfig library on one configuration. Settings travel in a FontEnv value; the
 * comparison instead sets HOME and the XDG variables first and lets from_process read them. The
 * current folder is shared state too: one test reads it and another changes it for a moment.
 */
#include "tovrin_font_catalog/env.hpp"
#include "fontconfig.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <tovrin_test_support/test_support.hpp>

#include <unistd.h>

namespace fontconfig_test {

namespace fc = tovrin_font_catalog::fontconfig;
namespace env = tovrin_font_catalog::env;
namespace fs = std::filesystem;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;
using Paths = std::vector<fs::path>;

// fontconfig's parser keeps a few bytes it never frees; they are not ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The body goes in unescaped, so a test can pass broken markup, such as a dir element that is
// never closed.
std::string conf(const std::string& body) { return "<?xml version=\"1.0\"?>\n<fontconfig>\n" + body + "\n</fontconfig>\n"; }

// The XDG fields stay unset, so user files are looked for below home/.config and home/.local/share
// of the temporary folder.
env::FontEnv env_with(const TempDir& dir, const fs::path& file) {
  env::FontEnv e;
  e.platform = env::Platform::Unix;
  e.home = dir / "home";
  e.fontconfig_file = file;
  return e;
}

}  // namespace

TEST(Elements, ScannerFindsOnlyFolderElements) {
  // Five results remain: the commented dir, the two empty forms, the longer name dirs and the
  // unclosed dir yield nothing, while the dir nested in match counts like one at the top level.
  auto els = fc::elements(
      "<?xml version='1.0'?><fontconfig><!-- <dir>commented</dir> --><match><dir>nested</dir></match>"
      "<dir/><dir /><dir prefix=\"xdg\" salt='1'>a&amp;lt;b</dir><remap-dir as-path=\"/x\">r</remap-dir>"
      "<include ignore_missing=\"yes\">conf.d</include><dir>with <!-- c --> comment</dir><dirs>no</dirs>"
      "<dir>unclosed");
  ASSERT_EQ(els.size(), 5u);
  EXPECT_EQ(els[0].name, "dir");
  EXPECT_EQ(els[0].text, "nested");
  EXPECT_EQ(els[1].text, "a&lt;b");  // one level of unescaping
  // Attributes stay raw text, with the leading space and either kind of quote; resolve searches
  // that text for the prefix.
  EXPECT_EQ(els[1].attrs, " prefix=\"xdg\" salt='1'");
  EXPECT_EQ(els[2].name, "remap-dir");
  EXPECT_EQ(els[3].name, "include");
  EXPECT_EQ(els[3].text, "conf.d");
  // A comment inside an element's text is kept as text; only comments outside the elements are
  // skipped.
  EXPECT_EQ(els[4].text, "with <!-- c --> comment");
  // An unclosed comment swallows the rest of the input, even a complete dir element.
  EXPECT_TRUE(fc::elements("<!-- never closed <dir>x</dir>").empty());
  // The five named entities are decoded, but a numeric reference such as &#65; stays as written.
  EXPECT_EQ(fc::elements("<dir>&lt;&gt;&quot;&apos;&amp;&#65;</dir>")[0].text, "<>\"'&&#65;");
}

TEST(Resolve, PathForms) {
  TempDir dir;
  env::FontEnv e;
  e.home = dir / "home";
  e.xdg_data_home = (dir / "data").string();
  e.xdg_config_home = (dir / "config").string();
  fc::Reader r(e);
  // The include flag sets both the element name and the last argument, which decides whether an
  // xdg prefix means the config home or the data home. /etc/fonts stands for the folder of the
  // file being read.
  auto resolve = [&](const std::string& text, const std::string& attrs = "", bool include = false) {
    return r.resolve("/etc/fonts", fc::Element{text, include ? "include" : "dir", attrs}, include);
  };
  EXPECT_EQ(resolve("~/fonts"), dir / "home/fonts");
  EXPECT_EQ(resolve("~"), dir / "home");
  EXPECT_EQ(resolve("  /usr/share/fonts/../local\n"), fs::path("/usr/share/fonts/local"));
  EXPECT_EQ(resolve("fonts", " prefix=\"xdg\""), dir / "data/fonts");
  // Spaces around the equals sign and single quotes are accepted.
  EXPECT_EQ(resolve("fontconfig/conf.d", " prefix = 'xdg'", true), dir / "config/fontconfig/conf.d");
  EXPECT_EQ(resolve("fonts"), fs::path("/etc/fonts/fonts"));
  EXPECT_EQ(resolve("fonts", " prefix=\"relative\""), fs::path("/etc/fonts/fonts"));
  EXPECT_EQ(resolve("fonts", " prefix=xdg"), fs::path("/etc/fonts/fonts"));  // unquoted: the search ends
  EXPECT_EQ(resolve("fonts", " prefix=\"cwd\""), fs::current_path() / "fonts");
  // Blank text gives no path at all, rather than the base folder itself.
  EXPECT_EQ(resolve("   "), std::nullopt);
  // A cut sequence is one ill-formed byte: the white space after it is still trimmed.
  EXPECT_EQ(resolve("/fonts/caf\xC3 \n"), fs::path("/fonts/caf\xC3"));

  // With neither a home nor XDG folders there is nothing to put in front, so "~" and the xdg
  // prefix give no path instead of falling back to /x.
  env::FontEnv homeless;
  fc::Reader h(homeless);
  EXPECT_EQ(h.resolve("/x", {"~/fonts", "dir", ""}, false), std::nullopt);
  EXPECT_EQ(h.resolve("/x", {"fonts", "dir", "prefix=\"xdg\""}, false), std::nullopt);

  env::FontEnv rooted;
  rooted.root = dir.path();
  fc::Reader rr(rooted);
  EXPECT_EQ(rr.resolve("/x", {"/usr/share/fonts", "dir", ""}, false), dir / "usr/share/fonts");
  // Once set, host_root takes the place of root for absolute paths; the two are not stacked.
  rr.host_root = dir / "run/host";
  EXPECT_EQ(rr.resolve("/x", {"/usr/share/fonts", "dir", ""}, false), dir / "run/host/usr/share/fonts");
}

TEST(FontconfigDirs, IncludesCyclesAndFolders) {
  TempDir dir;
  // Includes are expanded where they stand, so /other, /ten and /two-b land between /one and /two.
  // fonts.conf includes itself and is included again by other.conf; neither adds its folders a
  // second time or loops. The missing file is passed over even without ignore_missing.
  auto main = dir.write("fonts.conf", conf("<dir>/one</dir><include>other.conf</include><include>fonts.conf</include>"
                                           "<include>conf.d</include><include>missing.conf</include><dir>/two</dir>"));
  dir.write("other.conf", conf("<dir>/other</dir><include>fonts.conf</include>"));
  // In an included folder, names count only if they start with a digit and end in .conf, which
  // leaves out README and x.conf. They are read in text order, not by number: 10-a.conf comes
  // before 2-b.conf.
  dir.write("conf.d/10-a.conf", conf("<dir>/ten</dir>"));
  dir.write("conf.d/2-b.conf", conf("<dir>/two-b</dir>"));
  dir.write("conf.d/README", conf("<dir>/readme</dir>"));
  dir.write("conf.d/x.conf", conf("<dir>/x</dir>"));
  auto e = env_with(dir, main);
  EXPECT_EQ(fc::fontconfig_dirs(e), (Paths{"/one", "/other", "/ten", "/two-b", "/two"}));
}

TEST(FontconfigDirs, UserConfigurationAndSkippedFiles) {
  TempDir dir;
  // The unclosed /last is dropped, but /sys before it still counts: broken markup does not discard
  // the whole file.
  auto main = dir.write("fonts.conf", conf("<dir>/sys</dir><dir>/last"));
  // No include in the main file names the user's files; they are read after it, fonts.conf before
  // conf.d.
  dir.write("home/.config/fontconfig/fonts.conf", conf("<dir>~/.myfonts</dir>"));
  dir.write("home/.config/fontconfig/conf.d/50-user.conf", conf("<dir prefix=\"xdg\">fonts</dir>"));
  auto e = env_with(dir, main);
  EXPECT_EQ(fc::fontconfig_dirs(e),
            (Paths{"/sys", dir / "home/.myfonts", dir / "home/.local/share/fonts"}));

  // Too large and not UTF-8: ignored.
  auto big = dir.write("big.conf", conf("<dir>/big</dir>" + std::string(1'048'576, ' ')));
  e.fontconfig_file = big;
  // The user files written above are still on disk and would add their folders, so the home is
  // cleared before checking for an empty result.
  e.home.reset();
  EXPECT_TRUE(fc::fontconfig_dirs(e).empty());
  // The lone byte E9 makes the whole file unreadable, not just the one element.
  e.fontconfig_file = dir.write("latin1.conf", conf("<dir>/caf\xE9</dir>"));
  EXPECT_TRUE(fc::fontconfig_dirs(e).empty());
}

TEST(FontconfigDirs, RelativeFileNameIsReadFromTheCurrentFolder) {
  TempDir dir;
  dir.write("fonts.conf", conf("<dir>/rel</dir>"));
  auto old = fs::current_path();
  // The current folder belongs to the whole process, so it is put back right after the call,
  // before the temporary folder goes out of scope.
  fs::current_path(dir.path());
  env::FontEnv e;
  e.fontconfig_file = "fonts.conf";
  auto dirs = fc::fontconfig_dirs(e);
  fs::current_path(old);
  EXPECT_EQ(dirs, Paths{"/rel"});
}

TEST(FontconfigDirs, SystemFileUnderRootAndSandboxHost) {
  TempDir dir;
  dir.write("etc/fonts/fonts.conf", conf("<dir>/usr/share/fonts</dir>"));
  // The paths here already start with /run/host, so only root is added to them. Those in the
  // host's own fonts.conf are seen from the host, so /opt/fonts becomes run/host/opt/fonts under
  // root.
  dir.write("run/host/font-dirs.xml", conf("<dir>/run/host/fonts</dir>"));
  dir.write("run/host/etc/fonts/fonts.conf", conf("<dir>/opt/fonts</dir>"));
  env::FontEnv e;
  e.root = dir.path();
  e.sandbox_host = true;
  EXPECT_EQ(fc::fontconfig_dirs(e),
            (Paths{dir / "usr/share/fonts", dir / "run/host/fonts", dir / "run/host/opt/fonts"}));
}

// fontconfig itself, given the same configuration, HOME and XDG folders, names the same folders.
TEST(FontconfigDirs, AgreeWithFontconfig) {
  TempDir dir;
  auto home = dir / "home";
  fs::create_directories(home / "hfonts");
  auto main = dir.write("fonts.conf", conf("<dir>" + (dir / "a").string() +
                                           "</dir>\n<dir prefix=\"xdg\">fonts</dir>\n<dir prefix=\"relative\">rel</dir>\n"
                                           "<dir>~/hfonts</dir>\n<remap-dir as-path=\"/x\">" +
                                           (dir / "b").string() +
                                           "</remap-dir>\n<!-- <dir>/commented</dir> -->\n"
                                           "<include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/conf.d</include>\n"
                                           "<include ignore_missing=\"yes\">" + (dir / "local.conf").string() +
                                           "</include>\n"));
  dir.write("local.conf", conf("<dir>" + (dir / "local").string() + "</dir>"));
  dir.write("home/.config/fontconfig/conf.d/10-user.conf", conf("<dir>" + (dir / "c").string() + "</dir>"));
  dir.write("home/.config/fontconfig/conf.d/05-first.conf", conf("<dir>~/first</dir>"));
  for (const char* d : {"a", "b", "c", "local", "rel", "home/first", "home/.local/share/fonts"})
    fs::create_directories(dir / d);

  // These must be set before fontconfig parses the file and stay in force until from_process has
  // run, so that both sides see the same folders.
  ScopedEnv h("HOME", home.string());
  ScopedEnv xd("XDG_DATA_HOME", std::nullopt);
  // fontconfig also takes each XDG data folder's fonts for prefix="xdg"; give it only the data home.
  ScopedEnv xs("XDG_DATA_DIRS", (home / ".local/share").string());
  ScopedEnv xc("XDG_CONFIG_HOME", std::nullopt);

  // A new FcConfig starts empty, so the machine's default configuration does not mix in.
  FcConfig* config = FcConfigCreate();
  ASSERT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(main.c_str()), FcTrue));
  Paths theirs;
  FcStrList* list = FcConfigGetFontDirs(config);
  while (FcChar8* s = FcStrListNext(list)) theirs.emplace_back(reinterpret_cast<const char*>(s));
  FcStrListDone(list);
  FcConfigDestroy(config);
  FcFini();

  auto e = env::FontEnv::from_process();
  e.fontconfig_file = main;
  // The lists are compared in order, not as sets: the folder from 05-first.conf must come before
  // the one from 10-user.conf, and both before the one from local.conf.
  auto ours = env::dedup_dirs(fc::fontconfig_dirs(e), false);
  EXPECT_EQ(ours, theirs);
}

}  // namespace fontconfig_test
