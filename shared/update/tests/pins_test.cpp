/*
 * Follows the record of version choices from finding its path through loading, filtering into
 * tracks, changing and saving. Loading never fails outright: damaged or unfit input is expected to
 * give an empty record and one logged warning, so the log is captured next to the entries. Saving
 * is compared byte for byte, partly against Python's json module, and has to merge with whatever
 * other writers stored since the load.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>

#include <tovrin_test_support/log_capture.hpp>
#include "tovrin_update/pins.hpp"

namespace pins_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_update::pins;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;
using tovrin_test_support::TempHome;

TEST(PinsPath, OverrideSandboxAndHome) {
  TempHome home;
  TempDir dir;
  // Nothing is created at this path, so the sandbox check finds no marker and the location under
  // the home folder is expected.
  const auto no_sandbox = dir / "no-flatpak-info";
  {
    ScopedEnv v("TOVRIN_VERSIONS_FILE", std::nullopt);
    EXPECT_EQ(Pins::default_path(no_sandbox),
              home.path() / "Library" / "Application Support" / "Palevo" / "versions" / "versions.json");
  }
  {
    // A relative override is ignored: the expected path is the same as with the variable unset.
    ScopedEnv v("TOVRIN_VERSIONS_FILE", "relative/versions.json");
    EXPECT_EQ(Pins::default_path(no_sandbox),
              home.path() / "Library" / "Application Support" / "Palevo" / "versions" / "versions.json");
  }
  {
    ScopedEnv v("TOVRIN_VERSIONS_FILE", "/elsewhere/v.json");
    EXPECT_EQ(Pins::default_path(no_sandbox), fs::path("/elsewhere/v.json"));
  }
  // Here the marker file does exist, which switches the expected location from the Library folder
  // to the XDG data folder.
  const auto sandbox = dir.write(".flatpak-info", "[Application]\n");
  ScopedEnv v("TOVRIN_VERSIONS_FILE", std::nullopt);
  {
    ScopedEnv host("HOST_XDG_DATA_HOME", "/host/data");
    EXPECT_EQ(Pins::default_path(sandbox), fs::path("/host/data/Palevo/versions/versions.json"));
  }
  {
    // A relative data folder is passed over as well, in favour of .local/share under the home
    // folder.
    ScopedEnv host("HOST_XDG_DATA_HOME", "rel");
    EXPECT_EQ(Pins::default_path(sandbox), home.path() / ".local" / "share" / "Palevo" / "versions" / "versions.json");
  }
  // With no override and no HOME there is nothing to build an absolute path from, so the answer is
  // no path at all.
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(Pins::default_path(no_sandbox), std::nullopt);
}

TEST(PinsLoad, LenientAboutDamage) {
  TempDir dir;
  struct Case {
    std::string content;
    std::size_t entries;
    std::string warning_start;  // empty: no warning
  };
  // The first three load quietly: unknown top-level keys are skipped, and a top-level array
  // supplies the choices as its first element, where even the value 42 counts as an entry. Empty
  // text, a wrong type, a repeated key, trailing text and a bare number count as damage. Invalid
  // UTF-8 is reported as a failed read instead.
  const Case cases[] = {
      {"{}", 0, ""},
      {" \n{\"apps\": {\"a\": \"Nightly\"}, \"other\": [1, {\"x\": null}]}\n", 1, ""},
      {"[{\"a\": \"Nightly\", \"b\": 42}]", 2, ""},
      {"", 0, "is damaged ("},
      {"{\"apps\": []}", 0, "is damaged ("},
      {"{\"apps\": {}, \"apps\": {}}", 0, "is damaged ("},
      {"{\"apps\": {}} x", 0, "is damaged ("},
      {"42", 0, "is damaged ("},
      {"{\"apps\": {\"\xFF\": 1}}", 0, "couldn't read "},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so the line count below belongs to this load alone.
    tovrin_test_support::LogCapture log;
    const auto path = dir.write("versions.json", c.content);
    auto pins = Pins::load(path);
    EXPECT_EQ(pins.entries().size(), c.entries) << c.content;
    const auto lines = log.messages();
    if (c.warning_start.empty()) {
      EXPECT_TRUE(lines.empty()) << c.content;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.content;
      EXPECT_THAT(lines[0], testing::HasSubstr(c.warning_start));
      EXPECT_THAT(lines[0], testing::EndsWith("; every app follows stable releases"));
    }
  }
  // A missing file isn't damage: it loads as empty and logs nothing.
  tovrin_test_support::LogCapture log;
  EXPECT_TRUE(Pins::load(dir / "missing.json").entries().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST(PinsLoad, OversizedFileIsRefusedUnread) {
  TempDir dir;
  // Twelve bytes of valid JSON padded with whitespace to twelve bytes over the cap, so size is the
  // only possible reason to refuse it.
  const auto path = dir.write("versions.json", "{\"apps\": {}}" + std::string(MAX_FILE_BYTES, ' '));
  tovrin_test_support::LogCapture log;
  EXPECT_TRUE(Pins::load(path).entries().empty());
  EXPECT_THAT(log.messages(), testing::ElementsAre(fmt::format(
                                  "couldn't read {} (the file is larger than {} bytes); every app follows stable releases",
                                  path.string(), MAX_FILE_BYTES)));
}

// What cannot be a pins file neither holds the thread nor is read past the cap: it loads as an
// unreadable file does, and a save puts a file of its own in its place.
TEST(PinsLoad, WhatCannotBeAPinsFileIsUnreadableWithoutWaitingOrReadingItWhole) {
  const std::pair<tovrin_test_support::Unfit, const char*> cases[] = {
      {tovrin_test_support::Unfit::Fifo, "not a regular file"},
      {tovrin_test_support::Unfit::PagemapLink, "the file is larger than"},
      {tovrin_test_support::Unfit::Sparse, "the file is larger than"}};
  // The cap plus 1 MiB of slack: a read that stops near the cap passes, while one that drains a
  // huge source does not.
  constexpr std::uint64_t BOUND = MAX_FILE_BYTES + (1u << 20);
  for (const auto& [kind, reason] : cases) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    TempDir dir;
    const auto path = dir / "versions.json";
    tovrin_test_support::plant(path, kind);
    tovrin_test_support::LogCapture log;
    // Filled inside the watched call, so it may only be dereferenced after the assertion that the
    // call returned.
    std::optional<Pins> pins;
    auto run = tovrin_test_support::watched([&] { pins = Pins::load(path); }, BOUND, std::chrono::seconds(10), path);
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, BOUND);
    EXPECT_TRUE(pins->entries().empty());
    const auto lines = log.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], testing::StartsWith(fmt::format("couldn't read {} ({}", path.string(), reason)));
    EXPECT_THAT(lines[0], testing::EndsWith("; every app follows stable releases"));
    pins->set("a", Nightly{});
    std::expected<void, Error> saved;
    // Saving is watched too, because it merges with what is on disk and so may meet the same unfit
    // file.
    run = tovrin_test_support::watched([&] { saved = pins->save(path); }, BOUND, std::chrono::seconds(10), path);
    ASSERT_TRUE(run.returned);
    EXPECT_TRUE(saved);
    EXPECT_EQ(read_file(path), "{\n  \"apps\": {\n    \"a\": \"Nightly\"\n  }\n}");
  }
}

TEST(PinsTracks, OnlyValidChoices) {
  TempDir dir;
  const auto path = dir.write("versions.json", R"({"apps": {
    "a": "Nightly", "b": {"Pinned": "1.4.2"}, "c": "Stable", "d": {"Stable": null}, "e": {"Nightly": null},
    "f": {"Pinned": 3}, "g": "Pinned", "h": "nightly", "i": 42, "j": {"Nightly": 1}, "k": {"Pinned": "x", "y": 1}}})");
  auto pins = Pins::load(path);
  EXPECT_EQ(pins.entries().size(), 11u);
  // All eleven entries stay in the record, but only three become tracks. "Nightly" may be a string
  // or an object holding null, and "Pinned" needs a string version and no second key. Both forms
  // of "Stable" yield no track, and neither do a wrong case, a bare "Pinned" or a number.
  const std::vector<std::pair<std::string, VersionTrack>> want{
      {"a", Nightly{}}, {"b", Pinned{"1.4.2"}}, {"e", Nightly{}}};
  EXPECT_EQ(pins.tracks(), want);
}

// The form python's json module writes for the same record.
std::string python_dump(const fs::path& source) {
  // fmt turns each doubled brace into a single one, so Python sees ordinary dict literals. The
  // path sits in single quotes for the shell and must not contain one itself.
  const auto cmd = fmt::format(
      "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
      "sys.stdout.write(json.dumps({{\"apps\": dict(sorted(d.get(\"apps\", {{}}).items()))}}, indent=2, "
      "ensure_ascii=False))' '{}'",
      source.string());
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A missing python3 or a file it can't parse gives a nonzero status, which shows the cause
  // before the texts are compared.
  EXPECT_EQ(::pclose(p), 0);
  return out;
}

TEST(PinsSave, MatchesAnIndependentWriterByteForByte) {
  TempDir dir;
  // The number and the nested object are not valid choices, yet they must survive the save
  // unchanged. The escaped keys test how accents, tabs and quotes are written back.
  const auto path = dir.write("versions.json", R"({"apps": {"zeta": 42, "Alpha": "Nightly", "k\u00e9": {"odd": [1, {"n": null}]},
    "tab\t\"q\"": "Stable"}})");
  auto pins = Pins::load(path);
  pins.set("b-app", Pinned{"1.4.2"});
  // Choosing stable removes the entry instead of storing it, hence the check below that the name
  // is absent from the file.
  pins.set("Alpha", Stable{});
  pins.set("c\x01", Nightly{});
  ASSERT_TRUE(pins.save(path));
  const auto written = read_file(path);
  // Python reads the file just written, sorts the keys and writes them again, so equality covers
  // key order, indentation and escaping.
  EXPECT_EQ(written, python_dump(path));
  EXPECT_THAT(written, testing::HasSubstr("\"b-app\": {\n      \"Pinned\": \"1.4.2\"\n    }"));
  EXPECT_THAT(written, testing::Not(testing::HasSubstr("Alpha")));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));

  // The parent folder doesn't exist yet, so the save has to create it.
  const auto empty = dir / "sub" / "empty.json";
  Pins none;
  ASSERT_TRUE(none.save(empty));
  EXPECT_EQ(read_file(empty), "{\n  \"apps\": {}\n}");
  EXPECT_EQ(read_file(empty), python_dump(empty));
}

TEST(PinsSave, ReplacesADamagedFileAndReportsWriteFailures) {
  TempDir dir;
  const auto path = dir.write("versions.json", "{not json");
  auto pins = Pins::load(path);
  pins.set("a", Nightly{});
  ASSERT_TRUE(pins.save(path));
  EXPECT_EQ(read_file(path), "{\n  \"apps\": {\n    \"a\": \"Nightly\"\n  }\n}");

  fs::create_directories(dir / "folder.json" / "x");
  auto r = pins.save(dir / "folder.json");
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().text, testing::StartsWith("couldn't replace "));

  // This byte is not valid UTF-8, so encoding fails. That must happen before the file is touched:
  // the last check finds the earlier content intact.
  pins.set("bad", Pinned{"\xFF"});
  r = pins.save(path);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().text, testing::StartsWith("couldn't encode the version choices ("));
  EXPECT_EQ(read_file(path), "{\n  \"apps\": {\n    \"a\": \"Nightly\"\n  }\n}");
}

TEST(PinsSave, ConcurrentWritersKeepEachOthersChanges) {
  TempDir dir;
  const auto path = dir / "versions.json";
  constexpr int WRITERS = 8;
  std::vector<std::thread> threads;
  for (int i = 0; i < WRITERS; ++i) {
    // The index is captured by value because the loop changes it while threads run. The path can
    // be shared by reference since every thread is joined before it goes out of scope.
    threads.emplace_back([&, i] {
      auto pins = Pins::load(path);
      pins.set(fmt::format("app{}", i), Pinned{fmt::format("1.0.{}", i)});
      EXPECT_TRUE(pins.save(path));
    });
  }
  for (auto& t : threads) t.join();
  // Each writer adds a different key, so all eight must remain. Writing back only what was loaded
  // would let a later save erase an earlier one.
  EXPECT_EQ(Pins::load(path).tracks().size(), static_cast<std::size_t>(WRITERS));

  // A writer that loaded before another's save still keeps that save's entry.
  auto early = Pins::load(path);
  auto other = Pins::load(path);
  other.set("late", Nightly{});
  ASSERT_TRUE(other.save(path));
  // This is a removal, so the merge has to carry deletions as well as additions: app0 is still on
  // disk when this copy is saved.
  early.set("app0", Stable{});
  ASSERT_TRUE(early.save(path));
  const auto entries = Pins::load(path).entries();
  EXPECT_TRUE(entries.contains("late"));
  EXPECT_FALSE(entries.contains("app0"));
  // Saving also refreshes the copy in memory, which now holds "late" although it was never set
  // there.
  EXPECT_EQ(early.entries(), entries);
}

}  // namespace

}  // namespace pins_test
