#include "palevo_launcher_native/manifest/manifest.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "palevo_launcher_native/host/process.hpp"
#include "tovrin_atomic/io.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace manifest_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native::manifest;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

constexpr std::uint64_t CAP = MAX_BYTES;

// The entry itself, a link not followed.
ino_t inode(const fs::path& p) {
  struct ::stat st{};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_ino;
}

Record dmg_record() {
  return Record{"1.4.0", PackageKind::Dmg, "/Applications/Tovrin Notes.app", 1700000000, {}, false};
}

TEST(Manifest, MissingFileIsEmptyAndSavesWithoutReleases) {
  TempDir dir;
  auto manifest = Manifest::load(dir / "installed.json");
  EXPECT_TRUE(manifest.apps.empty());
  EXPECT_TRUE(manifest.releases.empty());
  ASSERT_TRUE(manifest.save(dir / "data/installed.json"));
  EXPECT_EQ(read_file(dir / "data/installed.json"), "{\n  \"apps\": {}\n}");

  fs::create_directories(dir / "folder/installed.json");
  EXPECT_EQ(Manifest::load(dir / "folder/installed.json"), Manifest{});
  EXPECT_FALSE(fs::exists(dir / "folder/installed.json.damaged")) << "nothing to set aside";
  // A FIFO would hold the load until a writer came.
  fs::create_directories(dir / "fifo");
  ASSERT_EQ(::mkfifo((dir / "fifo/installed.json").c_str(), 0600), 0);
  EXPECT_EQ(Manifest::load(dir / "fifo/installed.json"), Manifest{});
  EXPECT_FALSE(fs::exists(dir / "fifo/installed.json.damaged"));
}

TEST(Manifest, WritesTheIndentedFormInKeyOrder) {
  Manifest manifest;
  manifest.apps["zeta"] = Record{"0.9.0-nightly.3", PackageKind::PortableZip, "/opt/zeta/zeta", -5,
                                 {"/opt/zeta", "/opt/zeta/\"quoted\"\n"}, true};
  manifest.apps["alpha"] = dmg_record();
  manifest.releases["tovrin-paint"] = InstalledRelease{"v2.0.0", "2.0.0+build.1", "tovrin-paint"};
  auto text = to_indented(manifest);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "{\n"
            "  \"apps\": {\n"
            "    \"alpha\": {\n"
            "      \"version\": \"1.4.0\",\n"
            "      \"kind\": \"Dmg\",\n"
            "      \"path\": \"/Applications/Tovrin Notes.app\",\n"
            "      \"installed_at\": 1700000000,\n"
            "      \"files\": [],\n"
            "      \"needs_root\": false\n"
            "    },\n"
            "    \"zeta\": {\n"
            "      \"version\": \"0.9.0-nightly.3\",\n"
            "      \"kind\": \"PortableZip\",\n"
            "      \"path\": \"/opt/zeta/zeta\",\n"
            "      \"installed_at\": -5,\n"
            "      \"files\": [\n"
            "        \"/opt/zeta\",\n"
            "        \"/opt/zeta/\\\"quoted\\\"\\n\"\n"
            "      ],\n"
            "      \"needs_root\": true\n"
            "    }\n"
            "  },\n"
            "  \"releases\": {\n"
            "    \"tovrin-paint\": {\n"
            "      \"tag\": \"v2.0.0\",\n"
            "      \"version\": \"2.0.0+build.1\",\n"
            "      \"package\": \"tovrin-paint\"\n"
            "    }\n"
            "  }\n"
            "}");
  EXPECT_EQ(parse(*text), manifest);
}

TEST(Manifest, ReaderAcceptsWhatTheFormatAllows) {
  auto read = parse(
      " \r\n\t{\"extra\": [1, {\"x\": 2}], \"apps\": {\n"
      "  \"b\": {\"version\": \"1\", \"kind\": \"Dmg\", \"path\": \"/old\", \"installed_at\": 1},\n"
      "  \"a\": {\"installed_at\": 9223372036854775807, \"other\": null, \"path\": \"/a\", \"kind\": \"TarGz\","
      "        \"version\": \"2\", \"needs_root\": true},\n"
      "  \"b\": {\"version\": \"3\", \"kind\": \"Flatpak\", \"path\": \"/new\", \"installed_at\": -1}\n"
      "}} \n");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->apps.size(), 2u);
  EXPECT_EQ(read->apps.at("b").version, "3") << "the later entry wins";
  EXPECT_EQ(read->apps.at("b").installed_at, -1);
  EXPECT_EQ(read->apps.at("a").installed_at, INT64_MAX);
  EXPECT_TRUE(read->apps.at("a").files.empty());
  EXPECT_TRUE(read->apps.at("a").needs_root);
  EXPECT_FALSE(read->apps.at("b").needs_root);
  EXPECT_TRUE(read->releases.empty());
  auto written = to_indented(*read);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->find("extra"), std::string::npos);
  EXPECT_EQ(written->find("other"), std::string::npos);
  EXPECT_NE(written->find("\"files\": []"), std::string::npos);
}

TEST(Manifest, StrictReaderRefusesWholeDocuments) {
  const std::string record = R"({"version": "1", "kind": "Dmg", "path": "/p", "installed_at": 1})";
  const std::string bad[] = {
      R"({"releases": {}})",
      R"({"apps": {"a": {"version": "1", "kind": "dmg", "path": "/p", "installed_at": 1}}})",
      R"({"apps": {"a": {"version": "1", "kind": "Portable", "path": "/p", "installed_at": 1}}})",
      R"({"apps": {"a": {"version": "1", "kind": "Zip", "path": "/p", "installed_at": 1}}})",
      R"({"apps": {"a": {"version": "1", "kind": "Dmg", "path": "/p", "installed_at": 1.5}}})",
      R"({"apps": {"a": {"version": "1", "kind": "Dmg", "path": "/p", "installed_at": 9223372036854775808}}})",
      R"({"apps": {"a": {"version": "1", "kind": "Dmg", "path": "/p"}}})",
      R"({"apps": {"a": {"version": "1", "kind": "Dmg", "path": "/p", "installed_at": 1, "files": [1]}}})",
      R"({"apps": {"a": {"version": "1", "kind": "Dmg", "path": "/p", "installed_at": 1, "needs_root": 0}}})",
      R"({"apps": {"a": {"version": "1", "version": "2", "kind": "Dmg", "path": "/p", "installed_at": 1}}})",
      R"({"apps": {}, "apps": {}})",
      R"({"apps": {}, "releases": {"x": {"tag": "v1", "version": "1"}}})",
      "{\"apps\": {\"a\": " + record + "}} trailing",
      "[]",
      "",
  };
  for (const auto& text : bad) {
    auto read = parse(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().kind, palevo_launcher_native::manifest::ErrorKind::Unreadable) << text;
  }
}

TEST(Manifest, ADamagedFileIsSetAsideAndItsReadableEntriesSurvive) {
  TempDir dir;
  const std::string damaged =
      R"({"apps": {)"
      R"("good": {"version": "1.0.0", "kind": "Dmg", "path": "/Applications/Good.app", "installed_at": 5},)"
      R"("bad": {"version": "1.0.0", "kind": "dmg", "path": "/Applications/Bad.app", "installed_at": 5}},)"
      R"("releases": {"r": {"tag": "v1", "version": "1.0.0", "package": "pkg"}, "broken": {"tag": 1}}})";
  const auto file = dir.write("installed.json", damaged);
  const auto planted = inode(file);
  auto manifest = Manifest::load(file);
  // Moved aside whole, not copied; what still reads takes its place and outlives this run.
  EXPECT_EQ(inode(dir / "installed.json.damaged"), planted);
  EXPECT_EQ(read_file(dir / "installed.json.damaged"), damaged);
  ASSERT_EQ(manifest.apps.size(), 1u);
  EXPECT_EQ(manifest.apps.at("good").path, "/Applications/Good.app");
  ASSERT_EQ(manifest.releases.size(), 1u);
  EXPECT_EQ(Manifest::load(file), manifest);
  EXPECT_EQ(read_file(dir / "installed.json.damaged"), damaged) << "a readable file sets nothing aside";

  manifest.apps["new"] = dmg_record();
  ASSERT_TRUE(manifest.save(file));
  auto again = Manifest::load(file);
  EXPECT_EQ(again.apps.size(), 2u);
  EXPECT_TRUE(again.apps.contains("good"));
  EXPECT_EQ(read_file(dir / "installed.json.damaged"), damaged);

  // Not JSON at all: nothing can be read, the bytes are kept aside, and nothing takes their place.
  const auto garbled = dir.write("garbled/installed.json", "{\"apps\": {\"a\": {\"version\":");
  EXPECT_EQ(Manifest::load(garbled), Manifest{});
  EXPECT_EQ(read_file(dir / "garbled/installed.json.damaged"), "{\"apps\": {\"a\": {\"version\":");
  EXPECT_FALSE(fs::exists(garbled));
}

// Each damage is kept under a name of its own: a folder at the first name and an earlier damaged
// copy are stepped over, never replaced; with no name left the damaged file stays where it is, and
// the load says so, since a save over it would leave its text nowhere.
TEST(Manifest, EveryDamagedFileIsKeptUnderANameOfItsOwnOrLeftInPlace) {
  TempDir dir;
  const auto file = dir / "installed.json";
  fs::create_directories(dir / "installed.json.damaged/inside");
  const std::string good =
      R"("good": {"version": "1.0.0", "kind": "Dmg", "path": "/Applications/Good.app", "installed_at": 5})";
  const std::string first = R"({"apps": {)" + good + R"(, "bad": 1}})";
  const std::string second = R"({"apps": {)" + good + R"(, "worse": true}})";
  dir.write("installed.json", first);
  auto loaded = Manifest::load(file);
  EXPECT_EQ(loaded.damaged_in_place(), fs::path());
  EXPECT_EQ(loaded.apps.size(), 1u);
  EXPECT_EQ(read_file(dir / "installed.json.damaged.2"), first);
  EXPECT_TRUE(fs::exists(dir / "installed.json.damaged/inside"));

  dir.write("installed.json", second);
  EXPECT_EQ(Manifest::load(file).apps.size(), 1u);
  EXPECT_EQ(read_file(dir / "installed.json.damaged.2"), first);
  EXPECT_EQ(read_file(dir / "installed.json.damaged.3"), second);

  for (int n = 4; n <= 99; ++n) fs::create_directory(dir / ("installed.json.damaged." + std::to_string(n)));
  const std::string third = R"({"apps": {)" + good + R"(, "last": "x"}})";
  dir.write("installed.json", third);
  loaded = Manifest::load(file);
  EXPECT_EQ(loaded.damaged_in_place(), file);
  EXPECT_EQ(loaded.apps.size(), 1u);
  EXPECT_EQ(read_file(file), third);
  EXPECT_EQ(read_file(dir / "installed.json.damaged.2"), first);
  EXPECT_EQ(read_file(dir / "installed.json.damaged.3"), second);
}

// Any caller that loads and saves through this API, not only the launcher's records: with every
// aside name taken, the records read from a damaged file (and every copy of them) refuse to be saved,
// so the damaged text stays where the user can find it. Once a name is free again, the next load
// keeps the file aside and saves as usual.
TEST(Manifest, RecordsReadFromADamagedFileLeftInPlaceNeverReplaceIt) {
  TempDir dir;
  const std::string damaged =
      R"({"apps": {"good": {"version": "1.0.0", "kind": "Dmg", "path": "/Applications/Good.app", )"
      R"("installed_at": 5}, "bad": {"version": 1}}})";
  const auto file = dir.write("installed.json", damaged);
  for (int n = 1; n <= 99; ++n)
    dir.write(n == 1 ? "installed.json.damaged" : "installed.json.damaged." + std::to_string(n), std::to_string(n));

  auto loaded = Manifest::load(file);
  ASSERT_EQ(loaded.damaged_in_place(), file);
  EXPECT_TRUE(loaded.apps.contains("good")) << "what still reads is answered";
  loaded.apps["new"] = dmg_record();
  const Manifest copy = loaded;
  for (const Manifest* records : {static_cast<const Manifest*>(&loaded), &copy}) {
    const auto saved = records->save(file);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, palevo_launcher_native::manifest::ErrorKind::DamagedInPlace);
    EXPECT_EQ(saved.error().text,
              file.string() + " is damaged and couldn't be kept aside, so nothing is saved over it");
  }
  EXPECT_EQ(read_file(file), damaged);
  for (int n = 1; n <= 99; ++n) {
    EXPECT_EQ(read_file(dir / (n == 1 ? "installed.json.damaged" : "installed.json.damaged." + std::to_string(n))),
              std::to_string(n));
  }
  // Loaded again, the file is still damaged and still in place: the mark is the load's, every time.
  EXPECT_EQ(Manifest::load(file).damaged_in_place(), file);

  // The user clears one of the kept files: the next load takes that name and saves what it read.
  fs::remove(dir / "installed.json.damaged.42");
  auto again = Manifest::load(file);
  EXPECT_EQ(again.damaged_in_place(), fs::path());
  EXPECT_EQ(read_file(dir / "installed.json.damaged.42"), damaged);
  again.apps["new"] = dmg_record();
  ASSERT_TRUE(again.save(file));
  EXPECT_EQ(Manifest::load(file), again);
}

// The real file system, with the process killed at its `at`-th flush, link, rename or removal, the
// ones before it made.
struct KilledAtStep final : tovrin_atomic::RealFs {
  int at = 0;
  int passed = 0;
  void step() {
    if (++passed == at) ::kill(::getpid(), SIGKILL);
  }
  tovrin_atomic::IoResult<> sync(tovrin_atomic::File& file) override {
    step();
    return RealFs::sync(file);
  }
  tovrin_atomic::IoResult<> rename(const fs::path& from, const fs::path& to) override {
    step();
    return RealFs::rename(from, to);
  }
  tovrin_atomic::IoResult<> hard_link(const fs::path& existing, const fs::path& link) override {
    step();
    return RealFs::hard_link(existing, link);
  }
  tovrin_atomic::IoResult<> remove(const fs::path& path) override {
    step();
    return RealFs::remove(path);
  }
  tovrin_atomic::IoResult<> sync_dir(const fs::path& folder) override {
    step();
    return RealFs::sync_dir(folder);
  }
};

// A launcher killed at any step of keeping a damaged record aside leaves a record that loads every app
// it read before: the file holds the damaged text or what was read of it, never neither. The next load
// finishes the job, with the damaged text kept under one aside name and no other file beside it.
TEST(Manifest, ARecordKilledWhileKeptAsideLoadsEveryAppItReadBefore) {
  const std::string damaged =
      R"({"apps": {"good": {"version": "1.0.0", "kind": "Dmg", "path": "/Applications/Good.app", )"
      R"("installed_at": 5}, "other": {"version": "2.0.0", "kind": "Dmg", "path": "/Applications/Other.app", )"
      R"("installed_at": 6}, "bad": {"version": 1}}, "releases": {"r": {"tag": "v1", "version": "1.0.0", )"
      R"("package": "pkg"}}})";
  const Manifest read_before = salvage(damaged);
  ASSERT_EQ(read_before.apps.size(), 2u);
  bool finished = false;
  for (int at = 1; at <= 16 && !finished; ++at) {
    SCOPED_TRACE(fmt::format("killed at step {}", at));
    TempDir dir;
    const auto file = dir.write("installed.json", damaged);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KilledAtStep steps;
      steps.at = at;
      (void)Manifest::load(file, steps);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!finished) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended otherwise: " << status;
      ASSERT_TRUE(fs::exists(file)) << "no install record is left";
      const auto left = read_file(file);
      EXPECT_TRUE(left == damaged || parse(left) == read_before) << "the record holds: " << left;
    }
    const auto loaded = Manifest::load(file);
    EXPECT_EQ(loaded, read_before);
    EXPECT_EQ(loaded.damaged_in_place(), fs::path());
    EXPECT_EQ(parse(read_file(file)), read_before);
    // Nothing else is left: not the copy of the records a kill between its write and its rename left.
    std::set<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.insert(entry.path());
    EXPECT_EQ(left, (std::set<fs::path>{file, dir / "installed.json.damaged"}));
    EXPECT_EQ(read_file(dir / "installed.json.damaged"), damaged);
  }
  EXPECT_TRUE(finished) << "keeping the record aside took more steps than the test allows";
}

TEST(Manifest, AFileTooLargeToReadWholeIsRefusedQuicklyAndMovedAsideUnread) {
  for (const auto kind : tovrin_test_support::OVERSIZED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    TempDir dir;
    const auto file = dir / "data/installed.json";
    tovrin_test_support::plant(file, kind);
    const auto planted = inode(file);
    Manifest manifest;
    manifest.apps["kept"] = dmg_record();
    const auto run = tovrin_test_support::watched([&] { manifest = Manifest::load(file); },
                                                  CAP + (1u << 20), std::chrono::seconds(30));
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, CAP + (1u << 20));
    EXPECT_EQ(manifest, Manifest{});
    // The same entry, renamed: nothing was copied or written.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_EQ(inode(dir / "data/installed.json.damaged"), planted);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir / "data")) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{dir / "data/installed.json.damaged"});
    EXPECT_EQ(Manifest::load(file), Manifest{});
  }
}

// No record is written that the next start would refuse for its length: a damaged record under the
// reader's limit whose readable part, written out, would pass it stays as it is, flagged, and loads the
// same at the next start; and a save of records that long fails with its words.
TEST(Manifest, NoRecordIsWrittenThatTheNextStartRefuses) {
  TempDir dir;
  std::string text = R"({"apps": {)";
  for (int i = 0; i < 130'000; ++i)
    fmt::format_to(std::back_inserter(text),
                   R"("a{0:06}": {{"version": "1.0.0", "kind": "Dmg", "path": "/Applications/A{0:06}.app", )"
                   R"("installed_at": 1700000000}}, )",
                   i);
  text += R"("broken": {"version": 1}}})";
  ASSERT_LT(text.size(), MAX_BYTES);
  const auto file = dir.write("installed.json", text);
  const auto planted = inode(file);
  for (const char* start : {"the first start", "the next start"}) {
    SCOPED_TRACE(start);
    const auto loaded = Manifest::load(file);
    EXPECT_EQ(loaded.apps.size(), 130'000u);
    EXPECT_EQ(loaded.damaged_in_place(), file);
    EXPECT_EQ(inode(file), planted);
    EXPECT_TRUE(read_file(file) == text) << "the damaged record changed";
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{file});
  }

  // One long text is enough to pass the limit.
  Manifest sound;
  sound.apps["long"] = dmg_record();
  sound.apps["long"].version = std::string(MAX_BYTES, '1');
  const auto written = to_indented(sound);
  ASSERT_TRUE(written);
  const auto kept = dir.write("sound/installed.json", R"({"apps": {}})");
  const auto saved = sound.save(kept);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, palevo_launcher_native::manifest::ErrorKind::TooLarge);
  EXPECT_EQ(saved.error().text, fmt::format("{} is not saved: it would take {} bytes, more than the {} a start reads",
                                            kept.string(), written->size(), MAX_BYTES));
  EXPECT_EQ(read_file(kept), R"({"apps": {}})");
  sound.apps["long"].version.resize(MAX_BYTES - (written->size() - MAX_BYTES));
  ASSERT_TRUE(sound.save(kept)) << "a record of the very length a start reads is saved";
  EXPECT_EQ(fs::file_size(kept), MAX_BYTES);
  EXPECT_EQ(Manifest::load(kept), sound);
}

TEST(Manifest, SaveRefusesPathsThatAreNotText) {
  TempDir dir;
  const auto file = dir.write("installed.json", "{\"apps\": {}}");
  Manifest manifest;
  manifest.apps["x"] = dmg_record();
  manifest.apps["x"].files.push_back("/opt/\xff");
  EXPECT_EQ(manifest.save(file).error().text, "path contains invalid UTF-8 characters");
  EXPECT_EQ(manifest.save(file).error().kind, palevo_launcher_native::manifest::ErrorKind::UnusualPath);
  EXPECT_EQ(read_file(file), "{\"apps\": {}}");

  Manifest bad_path;
  bad_path.apps["x"] = dmg_record();
  bad_path.apps["x"].path = "/\xc3";
  EXPECT_EQ(to_indented(bad_path).error().text, "path contains invalid UTF-8 characters");

  // A save that cannot replace the file reports the writer's text and leaves the file alone.
  fs::create_directories(dir / "blocked/installed.json/inside");
  const auto blocked = Manifest{}.save(dir / "blocked/installed.json");
  EXPECT_EQ(blocked.error().text.rfind("couldn't replace ", 0), 0u);
  EXPECT_EQ(blocked.error().kind, palevo_launcher_native::manifest::ErrorKind::Save);
}

TEST(Manifest, RecordsCompareByValueAndPathComponents) {
  auto a = dmg_record();
  auto b = a.clone();
  EXPECT_TRUE(a.eq(b));
  b.path = "/Applications//Tovrin Notes.app";
  EXPECT_TRUE(a.eq(b));
  b.needs_root = true;
  EXPECT_FALSE(a.eq(b));
  InstalledRelease r{"v1", "1.0.0", "p"};
  EXPECT_TRUE(r.eq(r.clone()));
  EXPECT_FALSE(r.eq(InstalledRelease{"v1", "1.0.0", "q"}));
}

TEST(Manifest, CompactRecordForm) {
  EXPECT_EQ(record_to_compact(std::nullopt), "null");
  auto record = dmg_record();
  record.files = {"/a"};
  EXPECT_EQ(record_to_compact(record),
            R"({"version":"1.4.0","kind":"Dmg","path":"/Applications/Tovrin Notes.app","installed_at":1700000000,)"
            R"("files":["/a"],"needs_root":false})");
  auto back = record_from_compact(*record_to_compact(record));
  ASSERT_TRUE(back && *back);
  EXPECT_TRUE((*back)->eq(record));
  auto none = record_from_compact("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(Manifest, PythonReadsTheSavedFile) {
  TempDir dir;
  Manifest manifest;
  manifest.apps["tovrin-notes"] = dmg_record();
  manifest.apps["tovrin-notes"].files = {"/tmp/ünïcode \"q\""};
  manifest.releases["tovrin-paint"] = InstalledRelease{"v2.0.0", "2.0.0", "tovrin-paint"};
  const auto file = dir / "installed.json";
  ASSERT_TRUE(manifest.save(file));
  auto out = palevo_launcher_native::process::run(
      "python3",
      {"-c",
       "import json,sys\n"
       "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
       "r=d['apps']['tovrin-notes']\n"
       "print(list(d), list(r), r['kind'], r['installed_at'], r['files'][0], d['releases']['tovrin-paint']['tag'])",
       file.string()},
      std::chrono::seconds(30));
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out,
            "['apps', 'releases'] ['version', 'kind', 'path', 'installed_at', 'files', 'needs_root'] Dmg 1700000000 "
            "/tmp/ünïcode \"q\" v2.0.0\n");
}

}  // namespace

}  // namespace manifest_test
