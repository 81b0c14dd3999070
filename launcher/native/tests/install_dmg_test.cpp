/*
 * Runs disk-image installs against a temporary Applications folder and checks both the result and
 * what is left on disk. Images are built by a helper program, and mounting and copying go through
 * substitute tools, while signing checks are answered in the process so a test can make them fail.
 * Each install first detects the current copy, so a second install on the same fixture is an
 * update. Refusals must leave the existing app unchanged and no staging folders behind.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "palevo_launcher_native/host/process.hpp"
#include "palevo_launcher_native/install/install.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace install_dmg_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native;
using namespace palevo_launcher_native::install::macos;
using palevo_launcher_core::catalog::TovrinApp;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

// The identifier is fixed so that detection recognises the app; the version is what the installer
// compares with the expected one.
std::string info_plist(std::string_view version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>ai.brevant.lumetto</string>"
         "<key>CFBundleShortVersionString</key><string>" +
         std::string(version) + "</string></dict></plist>\n";
}

// Disk images and copies go through the stand-ins; the signing tools answer as the test says.
struct DmgRoad {
  // Declared first because the paths below are built from it, and members are initialised in
  // declaration order.
  TempDir dir;
  TovrinApp app{};
  paths::Paths paths{dir.path() / "data", dir.path() / "cache"};
  std::string codesign_error;  // empty: every signing check passes
  // Collects the last argument of every codesign call, which is the path being checked.
  std::vector<std::string> signed_paths;
  Environment env;

  DmgRoad() {
    app.id = "lumetto";
    app.name = "Lumetto";
    fs::create_directories(dir.path() / "tools");
    // One program serves under four names, so the link name is what tells it which tool to act as.
    for (auto name : {"hdiutil", "ditto", "codesign", "spctl"})
      fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), dir.path() / "tools" / name);
    dir.write("tools/standins.json", R"({"state_folder": "state"})");
    fs::create_directories(dir.path() / "Applications");
    env.tools = tovrin_tool_paths::ToolPaths::standins(dir.path() / "tools");
    env.roots = detect::Roots{dir.path() / "Applications", dir.path() / "home"};
    // The lambda keeps a pointer to this fixture, so the fixture must stay at one address while
    // env is in use.
    env.run = [this](std::string_view program, const std::vector<std::string>& args,
                     process::Limit limit) -> std::expected<process::RunOutput, tovrin_update::process::Error> {
      std::string name = fs::path(program).filename().string();
      if (name == "codesign") {
        signed_paths.push_back(args.back());
        // A failing check still counts as a finished run: exit code 1, with the reason on stderr,
        // not an error from the runner.
        if (!codesign_error.empty()) return process::RunOutput{"exit status: 1", "", codesign_error, true, 1, false};
        return process::RunOutput{"exit status: 0", "", "", true, 0, true};
      }
      if (name == "spctl") return process::RunOutput{"exit status: 0", "assessments disabled\n", "", true, 0, true};
      // Whatever isn't a signing tool, such as mounting and copying, is really executed.
      return tovrin_update::install::macos::process_runner()(program, args, limit);
    };
  }

  // Builds a disk image holding one app of the given version. The tree is cleared first, so
  // nothing from an earlier version ends up in the new image.
  fs::path image(std::string_view version) {
    fs::path tree = dir.path() / "tree";
    fs::remove_all(tree);
    dir.write("tree/Lumetto.app/Contents/Info.plist", info_plist(version));
    dir.write("tree/Lumetto.app/Contents/MacOS/Lumetto", std::string(version));
    fs::path out = dir.path() / fmt::format("Lumetto-{}.dmg", version);
    auto made = process::run_with_output(tovrin_test_support::test_path("macos-standin-kit").string(), {"make-image", tree.string(), out.string()},
                                         std::chrono::seconds(60));
    // ASSERT can't be used in a function that returns a value, so a failed build is recorded here
    // and the path is returned anyway.
    EXPECT_TRUE(made && made->success) << (made ? made->stderr_text : made.error().text);
    return out;
  }

  // The expected version is separate from the image's own, which lets a test ask for 2.0.1 while
  // supplying 2.0.0.
  std::expected<fs::path, InstallError> install(const fs::path& image, std::string_view expected) {
    Check check{"TEAM1", palevo_launcher_core::version::parse(expected)};
    return install_dmg(app, image, detect::macos::detect(app, env.roots), std::nullopt, std::nullopt, paths, check,
                       env);
  }

  // Lists the top level of Applications and, if it exists, of the cache. Entries aren't sorted,
  // which is fine as long as the tests expect at most one.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir.path() / "Applications")) out.push_back(e.path().filename().string());
    if (fs::exists(dir.path() / "cache"))
      for (auto& e : fs::directory_iterator(dir.path() / "cache")) out.push_back(e.path().filename().string());
    return out;
  }
};

// The first install finds no app and creates it; the second finds 1.0.0 and replaces it at the
// same path.
TEST(InstallDmg, InstallsThenUpdatesInPlaceLeavingNothingBehind) {
  DmgRoad in;
  fs::path target = in.dir.path() / "Applications/Lumetto.app";
  auto first = in.install(in.image("1.0.0"), "1.0.0");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, target);
  EXPECT_EQ(read_file(target / "Contents/MacOS/Lumetto"), "1.0.0");

  auto second = in.install(in.image("2.0.0"), "2.0.0");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(read_file(target / "Contents/MacOS/Lumetto"), "2.0.0");
  EXPECT_EQ(detect::macos::detect(in.app, in.env.roots)->version->to_string(), "2.0.0");
  EXPECT_EQ(in.leftovers(), (std::vector<std::string>{"Lumetto.app"}));
  // Only staged copies were ever checked, never the image or the installed copy.
  for (const auto& checked : in.signed_paths) {
    // Staging folders carry this prefix, so the parent's name shows that the check ran on a copy
    // not yet in place.
    EXPECT_TRUE(fs::path(checked).parent_path().filename().string().starts_with(".palevo-launcher-")) << checked;
  }
}

TEST(InstallDmg, RefusedCopiesLeaveTheOldAppInPlace) {
  DmgRoad in;
  fs::path target = in.dir.path() / "Applications/Lumetto.app";
  ASSERT_TRUE(in.install(in.image("1.0.0"), "1.0.0"));

  // The trailing newline must not reach the message, where the text appears inside parentheses.
  in.codesign_error = "a sealed resource is missing or invalid\n";
  auto refused = in.install(in.image("2.0.0"), "2.0.0");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "macOS verification did not succeed (signature integrity: a sealed resource is missing or invalid), so the "
            "app wasn't installed");

  // Signing passes again, so the next refusal can only come from the version comparison.
  in.codesign_error.clear();
  auto wrong = in.install(in.image("2.0.0"), "2.0.1");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text, "the app inside isn't version 2.0.1, so it wasn't installed");

  EXPECT_EQ(read_file(target / "Contents/MacOS/Lumetto"), "1.0.0");
  EXPECT_EQ(in.leftovers(), (std::vector<std::string>{"Lumetto.app"}));
}

TEST(InstallDmg, RefusesForeignTargetsAndImagesWithoutTheApp) {
  DmgRoad in;
  // A bundle with another identifier sits at the target path. Its name matches but its identity
  // doesn't, so it must not be overwritten.
  in.dir.write("Applications/Lumetto.app/Contents/Info.plist",
               "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.other</string></dict></plist>");
  auto foreign = in.install(in.image("1.0.0"), "1.0.0");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().text, (in.dir.path() / "Applications/Lumetto.app").string() +
                                 " already exists and wasn't installed by Palevo Launcher");

  // The foreign bundle is still in place, yet the error is about the image. The image's contents
  // are therefore examined before the target is judged.
  in.dir.write("empty-tree/readme.txt", "no app");
  fs::path empty = in.dir.path() / "empty.dmg";
  ASSERT_TRUE(process::run_with_output(tovrin_test_support::test_path("macos-standin-kit").string(),
                                       {"make-image", (in.dir.path() / "empty-tree").string(), empty.string()},
                                       std::chrono::seconds(60)));
  auto missing = in.install(empty, "1.0.0");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "the disk image does not contain an app directory");
  EXPECT_EQ(in.leftovers(), (std::vector<std::string>{"Lumetto.app"}));
}

TEST(InstallDmg, NeedsASigningTeam) {
  DmgRoad in;
  // An empty Check carries no team. The install has to stop before any signing tool runs, because
  // a signature could not be tied to a publisher.
  auto result = install_dmg(in.app, in.image("1.0.0"), std::nullopt, std::nullopt, std::nullopt, in.paths, Check{},
                            in.env);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "no macOS signing team was supplied, so the app wasn't installed");
  EXPECT_TRUE(in.signed_paths.empty());
  EXPECT_EQ(in.leftovers(), std::vector<std::string>{});
}

}  // namespace

}  // namespace install_dmg_test
