/*
 * Tests the record of font copies kept in os-fonts.json, the file steps that put copies in place
 * and take them out, and settle(), which brings record and folder back into line after a run
 * stopped halfway. Sharing writes an Adding entry first, then a side file, then publishes it under
 * its final name, and at last records the entry as Active. Hashes decide at each point whether a
 * file is still the store's own copy. The last Settle test plays this through with forked children
 * that stop between steps.
 */
#include "tovrin_font_store/ledger.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tovrin_font_store::store::os_fonts {
namespace ledger_test {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

// The digest HashAndAside expects for an empty file. Other tests use it where an entry needs some
// well-formed digest and the content plays no part.
const std::string EMPTY_SHA = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Hashes through a file and file_sha256 itself, so expected values come from the function that the
// code under test uses. HashAndAside checks that function against fixed digests.
std::string sha(std::string_view bytes) {
  TempDir d;
  return *file_sha256(d.write("f", bytes));
}

// Returns the error message, or the word "read" if the ledger could be read after all. A caller
// that looks for "postscript" in "read" finds nothing and fails, instead of reaching into an error
// that isn't there.
std::string unusable(const fs::path& root) {
  auto r = FontStore::read_ledger(root);
  if (r) return "read";
  EXPECT_EQ(r.error().kind, Error::Kind::LedgerUnusable);
  return r.error().message();
}

// `extra` lands right behind the last field, so it must begin with a comma. The doubled braces are
// how fmt writes a single one.
std::string file_json(std::string_view extra = "", std::string_view mechanism = "copy") {
  return fmt::format(
      R"({{"store_file":"A.ttf","path":"/f/A.ttf","sha256":"{}","postscript":["A"],"mechanism":"{}","state":"active"{}}})",
      std::string(64, 'a'), mechanism, extra);
}

std::string ledger_text(std::string_view file, std::string_view version = "1") {
  return fmt::format(R"({{"version":{},"families":[{{"family":"Serif","source":"s","dir":"serif","files":[{}]}}]}})",
                     version, file);
}

TEST(LedgerFile, ReadsWritesAndRefusesWhatItCannotUse) {
  TempDir root;
  // A missing file is an empty ledger, not an error.
  auto empty = FontStore::read_ledger(root.path());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->families.empty());

  auto store = FontStore::make(root.path(), false);
  ASSERT_TRUE(store.write_ledger({}));
  // The exact text matters here: version first, two-space indent, no newline at the end.
  EXPECT_EQ(read_file(root / "os-fonts.json"), "{\n  \"version\": 1,\n  \"families\": []\n}");

  // insert(1, ...) puts the key just behind the opening brace, so there is one unknown key at the
  // top and one inside a file entry. Reading accepts both, and the next write drops them.
  root.write("os-fonts.json", ledger_text(file_json(R"(,"future":{"x":1})")).insert(1, R"("extra":true,)"));
  auto read = FontStore::read_ledger(root.path());
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->families.size(), 1u);
  const LedgerFile& f = read->families[0].files[0];
  EXPECT_EQ(f.path, fs::path("/f/A.ttf"));
  EXPECT_FALSE(f.replacing);
  EXPECT_FALSE(f.registry);
  ASSERT_TRUE(store.write_ledger(read->families));
  EXPECT_EQ(read_file(root / "os-fonts.json").find("extra"), std::string::npos);
  EXPECT_EQ(read_file(root / "os-fonts.json").find("future"), std::string::npos);
  EXPECT_EQ(*FontStore::read_ledger(root.path()), *read);

  // Another version is refused although the rest of the text is fine, and the refusal leaves the
  // file exactly as it was.
  root.write("os-fonts.json", ledger_text(file_json(), "2"));
  EXPECT_EQ(unusable(root.path()),
            "the record of fonts copied into your fonts folder (os-fonts.json in the font store) can't be used: it is "
            "version 2, and this app reads version 1");
  EXPECT_EQ(read_file(root / "os-fonts.json"), ledger_text(file_json(), "2"));

  std::string no_postscript = file_json();
  // The erased length includes the trailing comma, so the text stays valid JSON and the missing
  // field is the one thing wrong with it.
  no_postscript.erase(no_postscript.find(R"("postscript")"), std::string(R"("postscript":["A"],)").size());
  root.write("os-fonts.json", ledger_text(no_postscript));
  EXPECT_NE(unusable(root.path()).find("postscript"), std::string::npos);

  // An unknown mechanism is refused, and the message lists the accepted names in backquotes.
  root.write("os-fonts.json", ledger_text(file_json("", "linked")));
  const std::string bad_mechanism = unusable(root.path());
  EXPECT_NE(bad_mechanism.find("`copy`"), std::string::npos) << bad_mechanism;
  EXPECT_NE(bad_mechanism.find("`present`"), std::string::npos) << bad_mechanism;

  root.write("os-fonts.json", R"({"version":1,"families":[3]})");
  EXPECT_NE(unusable(root.path()).find("struct LedgerFamily"), std::string::npos);
  // Text after a complete JSON value is an error too, reported with its position.
  root.write("os-fonts.json", R"({"version":1,"families":[]} x)");
  EXPECT_NE(unusable(root.path()).find("at line 1 column"), std::string::npos);
}

TEST(LedgerFile, SizeLimitIsExact) {
  TempDir root;
  std::string text = R"({"version":1,"families":[]})";
  // Trailing spaces are valid JSON, so size alone decides. The text has 27 bytes; 16777189 spaces
  // bring it to 16777216, which is read, and one more is refused.
  root.write("os-fonts.json", text + std::string(MAX_LEDGER_BYTES - text.size(), ' '));
  EXPECT_TRUE(FontStore::read_ledger(root.path()));
  root.write("os-fonts.json", text + std::string(MAX_LEDGER_BYTES + 1 - text.size(), ' '));
  EXPECT_NE(unusable(root.path()).find("it is larger than 16777216 bytes"), std::string::npos);
}

TEST(LedgerFile, WriteEmptiesTheCacheAndRefusesNonUtf8Paths) {
  TempDir root;
  auto store = FontStore::make(root.path(), false);
  ASSERT_TRUE(store.cached_ledger());
  // The byte 0xff cannot occur in UTF-8, which JSON text needs, so this path cannot be recorded.
  // The write fails before os-fonts.json comes into being.
  LedgerFamily family{"Serif", "s", "serif", {LedgerFile{"A.ttf", fs::path("/f/\xff.ttf"), EMPTY_SHA, {}}}};
  auto failed = store.write_ledger({family});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "saving the OS font ledger: path contains invalid UTF-8 characters");
  EXPECT_FALSE(fs::exists(root / "os-fonts.json"));

  // With a valid path the same family goes through, and the fields of an unfinished replacement,
  // replacing and Adding, survive the round trip. settle() depends on them after a stop.
  family.files[0].path = "/f/A.ttf";
  family.files[0].replacing = std::string(64, 'b');
  family.files[0].state = State::Adding;
  ASSERT_TRUE(store.write_ledger({family}));
  EXPECT_EQ(FontStore::read_ledger(root.path())->families, std::vector{family});
}

// The source is compared byte by byte, the family name without regard to case, and that goes
// beyond ASCII: "Ärger" matches "äRGER".
TEST(LedgerFamily, MatchesSourceExactlyAndNameInAnyCase) {
  const LedgerFamily f{"Serif", "acme/Fonts", "serif", {}};
  EXPECT_TRUE(f.is("acme/Fonts", "serif"));
  EXPECT_TRUE(f.is("acme/Fonts", "SERIF"));
  EXPECT_FALSE(f.is("acme/fonts", "Serif"));
  EXPECT_TRUE((LedgerFamily{"Ärger", "s", "d", {}}.is("s", "äRGER")));
}

TEST(FileSteps, HashAndAside) {
  TempDir d;
  EXPECT_EQ(file_sha256(d.write("empty", "")), EMPTY_SHA);
  EXPECT_EQ(file_sha256(d.write("abc", "abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A folder or a missing file gives an error, not the digest of nothing.
  EXPECT_FALSE(file_sha256(d.path()));
  EXPECT_FALSE(file_sha256(d / "missing"));
  // A side file stays in the folder of its target, with a leading dot and the purpose as its last
  // suffix, so moving it to the final name is a rename within one folder.
  EXPECT_EQ(aside("/f/Tovrin-serif-Serif-Bold.ttf", "part"), fs::path("/f/.tovrin-Tovrin-serif-Serif-Bold.ttf.part"));
}

// A fonts folder with one possible copy, A.ttf of the family folder "serif", which ends up as
// Tovrin-serif-A.ttf. The constructor creates the folder because put() opens a plain ofstream,
// which does not create missing folders.
struct Folder {
  TempDir dir;
  OsFontFolder folder{dir.path() / "fonts"};
  Folder() { fs::create_directories(folder.path); }
  // Builds just the record of a copy with this content and writes no file. Tests pair it with
  // put() to make record and disk agree or differ.
  LedgerFile copy(std::string_view content, State state = State::Active) const {
    return LedgerFile{"A.ttf", folder.path_for("serif", "A.ttf"), sha(content), {"A"}, Mechanism::Copy, state};
  }
  fs::path target() const { return folder.path_for("serif", "A.ttf"); }
  fs::path part() const { return aside(target(), "part"); }
  fs::path removing() const { return aside(target(), "removing"); }
  // Opening truncates, so put() also overwrites. The stream is a temporary and closes at the end
  // of the statement, so the bytes are in the file before the next hash is taken.
  void put(const fs::path& p, std::string_view bytes) const { std::ofstream(p, std::ios::binary) << bytes; }
  // Lists dot files as well, so a comparison with the single final name also proves that no side
  // file is left. Sorted because directory_iterator gives no fixed order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder.path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The last argument of publish() says what may be at the target: nullopt means nothing, a hash
// means a file with exactly that content. On success the part file has become the target.
TEST(FileSteps, PublishNeverReplacesWhatIsNotTheStoresUnchangedCopy) {
  Folder f;
  const Planned planned{"A.ttf", {}, f.target(), {}, {}};
  f.put(f.part(), "new");
  ASSERT_TRUE(publish(f.part(), planned, std::nullopt));
  EXPECT_EQ(f.names(), std::vector<std::string>{"Tovrin-serif-A.ttf"});
  EXPECT_EQ(read_file(f.target()), "new");

  // The store's earlier copy, unchanged, is replaced.
  f.put(f.part(), "newer");
  ASSERT_TRUE(publish(f.part(), planned, sha("new")));
  EXPECT_EQ(read_file(f.target()), "newer");
  EXPECT_EQ(f.names().size(), 1u);

  // A user's own file, or the earlier copy after the user changed it, stays.
  for (const std::optional<std::string>& expected : {std::optional<std::string>{}, std::optional{sha("new")}}) {
    f.put(f.part(), "newest");
    auto r = publish(f.part(), planned, expected);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Error::Kind::NotCopied);
    EXPECT_EQ(r.error().message(), fmt::format("the family can't be copied into your fonts folder: {} is in the way",
                                               f.target().string()));
    EXPECT_EQ(read_file(f.target()), "newer");
    EXPECT_TRUE(fs::exists(f.part()));
  }
}

// The result has three outcomes: true when the copy is gone, also if it was gone before; false
// when the file is not provably the store's and stays; an error when a step fails.
TEST(FileSteps, RemoveOnlyAnUnchangedCopy) {
  Folder f;
  f.put(f.target(), "mine");
  // The record says "original" but the file holds "mine", so it counts as edited. The check of
  // names shows that no .removing file stays behind either.
  auto edited = f.copy("original");
  EXPECT_EQ(remove_if_unchanged(f.folder, "serif", edited), false);
  EXPECT_EQ(read_file(f.target()), "mine");
  EXPECT_EQ(f.names(), std::vector<std::string>{"Tovrin-serif-A.ttf"});

  EXPECT_EQ(remove_if_unchanged(f.folder, "serif", f.copy("mine")), true);
  EXPECT_TRUE(f.names().empty());

  // There is no target here, just a leftover part file: it is cleared away and the result is still
  // true.
  f.put(f.part(), "stale");
  EXPECT_EQ(remove_if_unchanged(f.folder, "serif", f.copy("mine")), true);
  EXPECT_TRUE(f.names().empty());

  // Not provably the store's: a "present" entry, or a copy recorded elsewhere.
  f.put(f.target(), "mine");
  auto present = f.copy("mine");
  present.mechanism = Mechanism::Present;
  EXPECT_EQ(remove_if_unchanged(f.folder, "serif", present), false);
  // The path is worked out again from the folder name. For "other" it differs from the recorded
  // path, so the matching content does not help.
  EXPECT_EQ(remove_if_unchanged(f.folder, "other", f.copy("mine")), false);
  EXPECT_TRUE(fs::exists(f.target()));

  // Content and path match here; the registry value alone turns the result into an error.
  auto registered = f.copy("mine");
  registered.registry = "key";
  auto r = remove_if_unchanged(f.folder, "serif", registered);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, fmt::format("unregistering {} from Windows", f.target().string()));
}

TEST(FileSteps, RestoreRemovingOnlyWhenTheNameIsFree) {
  Folder f;
  f.put(f.removing(), "copy");
  restore_removing(f.target());
  EXPECT_EQ(f.names(), std::vector<std::string>{"Tovrin-serif-A.ttf"});
  // Now the target name is taken, so both files stay as they are and nothing is overwritten.
  f.put(f.removing(), "older");
  restore_removing(f.target());
  EXPECT_EQ(read_file(f.target()), "copy");
  EXPECT_EQ(read_file(f.removing()), "older");
}

TEST(FileSteps, RegisterAllRefusesRegistryEntriesOfTheFirstMatch) {
  LedgerFile plain{"A.ttf", "/f/A.ttf", EMPTY_SHA, {}};
  LedgerFile named = plain;
  named.path = "/f/B.ttf";
  named.registry = "B (TrueType)";
  const std::vector<LedgerFamily> families{{"Serif", "s", "serif", {plain, named}}};
  // No family matches "other", so there is nothing to register and that is a success.
  EXPECT_TRUE(register_all(families, "s", "other", {}));
  // The entry without a registry value is passed over; the error comes from the second one,
  // /f/B.ttf. Naming that entry in the last argument leaves it out, and the call succeeds.
  auto r = register_all(families, "s", "serif", {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "registering /f/B.ttf with Windows");
  EXPECT_TRUE(register_all(families, "s", "serif", {named}));
}

TEST(Settle, RepairsEveryCrashState) {
  Folder f;
  // Settles a ledger with this one entry and gives back what became of it. An entry that is
  // dropped takes its emptied family along, so an empty list of families means nullopt. The folder
  // `f` carries over from case to case, and settle() changes it too.
  const auto settled = [&](LedgerFile file) {
    Ledger ledger{1, {LedgerFamily{"Serif", "s", "serif", {std::move(file)}}}};
    ledger.settle(f.folder);
    return ledger.families.empty() ? std::optional<LedgerFile>{} : std::optional{ledger.families[0].files[0]};
  };

  // Recorded as adding, then stopped before publishing over the earlier copy.
  f.put(f.target(), "old");
  f.put(f.part(), "new");
  // The entry knows both hashes: sha256 for the new content, replacing for the old. The file in
  // place matches replacing, so the entry goes back to the old hash as Active, and the part file
  // is deleted.
  auto adding = f.copy("new", State::Adding);
  adding.replacing = sha("old");
  auto kept = settled(adding);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->sha256, sha("old"));
  EXPECT_EQ(kept->state, State::Active);
  EXPECT_FALSE(kept->replacing);
  EXPECT_EQ(f.names(), std::vector<std::string>{"Tovrin-serif-A.ttf"});

  // Published, then stopped before recording it.
  f.put(f.target(), "new");
  // Same entry, but the file in place now matches sha256: the publish had happened, so the entry
  // is kept with the new hash and replacing is cleared.
  kept = settled(adding);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->sha256, sha("new"));
  EXPECT_FALSE(kept->replacing);

  // Someone else's file at the place, or nothing at all.
  f.put(f.target(), "foreign");
  // "foreign" matches neither hash, so the store has no claim to the file and the entry is
  // dropped.
  EXPECT_FALSE(settled(adding));
  fs::remove(f.target());
  EXPECT_FALSE(settled(adding));

  // Stopped while removing: the side file comes back first.
  f.put(f.removing(), "new");
  // The target is missing, yet the entry is kept, because the .removing file is first renamed back
  // and then matches the recorded hash.
  EXPECT_TRUE(settled(f.copy("new")));
  EXPECT_EQ(f.names(), std::vector<std::string>{"Tovrin-serif-A.ttf"});

  // Present files live as long as their file; unrecognised copies by state.
  auto present = f.copy("new");
  present.mechanism = Mechanism::Present;
  present.path = f.folder.path / "User.ttf";
  EXPECT_FALSE(settled(present));
  // Existence is enough for a Present entry: "x" does not match the recorded hash of "new", and
  // the entry is kept all the same.
  f.put(present.path, "x");
  EXPECT_TRUE(settled(present));
  auto elsewhere = f.copy("new");
  // This path is not the one the folder gives for the entry, so the file cannot be judged. An
  // Active entry is kept, an unfinished Adding one is dropped.
  elsewhere.path = "/moved/Tovrin-serif-A.ttf";
  EXPECT_TRUE(settled(elsewhere));
  elsewhere.state = State::Adding;
  EXPECT_FALSE(settled(elsewhere));
}

// A family with two installed files of which just A.ttf is shared: the manifest has A and B, the
// ledger and the fonts folder have A alone. The ledger spells the family "serif" and the manifest
// "Serif", so lookups across the two must ignore case.
struct SharedStore {
  TempDir dir;
  FontStore store = FontStore::make(dir / "store", false);
  fs::path copy_path = dir / "fonts" / "Tovrin-serif-A.ttf";

  SharedStore() {
    InstalledFile a{"A.ttf", "serif/A.ttf", 3, sha("aaa"), std::string(40, 'c'), {"A"}};
    InstalledFile b{"B.ttf", "serif/B.ttf", 3, sha("bbb"), std::string(40, 'c'), {"B"}};
    EXPECT_TRUE(store.write_manifest({InstalledFamily{"Serif", "s", "serif", "OFL", std::nullopt, {a, b}, true}}));
    EXPECT_TRUE(store.write_ledger(
        {LedgerFamily{"serif", "s", "serif", {LedgerFile{"A.ttf", copy_path, sha("aaa"), {"A"}}}}}));
    dir.write("fonts/Tovrin-serif-A.ttf", "aaa");
  }
};

TEST(SharingStatus, CachedLedgerFollowsTheFile) {
  SharedStore s;
  const auto first = s.store.cached_ledger();
  ASSERT_TRUE(first);
  // An unchanged file gives the same object again, not an equal one. Further down, `again` differs
  // from `first` as an object while their contents are equal.
  EXPECT_EQ(s.store.cached_ledger(), first);

  // Same size and time: not noticed; a write of this process always is.
  struct ::stat before {};
  const fs::path file = s.store.root / "os-fonts.json";
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  std::string text = read_file(file);
  // Both strings are 7 characters long, so the file keeps its size. With the times put back as
  // well, the cache sees no change and still answers "serif".
  text.replace(text.find("\"serif\""), 7, "\"SERIF\"");
  s.dir.write("store/os-fonts.json", text);
  const struct ::timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(s.store.cached_ledger()->families[0].family, "serif");
  // The same families are written again, and still the cache must hand out a new object, since a
  // write through the store drops the old one.
  ASSERT_TRUE(s.store.write_ledger(first->families));
  const auto again = s.store.cached_ledger();
  EXPECT_NE(again, first);
  EXPECT_EQ(*again, *first);

  // The size changes, so this is noticed: a damaged ledger gives no result, whereas a missing one
  // further down gives an empty ledger.
  s.dir.write("store/os-fonts.json", "{");
  EXPECT_FALSE(s.store.cached_ledger());
  fs::remove(file);
  ASSERT_TRUE(s.store.cached_ledger());
  EXPECT_TRUE(s.store.cached_ledger()->families.empty());
}

TEST(SharingStatus, PendingFilesAndTheFamilyHoldingAPath) {
  SharedStore s;
  // Pending are installed files without a copy in place. A.ttf has both an entry and its file, so
  // B.ttf alone is left.
  EXPECT_EQ(s.store.pending_files("s", "SERIF"), std::vector<std::string>{"B.ttf"});
  EXPECT_TRUE(s.store.pending_files("other", "Serif").empty());
  fs::remove(s.copy_path);
  // The ledger still lists A.ttf, but its copy is gone from disk, so it is pending again.
  EXPECT_EQ(s.store.pending_files("s", "Serif"), (std::vector<std::string>{"A.ttf", "B.ttf"}));

  const auto found = std::optional(std::pair<std::string, std::string>("s", "serif"));
  // If paths are given they decide, and the name is not looked at; without paths the name is
  // matched.
  EXPECT_EQ(s.store.available_family_holding("anything", {s.store.root / "serif" / "A.ttf"}), found);
  EXPECT_EQ(s.store.available_family_holding("Serif", {}), found);
  // "serif2" begins with "serif" but is another folder, so the paths must not be compared as mere
  // string prefixes.
  EXPECT_FALSE(s.store.available_family_holding("Serif", {s.store.root / "serif2" / "A.ttf"}));
  EXPECT_FALSE(s.store.available_family_holding("Sans", {}));
}

// The share and withdraw sequences of one copy, each step a point where a run may stop.
enum class Steps { Share, Replace, Withdraw };

// Runs in the forked child and never returns. Exit status 0 means stopped at a planned point or
// finished; 2 means that a step itself failed, which the parent treats as a test failure.
void run_steps(const Folder& f, const FontStore& store, Steps run, int stop_after) {
  int step = 0;
  // stop_after counts the points that are passed. With Share and 2, the child records the entry,
  // writes "ne" and exits at the third point. _exit runs no destructors, so the child does not
  // delete the TempDir that the parent goes on using.
  const auto point = [&] {
    if (++step > stop_after) ::_exit(0);
  };
  point();
  LedgerFamily family{"Serif", "s", "serif", {}};
  if (run == Steps::Withdraw) {
    // The steps of removing an unchanged copy, with a stop between each.
    if (::rename(f.target().c_str(), f.removing().c_str()) != 0) ::_exit(2);
    point();
    // The content is checked after the rename, under the side name, so it is the file about to be
    // deleted that gets hashed.
    if (file_sha256(f.removing()) != sha("old")) ::_exit(2);
    fs::remove(f.removing());
    point();
    if (!store.write_ledger({})) ::_exit(2);
    ::_exit(0);
  }
  // The Adding entry is written before any file is touched. If the order were turned round, a stop
  // could leave a file in the folder that no record accounts for.
  auto entry = f.copy("new", State::Adding);
  if (run == Steps::Replace) entry.replacing = sha("old");
  family.files = {entry};
  if (!store.write_ledger({family})) ::_exit(2);
  point();
  // Stands for a part file that was cut off while being written; the next step completes it.
  f.put(f.part(), "ne");
  point();
  f.put(f.part(), "new");
  point();
  if (!publish(f.part(), Planned{"A.ttf", {}, f.target(), {}, {}}, entry.replacing)) ::_exit(2);
  point();
  // Active and the end of replacing are recorded after publish() has succeeded. Until then a stop
  // leaves both hashes in the ledger, and settle() can tell which content is in place.
  family.files[0].state = State::Active;
  family.files[0].replacing.reset();
  if (!store.write_ledger({family})) ::_exit(2);
  point();
  ::_exit(0);
}

TEST(Settle, ANextRunRepairsAStoppedChild) {
  for (const Steps run : {Steps::Share, Steps::Replace, Steps::Withdraw}) {
    // Share and Replace have six points, so 0 to 5 stops at each of them, the last with all the
    // work done. Withdraw has three, so from 3 on it runs to its end.
    for (int stop = 0; stop <= 5; ++stop) {
      SCOPED_TRACE(fmt::format("run {} stopped after step {}", int(run), stop));
      Folder f;
      auto store = FontStore::make(f.dir / "store", false);
      if (run != Steps::Share) {
        f.put(f.target(), "old");
        ASSERT_TRUE(store.write_ledger({LedgerFamily{"Serif", "s", "serif", {f.copy("old")}}}));
      }
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) run_steps(f, store, run, stop);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

      // Read again from disk, because the child's writes changed the file and not this process's
      // memory. settle() then works on that copy in memory.
      auto ledger = FontStore::read_ledger(store.root);
      ASSERT_TRUE(ledger);
      ledger->settle(f.folder);
      const std::vector<std::string> files = f.names();
      // No side file is left, and what the ledger records is the file in place.
      if (ledger->families.empty()) {
        EXPECT_TRUE(files.empty());
      } else {
        const LedgerFile& file = ledger->families[0].files[0];
        EXPECT_EQ(file.state, State::Active);
        EXPECT_FALSE(file.replacing);
        // Withdraw with stop 2 has deleted the copy while its Active entry is still on disk, so an
        // entry without a file is accepted here.
        if (!files.empty()) {
          EXPECT_EQ(files, std::vector<std::string>{"Tovrin-serif-A.ttf"});
          EXPECT_EQ(file_sha256(f.target()), file.sha256);
        }
        // So the next withdrawal takes the copy out and leaves nothing behind.
        EXPECT_EQ(remove_if_unchanged(f.folder, "serif", file), true);
        EXPECT_TRUE(f.names().empty());
      }
    }
  }
}

}  // namespace ledger_test
}  // namespace tovrin_font_store::store::os_fonts
