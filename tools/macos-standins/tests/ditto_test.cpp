#include "harness.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace ditto_test {

namespace fs = std::filesystem;
using standin_test::Tools;
using tovrin_tool_paths::Tool;

namespace {

class StandinDitto : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_test::make_bundle(src(), "ai.brevant.demo", "Demo");
    // The target is relative to Contents, so the link works in the copy as well.
    fs::create_symlink("MacOS/Demo", src() / "Contents/Program");
    fs::create_directories(src() / "Contents/Resources/empty");
  }
  fs::path src() const { return tools.scratch() / "mount/Demo.app"; }
  fs::path dst() const { return tools.scratch() / "stage/.palevo-launcher-x/Demo.app"; }
  Tools tools;
};

TEST_F(StandinDitto, CopiesTheBundleWithModesLinksAndFolders) {
  const auto r = tools.run(Tool::Ditto, {"--norsrc", "--noextattr", "--noacl", src().string(), dst().string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(tovrin_test_support::read_file(dst() / "Contents/Info.plist"),
            tovrin_test_support::read_file(src() / "Contents/Info.plist"));
  EXPECT_EQ(fs::status(dst() / "Contents/MacOS/Demo").permissions() & fs::perms::mask, fs::perms(0755));
  // Compares the link's text, since following the link would hide a copy that had turned it into a
  // file.
  EXPECT_EQ(fs::read_symlink(dst() / "Contents/Program"), "MacOS/Demo");
  EXPECT_TRUE(fs::is_directory(dst() / "Contents/Resources/empty"));
  EXPECT_EQ(fs::last_write_time(dst() / "Contents/Info.plist"), fs::last_write_time(src() / "Contents/Info.plist"));
  // The log records the tool's name followed by the arguments exactly as passed.
  EXPECT_EQ(tools.calls().back(), (std::vector<std::string>{"ditto", "--norsrc", "--noextattr", "--noacl",
                                                            src().string(), dst().string()}));
}

TEST_F(StandinDitto, Failures) {
  struct Case {
    const char* name;
    nlohmann::json settings;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"missing source", {}, {"--norsrc", (tools.scratch() / "nope.app").string(), dst().string()},
       "ditto: Cannot get the real path for source '" + (tools.scratch() / "nope.app").string() + "'\n"},
      {"one path", {}, {src().string()}, "usage: ditto [options] src [...] dst\n"},
      {"unknown option", {}, {"--clone", src().string(), dst().string()},
       "ditto: unknown option \"--clone\"\nusage: ditto [options] src [...] dst\n"},
  };
  for (const auto& c : cases) {
    // Empty settings are a JSON null here, which becomes an object when configure() sets its first
    // key.
    tools.configure(c.settings);
    const auto r = tools.run(Tool::Ditto, c.args);
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// With a limit of 2, two files arrive and the copy then fails as if the disk were full. The
// partial copy stays behind.
TEST_F(StandinDitto, CopyFailsAfterTheConfiguredNumberOfFiles) {
  tools.configure({{"faults", {{"ditto_fail_after_files", 2}}}});
  const auto r = tools.run(Tool::Ditto, {src().string(), dst().string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.starts_with("ditto: " + dst().string() + "/")) << r.err;
  EXPECT_TRUE(r.err.ends_with(": No space left on device\n")) << r.err;
  std::size_t files = 0;
  // symlink_status() does not follow links, so a copied Contents/Program would not be counted as a
  // file.
  for (const auto& e : fs::recursive_directory_iterator(dst()))
    if (fs::is_regular_file(e.symlink_status())) ++files;
  EXPECT_EQ(files, 2u);
}

}  // namespace

}  // namespace ditto_test
