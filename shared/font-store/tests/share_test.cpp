/*
 * Shares an installed family into the user's font folder and takes it back, on real files in a
 * temporary directory. The Sharing fixture installs two renamed fonts in a store, share copies
 * them, and the ledger records what was placed. Later calls to share, reshare, withdraw and
 * withdraw_for_removal decide by that record which files belong to the store and which to the
 * user. Refusals are checked through the error, and also by what is on disk afterwards.
 */
#include "tovrin_font_store/ledger.hpp"
#include "tovrin_font_store/store.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_test_support/planted.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tovrin_font_store::store::os_fonts {
namespace share_test {

namespace fs = std::filesystem;
using tovrin_font_catalog::env::FontEnv;
using tovrin_font_catalog::env::Platform;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

// The fonts come from the machine, so these tests need the Noto files installed under this path.
const fs::path NOTO = "/usr/share/fonts/truetype/noto";

// A real font renamed, so that no font installed on this machine carries its names.
std::string renamed(const fs::path& path) {
  std::string bytes = read_file(path);
  // Both strings must have the same length: a font finds its tables by byte offset, so a longer or
  // shorter name would shift everything behind it. NotoKufiArabic and TestKufiArabic both have 14
  // characters.
  const auto swap = [&](const std::string& from, const std::string& to) {
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
  };
  // Font name records are often UTF-16 with the high byte first, so `N` is stored as 00 4E. Such a
  // name is missed by a search for the plain ASCII text.
  const auto wide = [](std::string_view ascii) {
    std::string out;
    // The braces build a string of two characters; a literal starting with a zero byte would be
    // taken as empty.
    for (char c : ascii) out += std::string{'\0', c};
    return out;
  };
  swap("NotoKufiArabic", "TestKufiArabic");
  swap(wide("NotoKufiArabic"), wide("TestKufiArabic"));
  return bytes;
}

// A store with one installed family of two real fonts, a system with its own font folder, and
// the user's font folder the store shares into.
struct Sharing {
  // Declared first because the store's path is built from it, and so destroyed last, after the
  // members that point into it.
  TempDir dir;
  FontEnv env;
  FontStore store = FontStore::make(dir / "store", false);
  std::string regular = renamed(NOTO / "NotoKufiArabic-Regular.ttf");
  std::string bold = renamed(NOTO / "NotoKufiArabic-Bold.ttf");

  explicit Sharing(Platform platform = Platform::Unix) {
    env.root = dir.path();
    env.home = dir / "home";
    env.platform = platform;
    fs::create_directories(dir / "usr/share/fonts");
    fs::create_directories(*env.home);
    // for_env works from env as it stands, so root, home and platform have to be set before this.
    store.os_folder = OsFontFolder::for_env(env);
    install("Kufi", "kufi", {{"Kufi-Regular.ttf", regular}, {"Kufi-Bold.ttf", bold}});
  }

  // Writes the files into the store and lists them in the manifest. Called again for the same
  // family it plays an update: the manifest then lists only the new files, while bytes written
  // earlier stay in the store's folder.
  void install(std::string family, std::string dir_name, std::vector<std::pair<std::string, std::string>> files) {
    auto manifest = store.read_manifest();
    InstalledFamily f{family, "s", dir_name, "OFL", std::nullopt, {}, std::nullopt};
    for (const auto& [name, bytes] : files) {
      dir.write(fs::path("store") / dir_name / name, bytes);
      // The digest is taken from the file just written, so the write has to come first. share
      // compares the two and refuses the family when they differ.
      f.files.push_back(InstalledFile{name, dir_name + "/" + name, bytes.size(),
                                      *file_sha256(dir / "store" / dir_name / name), std::string(40, 'c'), {}});
    }
    // An earlier entry goes first, or the family would be listed twice after an update.
    std::erase_if(manifest.families, [&](const InstalledFamily& e) { return e.is("s", family); });
    manifest.families.push_back(f);
    // This assertion returns from install alone; after a failed write the caller goes on, with the
    // test marked as failed.
    ASSERT_TRUE(store.write_manifest(manifest.families));
  }

  void use_catalog() { store.catalog = std::make_shared<tovrin_font_catalog::catalog::Catalog>(env); }
  const OsFontFolder& folder() const { return std::get<OsFontFolder>(store.os_folder); }
  // The folder name is fixed, so this gives paths only for the family installed in `kufi`.
  fs::path target(std::string_view name) const { return folder().path_for("kufi", name); }
  // Reads the ledger from disk at each call, so a result kept from before can be compared with a
  // later one.
  Ledger ledger() const { return *FontStore::read_ledger(store.root); }
};

TEST(Share, CopiesRecordsAndWithdrawsNothingTwice) {
  Sharing s;
  s.use_catalog();
  // Spelled `kufi` here and `Kufi` further down; both reach the same family.
  auto shared = s.store.share("s", "kufi");
  ASSERT_TRUE(shared) << shared.error().message();
  EXPECT_EQ(*shared, (std::vector{s.target("Kufi-Regular.ttf"), s.target("Kufi-Bold.ttf")}));
  EXPECT_EQ(read_file(s.target("Kufi-Bold.ttf")), s.bold);
  auto ledger = s.ledger();
  ASSERT_EQ(ledger.families.size(), 1u);
  for (const auto& f : ledger.families[0].files) {
    EXPECT_EQ(f.state, State::Active);
    EXPECT_EQ(f.mechanism, Mechanism::Copy);
    EXPECT_FALSE(f.postscript.empty());
  }
  EXPECT_TRUE(s.store.pending_files("s", "Kufi").empty());

  // fontconfig, written independently of the store, finds the copies in the user's font folder.
  const std::string listed = s.dir.path().string() + "/fc-list.txt";
  // HOME and the XDG variables keep fontconfig's search and cache for the user inside the
  // temporary directory. Doubled braces are fmt's escape, so fc-list receives `%{file}\n` and
  // turns the backslash sequence into a line break itself.
  const std::string command = fmt::format(
      "env HOME='{}' XDG_DATA_HOME='{}/.local/share' XDG_CACHE_HOME='{}/cache' fc-list --format '%{{file}}\\n' > '{}'",
      s.env.home->string(), s.env.home->string(), s.dir.path().string(), listed);
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(read_file(listed).find(s.target("Kufi-Bold.ttf").string()), std::string::npos);

  // Again: the catalog now lists the copies, which are the store's own and stay as they are.
  const auto before = fs::last_write_time(s.target("Kufi-Bold.ttf"));
  ASSERT_TRUE(s.store.share("s", "Kufi"));
  // Equal bytes wouldn't show a needless second copy; an unchanged write time does.
  EXPECT_EQ(fs::last_write_time(s.target("Kufi-Bold.ttf")), before);
  EXPECT_EQ(s.ledger(), ledger);
}

// A copy goes through a part file of its own beside its target: a link planted at the part's name is
// never written through nor put in the target's place, and the decoy it names keeps its bytes.
TEST(Share, ACopyNeverGoesThroughWhatStandsAtItsPartName) {
  for (const auto kind : tovrin_test_support::PLANTED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    // Built anew for each kind, because share leaves a target and a ledger behind.
    Sharing s;
    const auto target = s.target("Kufi-Bold.ttf");
    const tovrin_test_support::PlantedLink planted(aside(target, "part"), kind, s.dir.path());
    const auto shared = s.store.share("s", "kufi");
    ASSERT_TRUE(shared) << shared.error().message();
    EXPECT_EQ(tovrin_test_support::regular_with(target, s.bold), "");
    EXPECT_EQ(planted.decoy_changed(), "");
  }
}

// One clash refuses the whole family before any write: the bold file alone would pass, yet neither
// the ledger nor the font folder is created.
TEST(Share, RefusesClashesAndWritesNothing) {
  Sharing s;
  // A system font with the same name and other bytes; the same bytes are only recorded.
  s.dir.write("home/.fonts/KufiSystem.ttf", s.regular + std::string(4, '\0'));
  s.dir.write("home/.fonts/KufiBold.ttf", s.bold);
  s.use_catalog();
  auto refused = s.store.share("s", "Kufi");
  ASSERT_FALSE(refused);
  ASSERT_EQ(refused.error().kind, Error::Kind::NotCopied);
  ASSERT_EQ(refused.error().conflicts.size(), 1u) << refused.error().message();
  EXPECT_EQ(refused.error().conflicts[0].path, s.dir / "home/.fonts/KufiSystem.ttf");
  EXPECT_TRUE(refused.error().conflicts[0].name);
  EXPECT_FALSE(fs::exists(s.store.root / "os-fonts.json"));
  EXPECT_FALSE(fs::exists(s.folder().path));

  fs::remove(s.dir / "home/.fonts/KufiSystem.ttf");
  // A new catalog is needed, since the clashing font has just been deleted.
  s.use_catalog();
  auto shared = s.store.share("s", "Kufi");
  ASSERT_TRUE(shared) << shared.error().message();
  // The result lists only files copied now. The bold font is already there with the same bytes, so
  // it gets a ledger entry but no copy.
  EXPECT_EQ(*shared, std::vector{s.target("Kufi-Regular.ttf")});
  const auto files = s.ledger().families[0].files;
  EXPECT_EQ(files[1].mechanism, Mechanism::Present);
  // The entry points at the user's own file, not at a target in the store's folder.
  EXPECT_EQ(files[1].path, s.dir / "home/.fonts/KufiBold.ttf");
}

TEST(Share, UserFilesAtTheTargetAreInTheWayAndAnUpdateReplacesOnlyUnchangedCopies) {
  Sharing s;
  s.use_catalog();
  // dir.write takes paths below the temporary directory, so the absolute target is made relative
  // to it.
  s.dir.write(s.target("Kufi-Bold.ttf").lexically_relative(s.dir.path()), "user's");
  // No ledger entry covers this file, so it counts as the user's and is left alone.
  auto refused = s.store.share("s", "Kufi");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), fmt::format("the family can't be copied into your fonts folder: {} is in the way",
                                                   s.target("Kufi-Bold.ttf").string()));
  EXPECT_EQ(read_file(s.target("Kufi-Bold.ttf")), "user's");
  fs::remove(s.target("Kufi-Bold.ttf"));
  ASSERT_TRUE(s.store.share("s", "Kufi"));

  // An update drops the bold file and changes the regular one; the user edited the bold copy.
  s.dir.write(s.target("Kufi-Bold.ttf").lexically_relative(s.dir.path()), s.bold + "edited");
  // Four zero bytes at the end change the size and digest but leave the font's names as they were.
  s.install("Kufi", "kufi", {{"Kufi-Regular.ttf", s.regular + std::string(4, '\0')}});
  s.use_catalog();
  // The regular copy still has the bytes the store put there, so it is replaced. The edited bold
  // copy stays on disk and loses its ledger entry, which leaves one file recorded.
  s.store.reshare("s", "Kufi");
  EXPECT_EQ(read_file(s.target("Kufi-Regular.ttf")), s.regular + std::string(4, '\0'));
  EXPECT_EQ(read_file(s.target("Kufi-Bold.ttf")), s.bold + "edited");
  const auto files = s.ledger().families[0].files;
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, s.target("Kufi-Regular.ttf"));

  // A changed store file is refused before anything is written.
  s.dir.write("store/kufi/Kufi-Regular.ttf", "tampered");
  // The store file was written without install, so the manifest still holds the earlier digest.
  auto rejected = s.store.share("s", "Kufi");
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().message(), "Kufi-Regular.ttf was rejected: the file's sha256 doesn't match the index");
}

TEST(Share, MacFolderNamesAndPruning) {
  Sharing s(Platform::MacOs);
  s.install("Ofl Kufi", "ofl/kufi", {{"Kufi-Regular.ttf", s.regular}});
  s.use_catalog();
  ASSERT_TRUE(s.store.share("s", "Kufi"));
  auto shared = s.store.share("s", "Ofl Kufi");
  ASSERT_FALSE(shared);  // the same fonts under another family clash with the first family's copies
  // On macOS the copies lie straight in Library/Fonts, with the folder name put before the file
  // name: `Tovrin-`, `kufi`, `-`, `Kufi-Regular.ttf`.
  EXPECT_EQ(shared.error().conflicts[0].path, s.dir / "home/Library/Fonts/Tovrin-kufi-Kufi-Regular.ttf");

  // The slash in a folder name such as `ofl/kufi` makes `Tovrin-ofl` a real directory, which
  // pruning then has to remove.
  const fs::path nested = s.dir / "home/Library/Fonts/Tovrin-ofl/kufi-Old.ttf";
  prune_dirs(s.folder().path, {nested});
  EXPECT_TRUE(fs::exists(s.folder().path));
  fs::create_directories(nested.parent_path());
  // The first call met a folder that didn't exist; now it exists and is empty, so it goes. The
  // fonts folder above still holds the copies of Kufi and stays.
  prune_dirs(s.folder().path, {nested});
  EXPECT_FALSE(fs::exists(nested.parent_path()));
  EXPECT_TRUE(fs::exists(s.folder().path));
}

TEST(Withdraw, DeletesUnchangedCopiesAndKeepsEditedOnes) {
  Sharing s;
  s.use_catalog();
  ASSERT_TRUE(s.store.share("s", "Kufi"));
  s.dir.write(s.target("Kufi-Bold.ttf").lexically_relative(s.dir.path()), "edited");
  // An edited copy is no failure: withdraw succeeds and returns the paths it left in place.
  auto left = s.store.withdraw("s", "Kufi");
  ASSERT_TRUE(left) << left.error().message();
  EXPECT_EQ(*left, std::vector{s.target("Kufi-Bold.ttf")});
  EXPECT_FALSE(fs::exists(s.target("Kufi-Regular.ttf")));
  EXPECT_EQ(read_file(s.target("Kufi-Bold.ttf")), "edited");
  EXPECT_TRUE(s.ledger().families.empty());

  // The family folder goes with its last copy; the user's folder never does.
  fs::remove(s.target("Kufi-Bold.ttf"));
  // The edited copy had to be deleted first: with its ledger entry gone, share would have found it
  // in the way.
  ASSERT_TRUE(s.store.share("s", "Kufi"));
  ASSERT_TRUE(s.store.withdraw("s", "Kufi"));
  EXPECT_FALSE(fs::exists(s.target("Kufi-Bold.ttf").parent_path()));
  EXPECT_TRUE(fs::exists(s.folder().path));
  // Nothing is shared any more, and withdrawing again still succeeds.
  EXPECT_TRUE(s.store.withdraw("s", "Kufi"));
}

TEST(Withdraw, ForRemovalOnlyTheNamedFiles) {
  Sharing s;
  s.use_catalog();
  ASSERT_TRUE(s.store.share("s", "Kufi"));
  {
    // The lock is held by the caller around withdraw_for_removal, whereas withdraw is called
    // without one.
    auto held = s.store.lock();
    ASSERT_TRUE(held);
    // An empty list and a name that isn't shared both succeed and withdraw nothing, so two entries
    // remain.
    EXPECT_TRUE(s.store.withdraw_for_removal("s", "Kufi", std::vector<std::string>{}));
    EXPECT_TRUE(s.store.withdraw_for_removal("s", "Kufi", std::vector<std::string>{"Other.ttf"}));
    EXPECT_EQ(s.ledger().families[0].files.size(), 2u);
    EXPECT_TRUE(s.store.withdraw_for_removal("s", "Kufi", std::vector<std::string>{"Kufi-Bold.ttf"}));
  }
  EXPECT_FALSE(fs::exists(s.target("Kufi-Bold.ttf")));
  EXPECT_TRUE(fs::exists(s.target("Kufi-Regular.ttf")));
  // The bold file is still installed but no longer shared, which makes it pending again.
  EXPECT_EQ(s.store.pending_files("s", "Kufi"), std::vector<std::string>{"Kufi-Bold.ttf"});

  // A second store over the same root, made with true where the fixture passes false, is refused
  // both ways of withdrawing.
  auto app = FontStore::make(s.store.root, true);
  app.os_folder = s.store.os_folder;
  EXPECT_EQ(app.withdraw("s", "Kufi").error().kind, Error::Kind::UserOnly);
  EXPECT_EQ(app.withdraw_for_removal("s", "Kufi", std::nullopt).error().kind, Error::Kind::UserOnly);
}

TEST(Share, NoFolderOrNoFamily) {
  Sharing s;
  // os_folder holds either a folder or a text saying why there is none, and share returns that
  // text as its error.
  s.store.os_folder = std::string("no folder here");
  EXPECT_EQ(s.store.share("s", "Kufi").error().message(), "no folder here");
  s.store.os_folder = OsFontFolder::for_env(s.env);
  EXPECT_EQ(s.store.share("s", "Sans").error().message(), "Sans is not installed");
  // The family was never shared, so reshare has nothing to renew and writes no ledger.
  s.store.reshare("s", "Kufi");
  EXPECT_FALSE(fs::exists(s.store.root / "os-fonts.json"));
}

}  // namespace share_test
}  // namespace tovrin_font_store::store::os_fonts
