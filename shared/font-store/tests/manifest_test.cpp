/*
 * Tests manifest.json, the list of installed families: its written form, what the reader forgives
 * or refuses, who may move a damaged file aside, and the cached copy. family() and file() build
 * values for write_manifest(), while family_json() and manifest_json_text() build raw text, so a
 * test can put on disk what the store would not write. read_manifest() without a lock changes
 * nothing on disk; given the held lock it may rename a damaged file to manifest.json.bad. In both
 * cases the caller gets an empty manifest.
 */
#include "tovrin_font_store/store.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace tovrin_font_store::store {
namespace manifest_test {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

// No such font file is created. The manifest tests get by with the record alone, so reading does
// not depend on the files being there.
InstalledFile file(std::string name) {
  return InstalledFile{name, "fonts/" + name, 1234, std::string(64, 'a'), std::string(40, 'c'), {"Serif-Bold"}};
}

// The final nullopt is available_to_all: nobody has made a choice, which is different from false.
InstalledFamily family(std::string name, std::string dir) {
  return InstalledFamily{std::move(name),          "acme/fonts", std::move(dir), "OFL", "OFL.txt",
                         {file("Serif-Bold.ttf")}, std::nullopt};
}

// Leaves out source, so the reader has to fill in its default. `extra` is pasted in front of
// "files" and must therefore end with a comma.
std::string family_json(const std::string& name, const std::string& dir, const std::string& file_name,
                        const std::string& extra = "") {
  return R"({"family": ")" + name + R"(", "dir": ")" + dir + R"(", "license": "OFL", )" + extra +
         R"("files": [{"name": ")" + file_name + R"(", "path": "p", "size": 1, "sha256": "s", "commit": ""}]})";
}

std::string manifest_json_text(const std::vector<std::string>& families, int version = 1) {
  std::string out = "{\"version\": " + std::to_string(version) + ", \"families\": [";
  for (std::size_t i = 0; i < families.size(); ++i) out += (i ? ", " : "") + families[i];
  return out + "]}";
}

class Manifest_ : public ::testing::Test {
 protected:
  // dir comes before store because store is built from its path.
  TempDir dir;
  FontStore store = FontStore::make(dir.path(), false);
};

TEST_F(Manifest_, MissingFileFindsNothing) {
  EXPECT_EQ(store.read_manifest(), Manifest{});
  EXPECT_FALSE(store.installed_family("acme/fonts", "Serif"));
  // The setter changes existing entries and adds none; when it fails, it also leaves no manifest
  // behind.
  EXPECT_EQ(store.set_available_to_all_choice("acme/fonts", "Serif", true).error().message(), "Serif is not installed");
  EXPECT_FALSE(fs::exists(dir / "manifest.json"));
}

TEST_F(Manifest_, WrittenFormatAndPythonReadsItBack) {
  InstalledFamily chosen = family("Serif", "ofl/serif");
  chosen.available_to_all = false;
  InstalledFamily plain = family("Sans", "sans");
  // Two kinds of absent value: a missing license_file is written as null, while an unset
  // available_to_all leaves its key out. Old and new readers can thus tell "no choice" from false.
  plain.license_file.reset();
  plain.files[0].postscript.clear();
  ASSERT_TRUE(store.write_manifest({chosen, plain}));
  const std::string text = read_file(dir / "manifest.json");
  EXPECT_EQ(text.substr(0, 48), "{\n  \"version\": 1,\n  \"families\": [\n    {\n      \"f");
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.find("\"license_file\": null"), std::string::npos);
  EXPECT_NE(text.find("\"postscript\": []"), std::string::npos);
  // The first and the last hit are at the same place, so the key stands in the text once, for
  // `chosen`.
  EXPECT_EQ(text.find("available_to_all"), text.rfind("available_to_all"));
  EXPECT_EQ(store.read_manifest(), (Manifest{1, {chosen, plain}}));

  TempDir tmp;
  auto script = tmp.write("m.py",
                          "import json, sys\n"
                          "m = json.load(open(sys.argv[1]))\n"
                          "f = m['families']\n"
                          "print(m['version'], list(f[0]), list(f[0]['files'][0]), f[0]['available_to_all'],\n"
                          "      'available_to_all' in f[1], f[1]['license_file'], f[1]['files'][0]['size'])\n");
  // The deleter is pclose, so the pipe is closed and the child process waited for when the test
  // ends.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      ::popen(("python3 '" + script.string() + "' '" + (dir / "manifest.json").string() + "'").c_str(), "r"), ::pclose);
  char buffer[2048] = {};
  std::string printed(buffer, std::fread(buffer, 1, sizeof buffer, pipe.get()));
  // Python keeps keys in file order, so this output fixes the order of the keys as well as their
  // presence.
  EXPECT_EQ(printed,
            "1 ['family', 'source', 'dir', 'license', 'license_file', 'files', 'available_to_all'] "
            "['name', 'path', 'size', 'sha256', 'commit', 'postscript'] False False None 1234\n");
}

TEST_F(Manifest_, ReaderWithoutTheLockLeavesADamagedFileWhereItIs) {
  // An empty file and one cut off in the middle: both read as an empty manifest, and without the
  // lock neither is renamed.
  for (const std::string& text : {std::string(), std::string("{\"version\": 1, \"families\": [{\"family\": \"x\"")}) {
    dir.write("manifest.json", text);
    EXPECT_EQ(store.read_manifest(), Manifest{});
    EXPECT_FALSE(store.installed_family("google/fonts", "x"));
    EXPECT_TRUE(fs::exists(dir / "manifest.json"));
    EXPECT_FALSE(fs::exists(dir / "manifest.json.bad"));
  }
}

TEST_F(Manifest_, LockHolderSetsADamagedFileAsideReplacingAnOlderOne) {
  dir.write("manifest.json", "first bad");
  {
    auto held = store.lock();
    ASSERT_TRUE(held);
    EXPECT_EQ(store.read_manifest(*held), Manifest{});
  }
  EXPECT_FALSE(fs::exists(dir / "manifest.json"));
  EXPECT_EQ(read_file(dir / "manifest.json.bad"), "first bad");
  // Valid JSON, but without families it is damaged like the first. Its text takes the place of
  // "first bad" in manifest.json.bad, so one older file at most is kept.
  dir.write("manifest.json", "{\"version\": 1}");
  {
    auto held = store.lock();
    EXPECT_EQ(store.read_manifest(*held), Manifest{});
  }
  EXPECT_EQ(read_file(dir / "manifest.json.bad"), "{\"version\": 1}");
}

TEST_F(Manifest_, UnparsableFiles) {
  for (const std::string& text : {
           // These fail the whole file, unlike the entries in the next test, which are dropped one
           // at a time. 4294967296 is 2^32, one more than 32 unsigned bits can hold. The 0xFF byte
           // sits under an unknown key and still counts, since the text as a whole must be UTF-8.
           std::string("{\"families\": []}"),
           std::string("{\"version\": -1, \"families\": []}"),
           std::string("{\"version\": 4294967296, \"families\": []}"),
           std::string("{\"version\": 1, \"version\": 1, \"families\": []}"),
           std::string("{\"version\": 1, \"families\": []} trailing"),
           manifest_json_text({family_json("A", "a", "a.ttf", "\"source\": 5, ")}),
           manifest_json_text({family_json("A", "a", "a.ttf", "\"available_to_all\": \"yes\", ")}),
           manifest_json_text({R"({"family": "A", "dir": "a", "license": "OFL"})"}),
           manifest_json_text({R"({"family": "A", "dir": "a", "license": "OFL", "files": [{"name": "a.ttf"}]})"}),
           std::string("{\"version\": 1, \"families\": [], \"x\": \"\xFF\"}"),
       }) {
    EXPECT_FALSE(parse_manifest(text)) << text;
  }
}

TEST_F(Manifest_, LenientValuesAndUnsafeEntriesDropped) {
  // Seven families go in and two come out. Dropped are a folder or licence path with "..", and
  // file names with a leading dot, a slash or a space; brackets and a comma, as in the Roboto
  // name, are allowed. Version 7 is read without complaint, unlike another version of the ledger.
  dir.write("manifest.json",
            manifest_json_text({family_json("Climb", "../up", "a.ttf"), family_json("Dot", "dot", ".a.ttf"),
                                family_json("Slash", "slash", "a/b.ttf"), family_json("Space", "space", "a b.ttf"),
                                family_json("Licence", "lic", "a.ttf", "\"license_file\": \"../OFL\", "),
                                family_json("Roboto", "roboto", "Roboto[wdth,wght].ttf",
                                            "\"license_file\": null, \"available_to_all\": null, \"x\": {\"y\": 1}, "),
                                family_json("Kept", "ofl/kept", "Kept.ttf", "\"source\": \"acme/fonts\", ")},
                               7));
  const std::string before = read_file(dir / "manifest.json");
  Manifest m = store.read_manifest();
  EXPECT_EQ(m.version, 7u);
  ASSERT_EQ(m.families.size(), 2u);
  EXPECT_EQ(m.families[0].family, "Roboto");
  // The default for a family without a source.
  EXPECT_EQ(m.families[0].source, "google/fonts");
  EXPECT_FALSE(m.families[0].license_file);
  EXPECT_FALSE(m.families[0].available_to_all);
  EXPECT_TRUE(m.families[0].files[0].postscript.empty());
  EXPECT_EQ(m.families[1].source, "acme/fonts");
  // Dropping entries happens in memory; the file changes with the next write.
  EXPECT_EQ(read_file(dir / "manifest.json"), before);

  // Writing sets the version back to 1 and loses the unknown key "x". The null choice was read as
  // no choice, so its key is not written.
  ASSERT_TRUE(store.write_manifest(m.families));
  const std::string after = read_file(dir / "manifest.json");
  EXPECT_NE(after.find("\"version\": 1"), std::string::npos);
  EXPECT_EQ(after.find("available_to_all"), std::string::npos);
  EXPECT_EQ(after.find("\"x\""), std::string::npos);
}

TEST_F(Manifest_, SizeLimit) {
  std::string text = manifest_json_text({family_json("A", "a", "a.ttf")});
  // Padded with spaces to exactly the limit, the file still parses, so the one byte added next is
  // all that makes it unreadable.
  text.append(MAX_MANIFEST_BYTES - text.size(), ' ');
  dir.write("manifest.json", text);
  EXPECT_EQ(store.read_manifest().families.size(), 1u);
  dir.write("manifest.json", text + " ");
  auto held = store.lock();
  // Even with the lock held, a file that is too large is not renamed: it reads as empty but is not
  // treated as damaged.
  EXPECT_EQ(store.read_manifest(*held), Manifest{});
  EXPECT_TRUE(fs::exists(dir / "manifest.json"));
  EXPECT_FALSE(fs::exists(dir / "manifest.json.bad"));
}

TEST_F(Manifest_, FamilyIdentityAndTheChoiceSetter) {
  // \xC3\x89 and \xC3\xA9 are É and é in UTF-8, so `first` and `second` have the same identity,
  // while `other_source` differs by one capital letter. A hex escape runs on as long as hex digits
  // follow; here the t or T ends it, but a name going on with a to f would need a split literal.
  InstalledFamily first = family("\xC3\x89toile Sans", "etoile");
  InstalledFamily second = family("\xC3\xA9TOILE sans", "etoile-2");
  InstalledFamily other_source = family("\xC3\x89toile Sans", "etoile-3");
  other_source.source = "Acme/fonts";
  ASSERT_TRUE(store.write_manifest({first, second, other_source}));

  EXPECT_TRUE(first.is("acme/fonts", "\xC3\xA9toile SANS"));
  EXPECT_FALSE(first.is("Acme/fonts", "\xC3\x89toile Sans"));
  // Of two entries with the same identity the first in the file wins, for reading and for the
  // setter below, which leaves the second untouched.
  EXPECT_EQ(store.installed_family("acme/fonts", "\xC3\xA9toile sans")->dir, "etoile");

  // A handle made with true on the same folder is refused this setter, as the choice is kept for
  // the user.
  auto app = FontStore::make(dir.path(), true);
  EXPECT_EQ(app.set_available_to_all_choice("acme/fonts", "\xC3\xA9toile sans", true).error().kind,
            Error::Kind::UserOnly);

  ASSERT_TRUE(store.set_available_to_all_choice("acme/fonts", "\xC3\xA9toile sans", true));
  Manifest m = store.read_manifest();
  EXPECT_EQ(m.families[0].available_to_all, true);
  EXPECT_FALSE(m.families[1].available_to_all);
  EXPECT_FALSE(m.families[2].available_to_all);
  // nullopt takes the choice back to unset, not to false.
  ASSERT_TRUE(store.set_available_to_all_choice("acme/fonts", "\xC3\x89TOILE SANS", std::nullopt));
  EXPECT_FALSE(store.read_manifest().families[0].available_to_all);
}

}  // namespace manifest_test
}  // namespace tovrin_font_store::store

namespace tovrin_font_store::store {
namespace manifest_test {

// The cached manifest must follow every change of the file, including one made by another
// process in place, with the same size and the old modification time put back.
TEST_F(Manifest_, CachedManifestFollowsChangesMadeElsewhere) {
  ASSERT_TRUE(store.write_manifest({family("Serif", "serif")}));
  const auto first = store.cached_manifest();
  ASSERT_EQ(first->families.size(), 1u);
  // Compares the objects, not their contents: as long as the file is unchanged, the cache hands
  // out the same one.
  EXPECT_EQ(store.cached_manifest(), first);

  // Replaced by another writer (a new file).
  dir.write("manifest.json", manifest_json_text({family_json("Sansa", "sansa", "A.ttf")}));
  auto seen = store.cached_manifest();
  ASSERT_EQ(seen->families.size(), 1u);
  EXPECT_EQ(seen->families[0].family, "Sansa");

  // Rewritten in place: same inode, same size, modification time restored.
  const fs::path path = dir / "manifest.json";
  struct ::stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  {
    // "r+" opens without truncating or replacing, so the inode stays. "Sansb" differs from "Sansa"
    // in one letter, so the new text covers the old one exactly. The file must be closed before
    // the times are set, or the late flush would change the modification time again.
    std::FILE* f = std::fopen(path.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    const std::string text = manifest_json_text({family_json("Sansb", "sansb", "A.ttf")});
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
  }
  // Access and modification time can be put back like this, but the inode's change time cannot:
  // the call itself renews it. The ledger's cache misses a change of this kind; the manifest's
  // cache must see it.
  const struct ::timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  seen = store.cached_manifest();
  ASSERT_EQ(seen->families.size(), 1u);
  EXPECT_EQ(seen->families[0].family, "Sansb");
  EXPECT_EQ(store.installed_family("acme/fonts", "sansb"), std::nullopt);  // the fixture's source is absent
  EXPECT_EQ(store.read_manifest().families[0].family, "Sansb");

  // This handle's own writes and a removed file.
  ASSERT_TRUE(store.write_manifest({family("Serif", "serif"), family("Mono", "mono")}));
  EXPECT_EQ(store.cached_manifest()->families.size(), 2u);
  EXPECT_EQ(store.installed_family("acme/fonts", "mono")->dir, "mono");
  // A removed file must empty the cache, not leave the last good content in use.
  fs::remove(path);
  EXPECT_TRUE(store.cached_manifest()->families.empty());
  // The cache reads without the lock, so the damaged file gives an empty manifest and stays under
  // its own name.
  dir.write("manifest.json", "{ damaged");
  EXPECT_TRUE(store.cached_manifest()->families.empty());
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace manifest_test
}  // namespace tovrin_font_store::store
