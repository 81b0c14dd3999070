/*
 * Checks the placement store against real files in temporary folders: what it reads, what it
 * writes and when it refuses to write. The tests drive it as a program would, with open, get, set
 * and save, and then look at the file itself. Python serves as a second JSON reader, so that a
 * mistake shared by the store's own reading and writing would show.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "tovrin_window/store.hpp"

namespace store_test {

namespace {

using tovrin_window::restore::store::LoadState;
using tovrin_window::restore::store::Placement;
using tovrin_window::restore::store::Store;

// Numbers such as 1.5 are exact in binary, so they come back from JSON unchanged and can be
// compared with plain equality.
Placement sample() {
  Placement p;
  p.normal = {{10.0F, 20.0F}, {800.0F, 600.0F}};
  p.position_px = std::array<std::int32_t, 2>{15, 30};
  p.scale = 1.5F;
  p.maximized = true;
  p.monitor = tovrin_behavior::monitor::MonitorKey{"DP-1", {2560, 1440}};
  return p;
}

// What an independent reader makes of the file: python's json module, re-dumped with sorted keys.
std::string python_reads(const std::filesystem::path& file, const std::string& expr) {
  // The expression is pasted into Python code inside a single-quoted shell argument, and the path
  // is quoted the same way, so neither may contain a single quote. Callers use double quotes for
  // the member names.
  const std::string cmd = std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3") + " -c 'import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps(" + expr +
                          ", sort_keys=True))' '" + file.string() + "'";
  std::string out;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  // An empty result matches none of the expected texts, so a Python that fails to start shows up
  // as a failed comparison.
  if (pipe == nullptr) return out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  ::pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(PlacementStore, SavesAFilePythonReadsBackAndKeepsForeignMembers) {
  tovrin_test_support::TempDir dir;
  const auto path = dir.path() / "sub" / "windows.json";
  // An ofstream does not create folders, so the parent must exist before the file is planted.
  std::filesystem::create_directories(path.parent_path());
  {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before open reads it.
    std::ofstream(path) << R"({"schema_version": 1, "owner": {"x": [1, 2]},
      "windows": {"main": {"normal": {"pos": [0, 0], "size": [100, 100]}, "note": "keep me"},
                  "odd": [{"pos": [1, 2], "size": [300, 200]}, null, 2.0, 1.0, false, true, null]}})";
  }
  Store store = Store::open(path);
  ASSERT_EQ(store.load_state(), LoadState::Writable);
  // This entry uses the array form, where the third element, 2.0, is read as the scale and the
  // sixth, true, as fullscreen.
  auto odd = store.get("odd");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->scale, 2.0F);
  EXPECT_TRUE(odd->fullscreen);

  store.set("main", sample());
  EXPECT_EQ(store.revision(), 1U);
  // The second identical set merges into an entry equal to the stored one, so the revision stays
  // at 1.
  store.set("main", sample());
  EXPECT_EQ(store.revision(), 1U);
  auto saved = store.save();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(*saved);
  EXPECT_FALSE(store.dirty());
  auto again = store.save();
  ASSERT_TRUE(again);
  // Having nothing to write is a success holding false, not an error, which is why the result and
  // its value are checked separately.
  EXPECT_FALSE(*again);

  // The merge replaced "normal", added the missing members and left "note" in place.
  EXPECT_EQ(python_reads(path, R"(d["windows"]["main"])"),
            R"({"fullscreen": false, "maximized": true, "monitor": {"name": "DP-1", "size_px": [2560, 1440]}, )"
            R"("normal": {"pos": [10.0, 20.0], "size": [800.0, 600.0]}, "note": "keep me", "position_px": [15, 30], )"
            R"("scale": 1.5, "zoom": 1.0})");
  EXPECT_EQ(python_reads(path, R"([d["schema_version"], d["owner"]])"), R"([1, {"x": [1, 2]}])");

  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const std::string text = tovrin_test_support::read_file(path);
  EXPECT_EQ(text.back(), '\n');
  // nlohmann's default object keeps its keys sorted, so the order in the file is alphabetical and
  // not the order of insertion.
  EXPECT_LT(text.find("\"owner\""), text.find("\"schema_version\""));
  EXPECT_NE(text.find("\n  \"windows\": {\n    \"main\": {\n"), std::string::npos);
  // set stores the repaired placement, so the expected value goes through repaired as well.
  EXPECT_EQ(Store::open(path).get("main"), sample().repaired());
}

TEST(PlacementStore, NewFileIsOwnerOnlyAndFolderIsCreated) {
  tovrin_test_support::TempDir dir;
  const auto path = dir.path() / "a" / "b" / "windows.json";
  Store store = Store::open(path);
  store.set("main", sample());
  ASSERT_TRUE(store.save());
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type; 0600 is read and write for the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600U);
}

TEST(PlacementStore, EntriesReadWithDefaultsOrNotAtAll) {
  tovrin_test_support::TempDir dir;
  const auto path = dir.path() / "windows.json";
  // Defaults fill in only what is missing. A member that is present with the wrong type, like
  // "maximized" here, makes the whole entry unreadable.
  std::ofstream(path) << R"({"windows": {
    "bare": {"normal": {"pos": [1, 2], "size": [300, 200]}},
    "no_normal": {"scale": 2.0},
    "bad_type": {"normal": {"pos": [1, 2], "size": [300, 200]}, "maximized": "yes"},
    "text": "nothing"}})";
  Store store = Store::open(path);
  auto bare = store.get("bare");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->scale, 1.0F);
  EXPECT_EQ(bare->zoom, 1.0F);
  EXPECT_FALSE(bare->maximized);
  EXPECT_FALSE(bare->fullscreen);
  EXPECT_FALSE(bare->position_px);
  EXPECT_FALSE(bare->monitor);
  EXPECT_FALSE(store.get("no_normal"));
  EXPECT_FALSE(store.get("bad_type"));
  EXPECT_FALSE(store.get("text"));
  EXPECT_FALSE(store.get("absent"));

  // A text entry is replaced by the new object; an unusable size is not recorded.
  store.set("text", sample());
  EXPECT_TRUE(store.get("text"));
  Placement tiny = sample();
  // A width of 0.5 makes repaired return nothing, so set leaves before it touches the revision.
  tiny.normal.size = {0.5F, 10.0F};
  const auto before = store.revision();
  store.set("tiny", tiny);
  EXPECT_EQ(store.revision(), before);
}

TEST(PlacementStore, MalformedOrPathlessStoresNeverWrite) {
  tovrin_test_support::TempDir dir;
  // The four texts fail at different checks: syntax, a root that is not an object, "windows" that
  // is not an object, and a repeated member, which open tells the parser to refuse.
  const char* bad[] = {"{not json", "[1, 2]", R"({"windows": 3})", R"({"a": 1, "a": 2})"};
  for (const char* text : bad) {
    const auto path = dir.path() / "windows.json";
    std::ofstream(path) << text;
    Store store = Store::open(path);
    EXPECT_EQ(store.load_state(), LoadState::Malformed) << text;
    store.set("main", sample());
    // set still works in memory and raises the revision, so the store is dirty, yet its load state
    // keeps take_pending from handing out bytes.
    EXPECT_TRUE(store.dirty());
    EXPECT_FALSE(store.take_pending());
    auto saved = store.save();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(*saved);
    EXPECT_EQ(tovrin_test_support::read_file(path), text);
  }
  // This store has no path, which by itself is enough for take_pending to return nothing.
  Store pathless;
  pathless.set("main", sample());
  pathless.set("other", sample());
  EXPECT_FALSE(pathless.take_pending());
}

// A FIFO at the path never holds the open, and no file is read past the cap: either is logged,
// never written over, and the window opens where it would without a file.
TEST(PlacementStore, AFileThatCannotBeReadWithoutWaitingOrWhollyIsUnreadable) {
  using tovrin_test_support::Unfit;
  for (const auto planted : tovrin_test_support::UNFIT) {
    SCOPED_TRACE(tovrin_test_support::name(planted));
    tovrin_test_support::TempDir dir;
    const auto path = dir.path() / "windows.json";
    tovrin_test_support::plant(path, planted);
    // Taken before the store runs, so the check after save can tell whether the planted thing was
    // replaced by a regular file.
    const auto type = std::filesystem::symlink_status(path).type();
    std::optional<Store> store;
    const auto run = tovrin_test_support::watched(
        [&] { store.emplace(Store::open(path)); }, tovrin_window::restore::store::MAX_FILE_BYTES + (1u << 20),
        std::chrono::seconds(10), path);
    // Must be an ASSERT: if open did not return, the optional is still empty and the lines below
    // would dereference it.
    ASSERT_TRUE(run.returned);
    // Allows 1 MiB (1 << 20 bytes) above the cap for other reads made during the call.
    EXPECT_LE(run.bytes_read, tovrin_window::restore::store::MAX_FILE_BYTES + (1u << 20));
    EXPECT_EQ(store->load_state(), LoadState::Unreadable);
    EXPECT_FALSE(store->get("main"));
    store->set("main", sample());
    auto saved = store->save();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(*saved);
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    // For this case the size is compared too, since a rewritten regular file would still have the
    // same type.
    if (planted == Unfit::Sparse) {
      EXPECT_EQ(std::filesystem::file_size(path), tovrin_test_support::SPARSE_BYTES);
    }
  }
}

TEST(PlacementStore, FailedWriteStaysPendingUntilASaveSucceeds) {
  tovrin_test_support::TempDir dir;
  const auto blocker = dir.path() / "blocker";
  // With a regular file in the place of the parent folder, create_directories fails and save
  // returns an error before any write.
  std::ofstream(blocker) << "a file where a folder should be";
  Store store(blocker / "windows.json", LoadState::Writable);
  store.set("main", sample());
  // The expected converts to false only when it holds an error, so this does not pass for a save
  // that merely had nothing to do.
  EXPECT_FALSE(store.save());
  EXPECT_TRUE(store.dirty());
  std::filesystem::remove(blocker);
  Placement later = sample();
  later.zoom = 2.0F;
  // The new zoom raises the revision again; the one save that follows writes the latest state, not
  // each step.
  store.set("main", later);
  auto saved = store.save();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(*saved);
  EXPECT_FALSE(store.dirty());
  // Reads the file anew to show that the later placement is the one on disk.
  EXPECT_EQ(Store::open(blocker / "windows.json").get("main")->zoom, 2.0F);
}

}  // namespace

}  // namespace store_test
