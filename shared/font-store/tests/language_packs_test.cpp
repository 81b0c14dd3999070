/*
 * Checks what taking the store's lock does to the folders under language-packs/.removing. A test
 * writes language-packs.json with record(), plants folders, takes store.lock() as a temporary and
 * then looks at what is left on disk. The record decides what may go: its text must parse, and the
 * names in committed_removals must pass a further check before a folder is deleted. Trouble with
 * the record or with deleting does not make the lock fail, so the tests judge by the files and, in
 * the last case, by the log.
 */
#include "language_packs.hpp"
#include "tovrin_font_store/store.hpp"

#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace tovrin_font_store::language_packs {
namespace language_packs_test {

namespace fs = std::filesystem;
using tovrin_test_support::TempDir;

// A pack with the fields the parser asks for. The cases below that copy it without size are
// refused as a whole.
const char* PACK =
    R"({"locale": "de", "name": "Deutsch", "release": "1", "version": "1.0", "licence": "MIT", "sha256": "s", "size": 3})";

// `removals` is pasted in as raw JSON, not quoted, so a caller can pass a list, a bare string or
// null; record("null") ends in "committed_removals": null. An empty string leaves the key out
// altogether.
std::string record(const std::string& removals, int version = 1, const std::string& pack = PACK) {
  return "{\"version\": " + std::to_string(version) + ", \"packs\": [" + pack + "]" +
         (removals.empty() ? "" : ", \"committed_removals\": " + removals) + "}";
}

// Members are initialised in the order they are declared, and both store and removing are built
// from dir, so dir must stay first.
class Removals : public ::testing::Test {
 protected:
  TempDir dir;
  store::FontStore store = store::FontStore::make(dir.path(), false);
  fs::path removing = dir / "language-packs/.removing";

  // The file sits two levels below .removing, so deleting an entry has to work through a nested
  // folder.
  void add(const std::string& name) { dir.write("language-packs/.removing/" + name + "/pack/file", "x"); }
  bool exists(const std::string& name) const { return fs::exists(removing / name); }
};

TEST(Receipts, ParsingRules) {
  // Elements that are not strings are skipped one by one, while "../x" is kept: parsing does not
  // judge names, that happens when entries are deleted.
  auto installed = parse_installed(record(R"(["1-1", 5, null, "../x"])"));
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->committed_removals, (std::vector<std::string>{"1-1", "../x"}));
  EXPECT_EQ(installed->packs.size(), 1u);
  // A value that is not a list, null or a missing key counts as no removals, and the record still
  // parses.
  EXPECT_TRUE(parse_installed(record("\"1-1\""))->committed_removals.empty());
  EXPECT_TRUE(parse_installed(record("null"))->committed_removals.empty());
  EXPECT_TRUE(parse_installed(record(""))->committed_removals.empty());
  // The record may also come as a plain array in field order: version, packs, committed removals.
  EXPECT_TRUE(parse_installed("[1, [], [\"1-2\"]]"));
  // One pack without size makes the whole record unusable, even with nothing to remove.
  EXPECT_FALSE(parse_installed(record("[]", 1, R"({"locale": "de", "name": "n", "release": "1", "version": "1",
                                                   "licence": "MIT", "sha256": "s"})")));
  EXPECT_FALSE(parse_installed("{\"version\": 1, \"version\": 1, \"packs\": []}"));
  EXPECT_FALSE(parse_installed("{\"packs\": []}"));
}

// One lock deletes at most four entries, and the next lock goes on where the last one stopped,
// wrapping round the list. The first takes 1-4; the second takes 5 and 6, then 1 and 2; the third
// takes 3 to 6. Without the rotation, entries that keep failing at the head of the list could hold
// up those behind them.
TEST_F(Removals, CommittedRemovalsAreDeletedFourPerLockInRotation) {
  const std::vector<std::string> names = {"1-1", "1-2", "1-3", "1-4", "1-5", "1-6"};
  dir.write("language-packs.json", record(R"(["1-1", "1-2", "1-3", "1-4", "1-5", "1-6"])"));
  // All six folders are put back before each lock, so what is missing afterwards is the work of
  // that lock alone. The digits are gathered in list order, not in the order of deletion, which is
  // why the second round reads "1256" and not "5612".
  auto lock_and_see = [&] {
    for (const auto& n : names) add(n);
    EXPECT_TRUE(store.lock());
    std::string gone;
    for (const auto& n : names)
      if (!exists(n)) gone += n.substr(2);
    return gone;
  };
  EXPECT_EQ(lock_and_see(), "1234");
  EXPECT_EQ(lock_and_see(), "1256");
  EXPECT_EQ(lock_and_see(), "3456");
}

TEST_F(Removals, NothingIsDeletedUnlessEverythingIsInOrder) {
  // In the first and third case the removals list is itself well formed and names 1-1, so it is
  // the version or the broken pack that must hold the deletion back.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"version 2", record(R"(["1-1"])", 2)},
      {"removals not a list", record(R"("1-1")")},
      {"pack without size",
       record(R"(["1-1"])", 1,
              R"({"locale": "de", "name": "n", "release": "1", "version": "1", "licence": "MIT", "sha256": "s"})")},
      {"not json", "{"},
  };
  add("1-1");
  ASSERT_TRUE(store.lock());  // no record at all
  EXPECT_TRUE(exists("1-1"));
  for (const auto& [what, text] : cases) {
    dir.write("language-packs.json", text);
    ASSERT_TRUE(store.lock()) << what;
    EXPECT_TRUE(exists("1-1")) << what;
  }
  dir.write("language-packs.json", std::string(4'194'305, ' '));
  ASSERT_TRUE(store.lock());
  EXPECT_TRUE(exists("1-1"));
}

TEST_F(Removals, NamesThatAreNotStageNamesAreNeverDeleted) {
  // Seen from .removing, "../victim" leads to this folder, so it would vanish if names were joined
  // to the path unchecked.
  dir.write("language-packs/victim/file", "x");
  add("1-1");
  // The good name comes last: refused names are passed over and do not end the run.
  dir.write("language-packs.json", record(R"(["..", "../victim", "1-1"])"));
  ASSERT_TRUE(store.lock());
  EXPECT_TRUE(fs::exists(dir / "language-packs/victim/file"));
  EXPECT_FALSE(exists("1-1"));
}

TEST_F(Removals, LinkedFoldersAreNotFollowed) {
  // The links are tried at three depths: language-packs itself, .removing inside it, and a single
  // entry. At the first two, nothing behind the link may be touched.
  TempDir other;
  other.write(".removing/1-1/file", "precious");
  dir.write("language-packs.json", record(R"(["1-1"])"));
  fs::create_directory_symlink(other.path(), dir / "language-packs");
  ASSERT_TRUE(store.lock());
  EXPECT_TRUE(fs::exists(other / ".removing/1-1/file"));

  // fs::remove on a symlink takes away the link and not its target, so `other` keeps its files for
  // the next round.
  fs::remove(dir / "language-packs");
  fs::create_directories(dir / "language-packs");
  fs::create_directory_symlink(other / ".removing", dir / "language-packs/.removing");
  ASSERT_TRUE(store.lock());
  EXPECT_TRUE(fs::exists(other / ".removing/1-1/file"));

  // A committed entry that is itself a link goes as a link.
  fs::remove(dir / "language-packs/.removing");
  fs::create_directories(removing);
  fs::create_directory_symlink(other / ".removing/1-1", removing / "1-1");
  ASSERT_TRUE(store.lock());
  EXPECT_FALSE(fs::is_symlink(removing / "1-1"));
  EXPECT_TRUE(fs::exists(other / ".removing/1-1/file"));
}

// Deleting can only fail for an ordinary user, so as root the case runs again as nobody.
TEST(RemovalWarnings, OnlyRealFailuresAreLogged) {
  // The child runs this one test under the other user id and makes its own TempDir, so that user
  // owns the files. Its exit status carries the result back: 0 means its expectations held.
  // Returning here keeps root, whom permission bits would not stop, out of the part below.
  if (::geteuid() == 0) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" + self +
                                "' --gtest_filter=RemovalWarnings.OnlyRealFailuresAreLogged >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return;
  }
  TempDir dir;
  auto store = store::FontStore::make(dir.path(), false);
  const fs::path removing = dir / "language-packs/.removing";
  // 1-1 is recorded but has no folder. An entry that is already gone is no failure, so one line is
  // expected, for 1-2.
  dir.write("language-packs.json", record(R"(["1-1", "1-2"])"));
  dir.write("language-packs/.removing/1-2/file", "x");
  std::vector<std::string> lines;
  {
    // Removing an entry needs write permission on the folder that holds it, so mode 0555 on
    // .removing makes 1-2 impossible to remove. The mode is put back straight after the lock, so
    // that the folder can be emptied again.
    tovrin_test_support::LogCapture log;
    ::chmod(removing.c_str(), 0555);
    EXPECT_TRUE(store.lock());
    ::chmod(removing.c_str(), 0755);
    lines = log.texts(": ");
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(
      "tovrin_font_store::language_packs::removal: cannot clean up committed Language pack removal 1-2: "))
      << lines[0];
  EXPECT_TRUE(fs::exists(removing / "1-2"));
}

}  // namespace language_packs_test
}  // namespace tovrin_font_store::language_packs
