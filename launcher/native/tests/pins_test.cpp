/*
 * Checks how the user's version choices are brought into a JSON file under its "apps" key. sync
 * yields true when it wrote the file, false when the file already said the same, and an error when
 * saving failed. A pinned version is stored as an object and the nightly channel as a plain
 * string, while a stable choice is expressed by having no entry. Files that sync wrote are read
 * back with Python, so the result does not depend on the launcher's own parser.
 */
#include "palevo_launcher_native/host/pins.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "palevo_launcher_native/host/process.hpp"

namespace pins_test {

namespace {

namespace core = palevo_launcher_core::protocol;
using palevo_launcher_native::pins::Choices;
using palevo_launcher_native::pins::prepare_folder;
using palevo_launcher_native::pins::sync;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

// Keys are sorted, so the expected texts do not depend on the order in the file. If Python can't
// read the file, the test is marked as failed and an empty text is returned.
std::string python_view(const std::filesystem::path& file) {
  auto out = palevo_launcher_native::process::run(
      "python3", {"-c", "import json,sys\nprint(json.dumps(json.load(open(sys.argv[1]))['apps'], sort_keys=True))", file.string()},
      std::chrono::seconds(30));
  EXPECT_TRUE(out) << out.error();
  return out ? *out : "";
}

TEST(VersionPins, WritesOnlyWhenTheChoicesChange) {
  TempDir dir;
  const auto file = dir.path() / "versions" / "versions.json";
  prepare_folder(file);
  ASSERT_TRUE(std::filesystem::is_directory(file.parent_path()));

  Choices choices{{"tovrin-notes", core::Pinned{"2.1.0"}}, {"tovrin-paint", core::Stable{}}};
  // The stable choice for tovrin-paint adds no entry, so only the pinned app shows up in the file.
  EXPECT_EQ(sync(file, choices), true);
  EXPECT_EQ(python_view(file), R"({"tovrin-notes": {"Pinned": "2.1.0"}})" "\n");
  const auto mtime = std::filesystem::last_write_time(file);
  const auto bytes = read_file(file);
  EXPECT_EQ(sync(file, choices), false);
  EXPECT_EQ(read_file(file), bytes);
  // An unchanged time next to unchanged bytes shows that the file was not written again with the
  // same text.
  EXPECT_EQ(std::filesystem::last_write_time(file), mtime);

  // Going back to stable removes the entry of tovrin-notes instead of storing the word.
  choices["tovrin-notes"] = core::Stable{};
  choices["tovrin-paint"] = core::Nightly{};
  EXPECT_EQ(sync(file, choices), true);
  EXPECT_EQ(python_view(file), R"({"tovrin-paint": "Nightly"})" "\n");
}

TEST(VersionPins, KeepsForeignEntriesAndDropsStalePins) {
  TempDir dir;
  const auto file = dir.write("versions.json", R"({"apps": {
    "tovrin-gone": "Nightly",
    "tovrin-old": {"Pinned": "1.0.0"},
    "tovrin-mine": {"Pinned": "3.0.0"},
    "tovrin-stable": "Stable",
    "tovrin-other": {"channel": "beta"}
  }})");
  // tovrin-gone and tovrin-old hold choices of a known form for apps that are not in the list, so
  // they are dropped. The plain "Stable" and the entry of an unknown form are kept.
  EXPECT_EQ(sync(file, {{"tovrin-mine", core::Pinned{"3.0.0"}}}), true);
  EXPECT_EQ(python_view(file),
            R"({"tovrin-mine": {"Pinned": "3.0.0"}, "tovrin-other": {"channel": "beta"}, "tovrin-stable": "Stable"})"
            "\n");
}

TEST(VersionPins, MatchingChoicesInAnyOrderWriteNothing) {
  TempDir dir;
  const std::string text = R"({"apps": {"tovrin-paint": "Nightly", "tovrin-notes": {"Pinned": "2.1.0"}}})";
  const auto file = dir.write("versions.json", text);
  // The choices are compared by meaning. The file lists them in another order, and it keeps its
  // own order and spacing because nothing is written.
  EXPECT_EQ(sync(file, {{"tovrin-notes", core::Pinned{"2.1.0"}}, {"tovrin-paint", core::Nightly{}}}), false);
  EXPECT_EQ(read_file(file), text);
}

TEST(VersionPins, DamagedFileIsReplacedOnlyWhenThereIsSomethingToSay) {
  TempDir dir;
  const auto file = dir.write("versions.json", "{ not json");
  // An unreadable file counts as having no entries. A stable choice needs none either, so there is
  // no difference to write and the damaged text stays.
  EXPECT_EQ(sync(file, {{"tovrin-notes", core::Stable{}}}), false);
  EXPECT_EQ(read_file(file), "{ not json");
  EXPECT_EQ(sync(file, {{"tovrin-notes", core::Nightly{}}}), true);
  EXPECT_EQ(python_view(file), R"({"tovrin-notes": "Nightly"})" "\n");
}

TEST(VersionPins, UnwritableFolderIsReportedNotFatal) {
  TempDir dir;
  dir.write("blocker", "a file, not a folder");
  // The path leads through a regular file, so its folder can't be created.
  const auto file = dir.path() / "blocker" / "versions" / "versions.json";
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  prepare_folder(file);
  const auto warnings = log->messages(tovrin_log::Level::Warn);
  // Ends the capture once the warnings are copied out, so what sync logs afterwards plays no part.
  log.reset();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("couldn't create " + file.parent_path().string() + " ("))
      << warnings[0];
  EXPECT_TRUE(warnings[0].ends_with("); Flatpak apps won't see version choices")) << warnings[0];
  const auto result = sync(file, {{"tovrin-notes", core::Nightly{}}});
  // This tests for an error, not for the value false: a result of "nothing written" would count as
  // true here.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, palevo_launcher_native::pins::ErrorKind::Save);
  EXPECT_FALSE(result.error().message().empty());
  prepare_folder("/");  // a bare root has no folder to make
}

}  // namespace

}  // namespace pins_test
