/*
 * Checks how the launcher's settings file is found, read, kept aside when malformed and written
 * back, mostly by planting bytes in a temporary folder, reading them with RonFile::read and
 * comparing entries, log lines and the files left on disk. Reading gives string entries in memory,
 * set_string changes those entries, and write puts them on disk. Tests near the end lay the
 * settings record on top, through write_to and read_from, next to entries that belong to the
 * toolkit. Many of the tests rest on one rule: text the launcher cannot use is moved or carried
 * along, not dropped.
 */
#include "settings_file.hpp"

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <vector>

#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

namespace sf = palevo_launcher_app::settings_file;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

// The entry itself, a link not followed.
ino_t inode(const std::filesystem::path& p) {
  struct ::stat st{};
  // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, so they don't compile
  // in a function that returns one.
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_ino;
}

class SettingsFile : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the captured lines and the folder start empty
  // every time.
  tovrin_test_support::LogCapture log_;
  TempDir dir_;
};

TEST_F(SettingsFile, PathPrefersThePortableRootAndNeedsAHome) {
  const std::filesystem::path home = dir_.path() / "home";
  // A file exists under the home and none under the portable root, yet the portable path is chosen
  // below: the choice does not depend on which file is there.
  dir_.write("home/Library/Application Support/ai.brevant.palevo-launcher/app.ron", "{}");
  EXPECT_EQ(sf::path(dir_.path() / "PalevoLauncherData", home), dir_.path() / "PalevoLauncherData" / "data" / "app.ron");
  EXPECT_EQ(sf::path(std::nullopt, home), home / "Library" / "Application Support" / "ai.brevant.palevo-launcher" / "app.ron");
  EXPECT_EQ(sf::path(std::nullopt, std::nullopt), std::nullopt);
  // An empty home counts as no home. Joined as it is, it would give a path relative to the working
  // directory.
  EXPECT_EQ(sf::path(std::nullopt, std::filesystem::path{}), std::nullopt);
}

TEST_F(SettingsFile, ReadsAMapOfStrings) {
  // One text covers line and block comments, a comma after the last entry and a repeated key.
  const auto p = dir_.write("app.ron",
                            "// kept by the toolkit\n{\n    \"settings\": \"(view:Table)\",\n"
                            "    \"toolkit_memory\": \"(a: 1)\", /* block */ \"settings\": \"(view:Grid)\",\n}\n  // end\n");
  auto file = sf::RonFile::read(p);
  EXPECT_EQ(file.get_string("settings"), "(view:Grid)");  // the later repeat wins
  EXPECT_EQ(file.get_string("toolkit_memory"), "(a: 1)");
  EXPECT_EQ(file.get_string("Settings"), std::nullopt);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsFile, MissingEmptyOrUnreadableFilesStartEmptySilently) {
  EXPECT_TRUE(sf::RonFile::read(dir_.path() / "none.ron").entries().empty());
  EXPECT_TRUE(sf::RonFile::read(dir_.write("empty.ron", "{}")).entries().empty());
  EXPECT_TRUE(sf::RonFile::read(dir_.path()).entries().empty());  // a folder
  // The byte e9 stands right before the closing quote, so it begins a UTF-8 sequence that never
  // continues. Such a file counts as unreadable, not as malformed, and gives no warning.
  EXPECT_TRUE(sf::RonFile::read(dir_.write("latin1.ron", "{\"k\": \"caf\xe9\"}")).entries().empty());
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsFile, MalformedFilesWarnStartEmptyAndAreKeptAside) {
  struct Case {
    const char* name;
    const char* text;
  };
  // One wrong part spoils the whole file. In the last case "a" has a good string value, but the
  // deep nesting under "c" still leaves no entries at all.
  const Case cases[] = {
      {"a list", "[\"a\"]"},
      {"a number", "5"},
      {"a struct", "(settings: \"x\")"},
      {"a number value", "{\"settings\": 5}"},
      {"a nested map value", "{\"settings\": {\"a\": \"b\"}}"},
      {"a key that is not a string", "{settings: \"x\"}"},
      {"a syntax error", "{\"settings\" \"x\"}"},
      {"an unfinished map", "{\"settings\": \"x\""},
      {"text after the map", "{\"settings\": \"x\"} {}"},
      {"too deep", "{\"a\": \"b\", \"c\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                   "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
                   "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)log_.take();
    // A folder for each case, so that app.ron.malformed is free each time. In a shared folder a
    // later case would be kept under a numbered name.
    TempDir dir;
    const auto p = dir.write("app.ron", c.text);
    auto file = sf::RonFile::read(p);
    EXPECT_TRUE(file.entries().empty());
    // Has to stop the test on failure, as the checks after it index the first line.
    ASSERT_FALSE(log_.lines().empty());
    EXPECT_EQ(log_.lines()[0].level, tovrin_log::Level::Warn);
    EXPECT_EQ(log_.lines()[0].target, "palevo_launcher::settings_file");
    EXPECT_TRUE(log_.lines()[0].message.starts_with(p.string() + ": ")) << log_.lines()[0].message;
    // The next write cannot lose what the user had.
    EXPECT_FALSE(std::filesystem::exists(p));
    auto aside = p;
    // += adds to the file name itself, where / would name a child of app.ron.
    aside += ".malformed";
    EXPECT_EQ(read_file(aside), c.text);
  }
}

// What cannot be a settings file (a FIFO, a link to an endless file, a sparse giant) never holds the
// start and is never read past the cap: it is handled as a malformed file, moved aside whole.
TEST_F(SettingsFile, WhatCannotBeASettingsFileIsKeptAsideWithoutWaitingOrReadingItWhole) {
  for (const auto planted : tovrin_test_support::UNFIT) {
    SCOPED_TRACE(tovrin_test_support::name(planted));
    (void)log_.take();
    TempDir dir;
    const auto p = dir.path() / "app.ron";
    tovrin_test_support::plant(p, planted);
    // Taken before the read: a rename keeps the inode and a copy gets another, so the same number
    // afterwards shows that the entry itself was moved.
    const auto planted_inode = inode(p);
    std::optional<sf::RonFile> file;
    // The allowance is the storage cap plus 1 MiB (1u << 20). The optional stays empty until the
    // read has returned, so run.returned is asserted before file is used.
    const auto run = tovrin_test_support::watched([&] { file.emplace(sf::RonFile::read(p)); },
                                                  gui::MAX_STORAGE_BYTES + (1u << 20), std::chrono::seconds(10), p);
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, gui::MAX_STORAGE_BYTES + (1u << 20));
    EXPECT_TRUE(file->entries().empty());
    ASSERT_FALSE(log_.lines().empty());
    EXPECT_EQ(log_.lines()[0].level, tovrin_log::Level::Warn);
    EXPECT_TRUE(log_.lines()[0].message.starts_with(p.string() + ": ")) << log_.lines()[0].message;
    // symlink_status looks at the link itself. A plain exists(p) follows links and would call a
    // dangling one gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(p)));
    EXPECT_EQ(inode(dir.path() / "app.ron.malformed"), planted_inode) << "renamed, not copied";
  }
}

TEST_F(SettingsFile, ASecondMalformedFileDoesNotReplaceTheFirstKeptAside) {
  // Neither text is a map, so both reads move the file aside. The second finds the plain name
  // taken and gets ".2".
  const auto p = dir_.write("app.ron", "first");
  sf::RonFile::read(p);
  dir_.write("app.ron", "second");
  sf::RonFile::read(p);
  EXPECT_EQ(read_file(dir_.path() / "app.ron.malformed"), "first");
  EXPECT_EQ(read_file(dir_.path() / "app.ron.malformed.2"), "second");
}

TEST_F(SettingsFile, SyntaxErrorsNameTheLineAndColumn) {
  // The colon is missing after "c", which stands on the third line: "{" is the first and the entry
  // "a" the second.
  const auto p = dir_.write("app.ron", "{\n  \"a\": \"b\",\n  \"c\" 1\n}");
  sf::RonFile::read(p);
  ASSERT_FALSE(log_.lines().empty());
  EXPECT_NE(log_.lines()[0].message.find("line 3"), std::string::npos) << log_.lines()[0].message;
}

TEST_F(SettingsFile, ToolkitEntriesSurviveAStoreAndWrite) {
  const auto p = dir_.write("sub/app.ron", "{\"toolkit_memory\": \"(areas: {\\\"x\\\": 1})\", \"window\": \"w\"}");
  auto file = sf::RonFile::read(p);
  // The same key is set twice and the later value replaces the earlier one, so the file ends with
  // three entries: toolkit_memory, window and settings.
  file.set_string("settings", "(view:Table,language:\"de\")");
  file.set_string("settings", "(view:Grid,language:\"fr\")");
  ASSERT_TRUE(file.write(p).has_value());
  auto again = sf::RonFile::read(p);
  EXPECT_EQ(again.get_string("toolkit_memory"), "(areas: {\"x\": 1})");
  EXPECT_EQ(again.get_string("window"), "w");
  EXPECT_EQ(again.get_string("settings"), "(view:Grid,language:\"fr\")");
  EXPECT_EQ(again.entries().size(), 3U);
}

TEST_F(SettingsFile, WriteReadWriteGivesTheSameBytesInThePrettyLayout) {
  sf::RonFile file;
  file.set_string("settings", "(language:\"a\\\"b\",launch_flags:{\"x\":\"-v\\n\"})");
  file.set_string("toolkit_memory", "()");
  // The folder "new" does not exist yet; write has to create it.
  const auto p = dir_.path() / "new" / "app.ron";
  ASSERT_TRUE(file.write(p).has_value());
  const std::string first = read_file(p);
  // The value is itself text with escapes, so the file holds a second layer: \" in the value
  // becomes \\\" on disk. The layout has four spaces of indent, a comma after the last entry and
  // no newline at the end.
  EXPECT_EQ(first,
            "{\n    \"settings\": \"(language:\\\"a\\\\\\\"b\\\",launch_flags:{\\\"x\\\":\\\"-v\\\\n\\\"})\",\n"
            "    \"toolkit_memory\": \"()\",\n}");
  auto again = sf::RonFile::read(p);
  ASSERT_TRUE(again.write(p).has_value());
  EXPECT_EQ(read_file(p), first);
  // Checked after the second write, so replacing an existing file also has to leave it readable
  // and writable by its owner alone.
  EXPECT_EQ(std::filesystem::status(p).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SettingsFile, TheToolkitReadsWhatTheLauncherWrites) {
  sf::RonFile file;
  file.set_string("toolkit_memory", "x");
  file.set_string("settings", "y");
  const auto p = dir_.path() / "app.ron";
  ASSERT_TRUE(file.write(p).has_value());
  // Reads with the toolkit's own storage class instead of RonFile, so a format that only the
  // launcher understands would fail here.
  auto storage = gui::FileStorage::open(p);
  EXPECT_EQ(storage.get_string("toolkit_memory"), "x");
  EXPECT_EQ(storage.get_string("settings"), "y");
}

}  // namespace

#include <palevo_launcher_ui/settings_record.hpp>

namespace settings_file_test {

namespace {

namespace settings = palevo_launcher_ui::settings;

TEST_F(SettingsFile, TheRecordRoundTripsThroughTheFileToTheSameBytes) {
  const auto p = dir_.write("app.ron", "{\"toolkit_memory\": \"(focus: None)\"}");
  auto file = sf::RonFile::read(p);
  // The file has an entry but no "settings" key, which reads as no record, not as a default one.
  EXPECT_EQ(settings::read_from(file), std::nullopt);
  settings::Settings record;
  record.language = "ja";
  // Quotes and a newline have to survive two encodings, first into the record's text and then into
  // a string of the file.
  record.launch_flags["a.app"] = "--title \"x\"\n";
  record.versions["b.app"] = palevo_launcher_core::protocol::Pinned{"1.4.0"};
  settings::write_to(file, record);
  ASSERT_TRUE(file.write(p).has_value());
  const std::string first = read_file(p);

  auto again = sf::RonFile::read(p);
  EXPECT_EQ(settings::read_from(again), record);
  settings::write_to(again, *settings::read_from(again));
  ASSERT_TRUE(again.write(p).has_value());
  EXPECT_EQ(read_file(p), first);
  EXPECT_EQ(again.get_string("toolkit_memory"), "(focus: None)");
}

TEST_F(SettingsFile, ASettingsTextThatNoLongerDecodesSurvivesTheNextWrite) {
  // The text is a good string to RonFile but decodes to no record. After the write the new record
  // stands under "settings" and the old text under "settings_unreadable".
  const auto p = dir_.write("app.ron", "{\"settings\": \"(theme:Sepia)\"}");
  auto file = sf::RonFile::read(p);
  EXPECT_EQ(settings::read_from(file), std::nullopt);
  settings::write_to(file, settings::Settings{});
  ASSERT_TRUE(file.write(p).has_value());
  auto again = sf::RonFile::read(p);
  EXPECT_EQ(again.get_string("settings_unreadable"), "(theme:Sepia)");
  EXPECT_EQ(settings::read_from(again), settings::Settings{});
}

}  // namespace

}  // namespace settings_file_test
