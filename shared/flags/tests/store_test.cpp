/*
 * Runs load and default_path against real files in a temporary home folder, with the two variables
 * under the test's control. The fixture starts each test with both variables unset, and a test
 * then adds a file, a variable or both. The cases check where the file is looked for, when its
 * absence is reported, and that an unusable file never costs the variable's flags.
 */
#include "tovrin_flags/store.hpp"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>

#include "tovrin_test_support/test_support.hpp"

namespace store_test {

namespace {

namespace fs = std::filesystem;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempHome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The unset variables keep a value from the developer's shell from changing a result.
class FlagsStore : public ::testing::Test {
 protected:
  TempHome home;
  ScopedEnv no_file{"TOVRIN_FLAGS_FILE", std::nullopt};
  ScopedEnv no_flags{"TOVRIN_FLAGS", std::nullopt};

  fs::path default_file() const { return home.path() / "Library/Application Support/Palevo/flags.toml"; }

  // Creates missing parent folders and replaces earlier content. Binary mode keeps the byte count
  // exact, which the size limit tests depend on.
  void write(const fs::path& p, std::string_view text) const {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
};

// An empty TOVRIN_FLAGS_FILE counts as unset. Each override sits in its own block so that it ends
// before the next check; without HOME there is no path at all.
TEST_F(FlagsStore, TheDefaultPathFollowsHomeUnlessAFileIsNamed) {
  EXPECT_EQ(tovrin_flags::default_path(), default_file());
  {
    ScopedEnv named("TOVRIN_FLAGS_FILE", "/etc/palevo/flags.toml");
    EXPECT_EQ(tovrin_flags::default_path(), fs::path("/etc/palevo/flags.toml"));
  }
  {
    ScopedEnv empty("TOVRIN_FLAGS_FILE", "");
    EXPECT_EQ(tovrin_flags::default_path(), default_file());
  }
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(tovrin_flags::default_path(), std::nullopt);
}

TEST_F(FlagsStore, FileAndVariableTogether) {
  write(default_file(), "[flags]\nAI-MCP = true\nSIDEBAR = true\n");
  ScopedEnv env("TOVRIN_FLAGS", "-AI-MCP");
  const auto flags = tovrin_flags::store::load();
  EXPECT_EQ(flags.lookup("AI-MCP"), false);
  EXPECT_EQ(flags.lookup("SIDEBAR"), true);
  EXPECT_THAT(flags.warnings, IsEmpty());
}

// Guards against caching: the second load must see the rewritten file.
TEST_F(FlagsStore, EachLoadSeesTheFileAsItIsNow) {
  write(default_file(), "[flags]\nAI-MCP = true\n");
  EXPECT_EQ(tovrin_flags::store::load().lookup("AI-MCP"), true);
  write(default_file(), "[flags]\nAI-MCP = false\n");
  EXPECT_EQ(tovrin_flags::store::load().lookup("AI-MCP"), false);
}

// The default file is optional, so its absence is silent. A file the user named is expected to
// exist, so its absence is reported, and the variable still applies.
TEST_F(FlagsStore, AMissingFileWarnsOnlyWhenItWasNamed) {
  ScopedEnv env("TOVRIN_FLAGS", "NIGHTLY");
  auto flags = tovrin_flags::store::load();
  EXPECT_THAT(flags.warnings, IsEmpty());
  EXPECT_EQ(flags.lookup("NIGHTLY"), true);

  const auto named = home.path() / "elsewhere.toml";
  ScopedEnv file("TOVRIN_FLAGS_FILE", named.string());
  flags = tovrin_flags::store::load();
  EXPECT_THAT(flags.warnings,
              ElementsAre(fmt::format("{}, named by TOVRIN_FLAGS_FILE, does not exist; every flag is at its default",
                                      named.string())));
  EXPECT_EQ(flags.lookup("NIGHTLY"), true);

  // The same named path, once written, is read in place of the default one.
  write(named, "[flags]\nAI-MCP = true\n");
  EXPECT_EQ(tovrin_flags::store::load().lookup("AI-MCP"), true);
}

TEST_F(FlagsStore, AFileThatCannotBeUsedKeepsTheVariable) {
  const auto path = default_file();
  const auto p = path.string();
  struct Case {
    const char* name;
    // Run inside the loop, after the folder has been cleared, because the cases put different
    // things at the same path.
    std::function<void()> make;
    fs::path at;
    std::string reason;
  };
  const std::string header = "[flags]\nAI-MCP = true\n#";
  // The first row is 65537 bytes, one over the limit. The pipe has no writer, so the test would
  // hang if the file were opened in blocking mode. In the last row the parent folder is a plain
  // file, so opening fails with the system's own message and not as a missing file.
  const Case cases[] = {
      {"too large",
       [&] { write(path, header + std::string(65537 - header.size(), 'x')); },
       path,
       fmt::format("the flags file was left unchanged: {} is larger than 65536 bytes", p)},
      {"not UTF-8", [&] { write(path, "[flags]\nAI-MCP = true\n# \xC0\xAF\n"); }, path,
       fmt::format("the flags file was left unchanged: {} is not UTF-8 text", p)},
      {"a folder", [&] { fs::create_directories(path); }, path,
       fmt::format("the flags file was left unchanged: {} is not a regular file", p)},
      {"a pipe", [&] { fs::create_directories(path.parent_path()); ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, path,
       fmt::format("the flags file was left unchanged: {} is not a regular file", p)},
      {"under a file", [&] { write(path.parent_path(), "not a folder"); }, path, "Not a directory"},
  };
  ScopedEnv env("TOVRIN_FLAGS", "NIGHTLY");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case left, which may be a folder or a pipe where the next one
    // needs a file.
    fs::remove_all(home.path() / "Library");
    c.make();
    const auto flags = tovrin_flags::store::load();
    EXPECT_EQ(flags.lookup("AI-MCP"), std::nullopt);
    EXPECT_EQ(flags.lookup("NIGHTLY"), true);
    // Exactly one warning, starting with the path; the valid AI-MCP line in the oversized and
    // badly encoded files must not get through.
    EXPECT_THAT(flags.warnings,
                ElementsAre(fmt::format("{}: {}; every flag is at its default", c.at.string(), c.reason)));
  }
}

// The other side of the size limit: 65536 bytes are accepted by both the read loop and the
// parser's own check.
TEST_F(FlagsStore, AFileOfExactlyTheLimitIsUsed) {
  const std::string header = "[flags]\nAI-MCP = true\n#";
  write(default_file(), header + std::string(65536 - header.size(), 'x'));
  ASSERT_EQ(fs::file_size(default_file()), 65536u);
  const auto flags = tovrin_flags::store::load();
  EXPECT_EQ(flags.lookup("AI-MCP"), true);
  EXPECT_THAT(flags.warnings, IsEmpty());
}

// The first item would switch AI-MCP off on its own, but the bad byte after it discards the whole
// variable, so the file's value stands.
TEST_F(FlagsStore, AVariableThatIsNotUnicodeIsIgnored) {
  write(default_file(), "[flags]\nAI-MCP = true\n");
  ScopedEnv env("TOVRIN_FLAGS", "-AI-MCP,\xFF");
  const auto flags = tovrin_flags::store::load();
  EXPECT_EQ(flags.lookup("AI-MCP"), true);
  EXPECT_THAT(flags.warnings, IsEmpty());
}

}  // namespace

}  // namespace store_test
