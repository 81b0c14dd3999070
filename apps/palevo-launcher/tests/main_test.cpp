/*
 * Checks two helpers used at the launcher's start. read_command_line turns the arguments into two
 * switches and drops those that are not valid UTF-8, and temporary_home picks a folder named after
 * the user id, or another one when that name is taken by something this account does not hold
 * alone. Both report trouble as warnings, which the tests capture.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "main.hpp"

namespace main_test {

namespace {

namespace fs = std::filesystem;
using palevo_launcher_app::CommandLine;
using palevo_launcher_app::read_command_line;
using palevo_launcher_app::temporary_home;

TEST(MainCommandLine, SwitchesAreExactAndBadArgumentsAreDroppedWithAWarning) {
  struct Case {
    std::vector<std::string> args;
    bool version;
    bool hidden;
    std::vector<std::string> warnings;
  };
  // Spelling, case and form must match exactly, so "-v" and "--hidden=1" switch nothing on, and
  // unknown arguments pass without a warning. Each invalid byte of the overlong form and of the
  // surrogate becomes one replacement character: two for the first, three for the second.
  const Case cases[] = {
      {{}, false, false, {}},
      {{"--hidden", "x", "--version"}, true, true, {}},
      {{"-V"}, true, false, {}},
      {{"--VERSION", "-v", "--Hidden", "--hidden=1", "--version=2"}, false, false, {}},
      {{std::string("\xff--version", 10), "--hidden"},
       false,
       true,
       {"palevo_launcher: ignoring an argument that is not valid UTF-8: \xEF\xBF\xBD--version"}},
      // An overlong encoding and a lone surrogate are not UTF-8 either.
      {{std::string("\xC0\xAF"), std::string("\xED\xA0\x80"), "-V"},
       true,
       false,
       {"palevo_launcher: ignoring an argument that is not valid UTF-8: \xEF\xBF\xBD\xEF\xBF\xBD",
        "palevo_launcher: ignoring an argument that is not valid UTF-8: \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
      {{"--hidden", "Größe"}, false, true, {}},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so the lists can be compared as a whole.
    tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
    const CommandLine line = read_command_line(c.args);
    EXPECT_EQ(line.version, c.version) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.hidden, c.hidden) << ::testing::PrintToString(c.args);
    EXPECT_EQ(warnings.texts(": "), c.warnings);
  }
}

TEST(MainTemporaryHome, OnlyAFolderOfThisAccountAloneIsUsed) {
  const unsigned uid = ::getuid();
  tovrin_test_support::TempDir temp;
  const auto own = temp / ("palevo-launcher-" + std::to_string(uid));

  // Made when missing, owner-only.
  EXPECT_EQ(temporary_home(temp.path(), uid), own);
  struct ::stat st{};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700U);
  // The second call finds the folder that the first one made and must accept it.
  EXPECT_EQ(temporary_home(temp.path(), uid), own) << "used again";

  // Made in advance by someone else: opened to others, a link elsewhere, a file, another owner.
  const auto elsewhere = temp / "elsewhere";
  fs::create_directory(elsewhere);
  const std::vector<std::pair<std::string, std::function<void()>>> hostile = {
      {"open to others", [&] { fs::permissions(own, fs::perms(0777)); }},
      {"a link", [&] { fs::create_directory_symlink(elsewhere, own); }},
      {"a file", [&] { temp.write(own.filename(), "x"); }},
  };
  for (const auto& [name, make] : hostile) {
    // Removing a link removes just the link, so the folder it points to remains.
    fs::remove_all(own);
    // Permissions can be changed on an existing folder alone, while the link and the file need the
    // name to be free.
    if (name != "open to others") {
      make();
    } else {
      fs::create_directory(own);
      make();
    }
    tovrin_test_support::LogCapture warnings{tovrin_log::Level::Warn};
    const auto chosen = temporary_home(temp.path(), uid);
    EXPECT_NE(chosen, own) << name;
    EXPECT_EQ(chosen.parent_path(), temp.path()) << name;
    EXPECT_TRUE(chosen.filename().string().starts_with("palevo-launcher-")) << name;
    // lstat does not follow links, so a link to a folder would fail the next check.
    ASSERT_EQ(::lstat(chosen.c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << name;
    EXPECT_EQ(st.st_mode & 0777, 0700U) << name;
    EXPECT_EQ(warnings.texts(": ").size(), 1U) << name;
  }
  // Whatever gets made under the other name belongs to this account, so the owner does not match
  // uid + 1 and the folder must be refused.
  fs::remove_all(own);
  // Someone else's account: the folder of uid+1 is not ours.
  EXPECT_NE(temporary_home(temp.path(), uid + 1), temp / ("palevo-launcher-" + std::to_string(uid + 1)));
}

}  // namespace

}  // namespace main_test
