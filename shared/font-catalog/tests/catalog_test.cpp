#include "font_builder.hpp"
#include "path_order.hpp"
#include "tovrin_font_catalog/catalog.hpp"
#include "system.hpp"

#include <gtest/gtest.h>
#include <tovrin_test_support/bounded.hpp>
#include <tovrin_test_support/wait.hpp>
#include <tovrin_test_support/font_fixtures.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <thread>

namespace catalog_test {

namespace cat = tovrin_font_catalog::catalog;
namespace scan = tovrin_font_catalog::scan;
namespace env = tovrin_font_catalog::env;
namespace fb = font_builder;
namespace fs = std::filesystem;
using tovrin_test_support::TempDir;
using namespace std::chrono_literals;

namespace {

// A machine of our own under a temporary folder: system fonts in usr/share/fonts, the store
// in the home's data folder.
struct Machine {
  TempDir dir;
  env::FontEnv font_env() const {
    env::FontEnv e;
    e.platform = env::Platform::Unix;
    e.root = dir.path();
    e.home = dir / "home";
    return e;
  }
  fs::path system() const { return dir / "usr/share/fonts"; }
  fs::path store() const { return dir / "home/.local/share/tovrin-fonts"; }
  std::shared_ptr<cat::Catalog> catalog() const {
    return cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(font_env()), false);
  }
  std::shared_ptr<cat::Catalog> catalog(scan::Clock clock) const {
    return cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(font_env(), std::move(clock)), false);
  }
  fs::path font(const fs::path& at, const std::string& family, const std::string& style = "Regular") const {
    fs::create_directories(at.parent_path());
    auto bytes = fb::simple(family, style).bytes();
    std::FILE* f = std::fopen(at.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return at;
  }
};

std::vector<std::string> families(const cat::Index& idx) {
  std::vector<std::string> out;
  for (const auto& f : idx.faces) out.push_back(f.info.family + " " + f.info.style);
  std::sort(out.begin(), out.end());
  return out;
}

using tovrin_test_support::eventually;
// What another thread brings in is waited for up to a minute: a scan of the machine's fonts on a busy one.
constexpr auto SCANNED = 60s;

bool lists(cat::Catalog& c, const std::string& family) {
  const auto faces = c.snapshot()->faces;
  return std::any_of(faces.begin(), faces.end(), [&](const scan::Face& f) { return f.info.family == family; });
}

void set_time(const fs::path& p, std::int64_t sec) {
  struct timespec times[2] = {{sec, 0}, {sec, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

}  // namespace

TEST(Publication, RevisionsAndChangeJournal) {
  cat::Catalog c(env::FontEnv{});
  auto one = [](const std::string& path) {
    scan::Face f;
    f.info.family = "Acme";
    f.info.path = path;
    return f;
  };
  c.publish(cat::Index::build({}, {one("/a.ttf")}));
  c.publish(cat::Index::build({}, {one("/b.ttf")}));
  c.publish(cat::Index::build({}, {one("/b.ttf")}));
  EXPECT_EQ(c.revision(), 3u);
  auto h = c.history();
  ASSERT_EQ(h.entries.size(), 2u);
  EXPECT_EQ(h.entries[0].first, 1u);
  EXPECT_EQ(h.entries[0].second[0].change, cat::Change::Added);
  EXPECT_EQ(h.entries[1].first, 2u);
  ASSERT_EQ(h.entries[1].second.size(), 1u);
  EXPECT_EQ(h.entries[1].second[0].change, cat::Change::Changed);
  EXPECT_EQ(h.entries[1].second[0].name, "Acme");
  c.publish(cat::Index::build({}, {}));
  h = c.history();
  EXPECT_EQ(h.entries.back().second[0].change, cat::Change::Removed);
  EXPECT_EQ(h.entries.back().second[0].name, "Acme");
  EXPECT_EQ(h.total, 3u);
}

TEST(Publication, JournalLimits) {
  cat::Catalog c(env::FontEnv{});
  std::vector<scan::Face> many;
  for (int i = 0; i < 4097; ++i) {
    scan::Face f;
    f.info.family = "F" + std::to_string(i);
    many.push_back(f);
  }
  c.publish(cat::Index::build({}, many));
  auto h = c.history();
  EXPECT_TRUE(h.entries.empty());
  EXPECT_EQ(h.total, 0u);
  EXPECT_EQ(h.floor, 1u);

  cat::Catalog d(env::FontEnv{});
  for (int i = 0; i < 65; ++i) {
    scan::Face f;
    f.info.family = "Acme";
    f.info.index = std::uint32_t(i);
    d.publish(cat::Index::build({}, {f}));
  }
  h = d.history();
  EXPECT_EQ(h.entries.size(), 64u);
  EXPECT_EQ(h.entries.front().first, 2u);
  EXPECT_EQ(h.floor, 1u);
}

TEST(FontFileErrors, Sentences) {
  using K = cat::FontFileError::Kind;
  EXPECT_EQ((cat::FontFileError{K::Oversized, {}, 536870913, 536870912}.message()),
            "the font file is 536870913 bytes, more than the 536870912 allowed");
  EXPECT_EQ((cat::FontFileError{K::NotAFont}.message()), "not a font file, or a damaged one");
  EXPECT_EQ((cat::FontFileError{K::TooManyFaces, {}, 0, 20000}.message()), "more than 20000 added font faces");
  EXPECT_EQ((cat::FontFileError{K::Gone}.message()), "the font is no longer available");
  EXPECT_EQ((cat::FontFileError{K::Unreadable, std::make_error_code(std::errc::permission_denied)}.message()),
            "the font file can't be read: Permission denied");
}

TEST(Scan, FirstScanPublishesThenOnlyChangesDo) {
  Machine m;
  auto c = m.catalog();
  fs::create_directories(m.system());
  c->scan_now(false);
  EXPECT_EQ(c->revision(), 1u);  // published although empty
  c->scan_now(true);
  EXPECT_EQ(c->revision(), 1u);

  auto a = m.font(m.system() / "a/Acme.ttf", "Acme");
  set_time(a, 1'600'000'000);
  c->scan_now(true);
  EXPECT_EQ(c->revision(), 2u);
  EXPECT_EQ(families(*c->snapshot()), std::vector<std::string>{"Acme Regular"});

  // Rewritten with the same length and time: the old faces stay.
  m.font(a, "Bcme");
  set_time(a, 1'600'000'000);
  c->scan_now(true);
  EXPECT_EQ(c->revision(), 2u);
  EXPECT_EQ(families(*c->snapshot()), std::vector<std::string>{"Acme Regular"});

  // Touched: read again.
  set_time(a, 1'600'000'001);
  c->scan_now(true);
  EXPECT_EQ(c->revision(), 3u);
  EXPECT_EQ(families(*c->snapshot()), std::vector<std::string>{"Bcme Regular"});

  // Deleted: published without reading anything.
  fs::remove(a);
  c->scan_now(true);
  EXPECT_EQ(c->revision(), 4u);
  EXPECT_TRUE(c->snapshot()->faces.empty());
}

// Rescans that find a folder quiet take its entries and files from memory: every change a walk
// would see still reaches the next rescan, through the folder's watch or a look of its own.
TEST(Scan, RescansSeeEveryChangeAfterQuietOnes) {
  struct Case {
    const char* what;
    std::function<void(const Machine&)> before;  // the tree of the first scan
    std::function<void(const Machine&)> change;
    std::vector<std::string> after;  // the faces read, copies included
    bool publishes = true;
  };
  auto linked_root = [](const Machine& m) {
    m.font(m.dir / "a/Acme.ttf", "Acme");
    m.font(m.dir / "b/Bcme.ttf", "Bcme");
    fs::create_directories(m.system().parent_path());
    fs::create_directory_symlink(m.dir / "a", m.system());
  };
  const Case cases[] = {
      {"a font rewritten in place with another length",
       [](const Machine& m) { m.font(m.system() / "deep/er/Acme.ttf", "Acme"); },
       [](const Machine& m) {
         const auto at = m.system() / "deep/er/Acme.ttf";
         auto bytes = fb::simple("Longer Name", "Bold").bytes();
         std::FILE* f = std::fopen(at.c_str(), "r+b");
         std::fwrite(bytes.data(), 1, bytes.size(), f);
         std::fclose(f);
       },
       {"Longer Name Bold"}},
      {"a font added three folders down",
       [](const Machine& m) { m.font(m.system() / "Acme.ttf", "Acme"); },
       [](const Machine& m) { m.font(m.system() / "x/y/z/Bcme.ttf", "Bcme"); },
       {"Acme Regular", "Bcme Regular"}},
      {"a folder removed",
       [](const Machine& m) {
         m.font(m.system() / "Acme.ttf", "Acme");
         m.font(m.system() / "x/Bcme.ttf", "Bcme");
       },
       [](const Machine& m) { fs::remove_all(m.system() / "x"); },
       {"Acme Regular"}},
      {"a folder replaced by a link to another",
       [](const Machine& m) {
         m.font(m.system() / "x/Acme.ttf", "Acme");
         m.font(m.dir / "other/Bcme.ttf", "Bcme");
       },
       [](const Machine& m) {
         fs::remove_all(m.system() / "x");
         fs::create_directory_symlink(m.dir / "other", m.system() / "x");
       },
       {"Bcme Regular"}},
      {"a root that is a link, pointed elsewhere",
       linked_root,
       [](const Machine& m) {
         fs::remove(m.system());
         fs::create_directory_symlink(m.dir / "b", m.system());
       },
       {"Bcme Regular"}},
      {"the target of a linked font, touched outside every folder",
       [](const Machine& m) {
         m.font(m.dir / "outside/Acme.ttf", "Acme");
         fs::create_directories(m.system());
         fs::create_symlink(m.dir / "outside/Acme.ttf", m.system() / "Acme.ttf");
       },
       [](const Machine& m) {
         m.font(m.dir / "outside/Acme.ttf", "Bcme");
         set_time(m.dir / "outside/Acme.ttf", 1'600'000'000);
       },
       {"Bcme Regular"}},
      // One file reached through a new link and in its own quiet folder is read once.
      {"a link added before the folder of its font",
       [](const Machine& m) {
         m.font(m.system() / "a/Acme.ttf", "Acme");
         m.font(m.system() / "b/Bcme.ttf", "Bcme");
       },
       [](const Machine& m) { fs::create_symlink(m.system() / "b/Bcme.ttf", m.system() / "a/Bcme-link.ttf"); },
       {"Acme Regular", "Bcme Regular"}},
      {"a link added after the folder of its font",
       [](const Machine& m) {
         m.font(m.system() / "a/Acme.ttf", "Acme");
         m.font(m.system() / "b/Bcme.ttf", "Bcme");
       },
       [](const Machine& m) { fs::create_symlink(m.system() / "a/Acme.ttf", m.system() / "b/Acme-link.ttf"); },
       {"Acme Regular", "Bcme Regular"},
       false},
      {"a font with a second name outside, rewritten through it",
       [](const Machine& m) {
         m.font(m.system() / "Acme.ttf", "Acme");
         fs::create_directories(m.dir / "outside");
         fs::create_hard_link(m.system() / "Acme.ttf", m.dir / "outside/Acme.ttf");
       },
       [](const Machine& m) {
         m.font(m.dir / "outside/Acme.ttf", "Bcme");
         set_time(m.dir / "outside/Acme.ttf", 1'600'000'000);
       },
       {"Bcme Regular"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    c.before(m);
    auto cat = m.catalog();
    cat->scan_now(false);
    cat->scan_now(true);
    cat->scan_now(true);
    const auto revision = cat->revision();
    c.change(m);
    cat->scan_now(true);
    const auto published = revision + (c.publishes ? 1 : 0);
    EXPECT_EQ(cat->revision(), published);
    std::vector<std::string> read;
    for (const auto& f : cat->scanned_faces()) read.push_back(f.family + " " + f.style);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, c.after);
    cat->scan_now(true);
    EXPECT_EQ(cat->revision(), published);
  }
}

TEST(Scan, FilesThatAreNotFontsDoNotCountAsChanges) {
  Machine m;
  auto c = m.catalog();
  m.font(m.system() / "Acme.ttf", "Acme");
  for (int i = 0; i < 5; ++i) m.dir.write("usr/share/fonts/misc/fonts.dir" + std::to_string(i), "not a font");
  m.dir.write("usr/share/fonts/empty", "");
  c->scan_now(false);
  EXPECT_EQ(c->revision(), 1u);
  c->scan_now(true);
  c->scan_now(true);
  EXPECT_EQ(c->revision(), 1u);
  // A new text file, and one vanishing, change no face either.
  m.dir.write("usr/share/fonts/README", "text");
  fs::remove(m.system() / "misc/fonts.dir0");
  c->scan_now(true);
  EXPECT_EQ(c->revision(), 1u);
  // A file that becomes a suitcase is read.
  m.dir.write("usr/share/fonts/._empty", fb::apple_double(fb::resource_fork({fb::simple("Suit").bytes()})));
  set_time(m.system() / "empty", 1'500'000'000);
  c->scan_now(true);
  EXPECT_EQ(c->revision(), 2u);
  EXPECT_EQ(families(*c->snapshot()), (std::vector<std::string>{"Acme Regular", "Suit Regular"}));
}

TEST(Scan, SourcesLinksAndLoops) {
  Machine m;
  auto store_font = m.font(m.store() / "Acme.ttf", "Acme");
  fs::create_directories(m.system());
  fs::create_symlink(store_font, m.system() / "Acme-link.ttf");
  fs::create_directory_symlink(m.system(), m.system() / "self");
  m.font(m.store() / "Only.otf", "Only");
  auto c = m.catalog();
  auto faces = c->scanned_faces();
  ASSERT_EQ(faces.size(), 2u);  // the linked font is read once, as a system font
  for (const auto& f : faces) {
    if (f.family == "Acme") {
      EXPECT_EQ(f.source, scan::Source::System);
      EXPECT_EQ(f.path, m.system() / "Acme-link.ttf");
    } else {
      EXPECT_EQ(f.source, scan::Source::Store);
    }
  }
}

TEST(Scan, DepthLimit) {
  Machine m;
  fs::path at = m.system();
  for (int depth = 0; depth <= 20; ++depth) {
    m.font(at / ("F" + std::to_string(depth) + ".ttf"), "Depth" + std::to_string(depth));
    at /= "d";
  }
  auto c = m.catalog();
  auto faces = c->scanned_faces();
  std::set<std::string> found;
  for (const auto& f : faces) found.insert(f.family);
  EXPECT_EQ(found.size(), 13u);
  EXPECT_TRUE(found.contains("Depth12"));
  EXPECT_FALSE(found.contains("Depth13"));
}

TEST(Scan, SuitcasesByForkNotByName) {
  Machine m;
  auto fork = fb::apple_double(fb::resource_fork({fb::simple("Suit").bytes()}));
  m.dir.write("usr/share/fonts/Suitcase", "");
  m.dir.write("usr/share/fonts/._Suitcase", fork);
  m.dir.write("usr/share/fonts/Long", "0123456789");
  m.dir.write("usr/share/fonts/._Long", fork);
  auto c = m.catalog();
  auto faces = c->scanned_faces();
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].family, "Suit");
  EXPECT_EQ(faces[0].path, m.system() / "Suitcase");
}

TEST(Scan, HostileFontsBesideGoodOnesLeaveTheGoodOnesListed) {
  Machine m;
  m.font(m.system() / "Acme.ttf", "Acme");
  m.font(m.store() / "Bcme.ttf", "Bcme", "Bold");
  m.dir.write("usr/share/fonts/crowded-family.ttf", fb::hostile::crowded_family().bytes());
  m.dir.write("usr/share/fonts/crowded-instances.ttf", fb::hostile::crowded_instances().bytes());
  m.dir.write("home/.local/share/fonts/crowded.ttc", fb::hostile::crowded_collection());
  auto c = m.catalog();
  std::map<std::string, int> faces;
  for (const auto& f : c->scanned_faces()) ++faces[f.family];
  // The crowded family is refused; the other two are within bounds, the collection only in part.
  EXPECT_EQ(faces, (std::map<std::string, int>{
                       {"Acme", 1}, {"Bcme", 1}, {"Crowded Collection", 2}, {"Crowded Instances", 2}}));
}

// Fonts whose one glyph would cost FreeType seconds, made by the toolkit's fixture script: a
// composite chain, a collection of 256 offsets to one slow CFF face, a variable font whose "Black"
// instance applies thousands of tuples. The scan lists the good family beside them in a moment,
// leaves out the two whose sampled glyphs are past the work budget, and lists the variable font
// without that instance; faces added from bytes are refused alike. Bounded, so a regression fails.
TEST(Scan, FontsOfSecondsOfWorkAreLeftOutAndTheGoodOnesListed) {
  if (tovrin_test_support::ran_bounded("Scan.FontsOfSecondsOfWorkAreLeftOutAndTheGoodOnesListed", {3072, 60})) return;
  Machine m;
  m.font(m.system() / "Acme.ttf", "Acme");
  const fs::path user = m.dir / "home/.local/share/fonts";
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(user, "--work"));
  auto c = m.catalog();
  EXPECT_EQ(families(*c->snapshot()), (std::vector<std::string>{"Acme Regular", "Many Tuples Test Regular"}));

  auto owner = cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(env::FontEnv{}), false);
  for (const char* file : {"composite-chain.ttf", "cff-slow.ttc"}) {
    const auto added = owner->add_bytes(tovrin_test_support::read_file(user / file), scan::Source::Memory);
    ASSERT_FALSE(added) << file;
    EXPECT_EQ(added.error().kind, cat::FontFileError::Kind::NotAFont) << file;
  }
  const auto tuples = owner->add_bytes(tovrin_test_support::read_file(user / "many-tuples.ttf"), scan::Source::Memory);
  ASSERT_TRUE(tuples);
  ASSERT_EQ(tuples->size(), 1U) << "the default face alone";
}

// Twenty collections of 256 faces on table directories of their own that share one set of tables,
// whose sampled glyphs each cost as much as the budget allows, made by the toolkit's fixture
// script. The faces of a collection are measured and loaded once for all of them, so the scan
// lists the good family beside them in a moment; a file whose faces have tables of their own each
// is read until its share of work is spent, and its later faces are not listed. Bounded, so a
// regression (a minute of work) fails.
TEST(Scan, CollectionsOfFacesAtTheBudgetCostTheirWorkOnceAFile) {
  if (tovrin_test_support::ran_bounded("Scan.CollectionsOfFacesAtTheBudgetCostTheirWorkOnceAFile", {3072, 60})) return;
  Machine m;
  m.font(m.system() / "Acme.ttf", "Acme");
  const fs::path user = m.dir / "home/.local/share/fonts";
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(user, "--busy-collections"));
  auto c = m.catalog();
  std::map<std::string, std::size_t> faces;
  for (const auto& f : c->snapshot()->faces) ++faces[f.info.family];
  EXPECT_EQ(faces, (std::map<std::string, std::size_t>{{"Acme", 1}, {"Busy Collection Test", 1}}));
  EXPECT_EQ(c->scanned_faces().size(), 1 + 20 * 256U) << "each face listed as the first of its file was";

  // The faces' glyph tables measured once a file: each face's verdict is the first one's.
  const std::string bytes = tovrin_test_support::read_file(user / "busy-collection-01.ttc");
  EXPECT_EQ(scan::data_faces(bytes, 512, std::nullopt, scan::Source::Memory).size(), 256U);
  scan::FileWork work;
  std::size_t drawn = 0;
  for (std::uint32_t i = 0; i < 256 && scan::face_opens(bytes, i, nullptr, &work); ++i) ++drawn;
  EXPECT_LT(drawn, 256U) << "without the tables' places each face is measured anew, until the share is spent";
  EXPECT_GE(drawn, scan::FileWork::LOADS / 2) << "a share holds many loads at the budget";
  EXPECT_TRUE(work.spent());
}

// A clock that moves on by `step` each time it is read: a file whose reading looks at it more often
// spends more of its share of time, however fast the machine is.
scan::Clock ticking(std::chrono::nanoseconds step) {
  return [clock = std::make_shared<tovrin_test_support::FakeClock>(), step] {
    clock->advance(step);
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(clock->now().time_since_epoch()));
  };
}

// The revision at which the first scan first listed `family`, or 0.
std::uint64_t listed_at(const cat::History& history, const std::string& family) {
  for (const auto& [revision, changes] : history.entries)
    for (const auto& change : changes)
      if (change.name == family && change.change == cat::Change::Added) return revision;
  return 0;
}

// A file whose share of the first scan's time runs out is read again after the files filed behind
// it, which are listed first; once read it is listed as when it is read alone: whole, or only in
// part when it is past its share of work. The clock is the test's, moved on at each look, so which
// file runs out of time is the same on every machine.
TEST(Scan, AFilePastItsShareOfTimeIsListedAfterTheFilesBehindIt) {
  if (tovrin_test_support::ran_bounded("Scan.AFilePastItsShareOfTimeIsListedAfterTheFilesBehindIt", {3072, 60})) return;
  TempDir made;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(made.path(), "--own-head-collections"));
  std::vector<fb::Font> styles;
  for (int i = 0; i < 64; ++i) styles.push_back(fb::simple("Many Styles", "Style " + std::to_string(i)));
  struct Case {
    const char* what;
    std::string bytes;
    std::string family;
    std::size_t faces;  // in the file
    bool whole;         // within its share of work
  };
  const Case cases[] = {
      {"a collection of 64 faces of their own tables", fb::collection(styles), "Many Styles", 64, true},
      {"a collection of faces at the budget, each with its own head",
       tovrin_test_support::read_file(made / "own-head-collection-001.ttc"), "Own Head Test", 256, false},
  };
  // A plain font's reading looks at its share some fifty times and so reads the clock a dozen times,
  // a fortieth of its share; the collection of 64 faces some 3,000 times, 750 at the clock.
  const auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(scan::FileWork::TIME) / 500;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    const fs::path first = m.dir.write("usr/share/fonts/a-first.ttc", c.bytes);
    m.font(m.system() / "b-second.ttf", "Bcme");
    m.font(m.system() / "c-third.ttf", "Ccme");
    auto catalog = m.catalog(ticking(step));
    catalog->scan_now(false);
    const auto history = catalog->history();
    const auto deferred = listed_at(history, c.family);
    ASSERT_NE(deferred, 0U);
    for (const char* behind : {"Bcme", "Ccme"}) {
      const auto at = listed_at(history, behind);
      EXPECT_NE(at, 0U) << behind;
      EXPECT_LT(at, deferred) << behind << " is listed before the file filed ahead of it";
    }
    std::map<std::uint32_t, std::size_t> listed;
    for (const auto& f : catalog->scanned_faces())
      if (f.family == c.family) ++listed[f.index];
    std::map<std::uint32_t, std::size_t> alone;
    for (const auto& f : scan::file_faces(first, scan::Source::System)) ++alone[f.info.index];
    EXPECT_EQ(listed, alone);
    EXPECT_FALSE(alone.empty());
    EXPECT_EQ(alone.size() == c.faces, c.whole) << alone.size();
  }
}

// The first scan lists its files' faces in the order of their paths, which decides among copies of a
// face: paths are ordered as std::filesystem::path orders them, whatever their separators. Every
// path of up to four pieces of separators, dots, dashes (both before '/'), letters and a UTF-8
// letter is ordered against every other, alone and after a shared beginning longer than a word.
TEST(Scan, FilesAreOrderedAsTheirPathsAre) {
  const std::string pieces[] = {"/", "a", "-", ".", "\xc3\xa9"};
  std::vector<std::string> texts{""};
  for (std::size_t from = 0, length = 0; length < 4; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i)
      for (const auto& p : pieces) texts.push_back(texts[i] + p);
    from = to;
  }
  const std::size_t shorts = texts.size();
  for (std::size_t i = 0; i < shorts; ++i) texts.push_back("/usr/share/fonts/truetype" + texts[i]);
  std::vector<fs::path> paths(texts.begin(), texts.end());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = 0; j < texts.size(); ++j)
      if ((cat::PathOrder(texts[i]) < cat::PathOrder(texts[j])) != (paths[i] < paths[j]) && ++wrong <= 10)
        ADD_FAILURE() << '"' << texts[i] << "\" against \"" << texts[j] << '"';
  EXPECT_EQ(wrong, 0U) << texts.size() << " paths";
}

// The scanned faces come in the order of their files' paths, as a fresh catalog lists them, through
// rescans that add files before, between and after the ones already listed and take files and
// folders away; the names set a folder and a file beside it ("a" and "a-x.ttf") whose texts order
// otherwise.
TEST(Scan, RescansListTheFilesInTheOrderOfTheirPaths) {
  Machine m;
  auto paths = [](cat::Catalog& c) {
    std::vector<fs::path> out;
    for (const auto& f : c.scanned_faces()) out.push_back(f.path.value_or(fs::path()));
    return out;
  };
  auto fresh = [&] {
    auto c = m.catalog();
    c->scan_now(false);
    return paths(*c);
  };
  const std::function<void()> changes[] = {
      [&] {
        for (const char* at : {"b/Bcme.ttf", "d.ttf", "a-x.ttf", "a/Acme.ttf", "a/b/Deep.ttf"})
          m.font(m.system() / at, fs::path(at).stem());
      },
      [&] {
        for (const char* at : {"c/Ccme.ttf", "a/Aa.ttf", "0.ttf", "z.ttf", "a/b/Deeper.ttf"})
          m.font(m.system() / at, fs::path(at).stem());
        fs::remove(m.system() / "d.ttf");
      },
      [&] {
        fs::remove_all(m.system() / "a");
        m.font(m.system() / "a-y/Z.ttf", "Z");
        m.font(m.system() / "a.ttf", "A");
      },
  };
  auto c = m.catalog();
  std::size_t step = 0;
  for (const auto& change : changes) {
    SCOPED_TRACE(step++);
    change();
    c->scan_now(true);
    const auto listed = paths(*c);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(listed, fresh());
    EXPECT_GE(listed.size(), 5U);
  }
}

// A file's share, its clocks moved on by the test at each look: the steady clock by `steady`, the
// thread's processor time by `processor`, which is never more (the thread waits for a core part of
// the time, or all of it). The share is spent a few looks after the processor time passes it, however
// long the thread waited, and the processor clock, a system call, is asked only once steady time
// that could hold the share has passed, and then no more than once every few looks.
TEST(Scan, AFilesShareCountsProcessorTimeAndAsksForItRarely) {
  using std::chrono::nanoseconds;
  const nanoseconds share = scan::FileWork::TIME;
  struct Case {
    const char* what;
    nanoseconds steady;
    nanoseconds processor;
  };
  const Case cases[] = {
      {"a thread that never waits", share / 100, share / 100},
      {"a thread that runs a quarter of the time", share / 100, share / 400},
      {"a thread that runs a hundredth of the time", share / 100, share / 10'000},
      {"a thread kept waiting", share / 100, nanoseconds(0)},
  };
  constexpr std::size_t LOOKS = 20'000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    nanoseconds steady_at{0}, processor_at{0};
    std::size_t asks = 0;
    const scan::Clock steady = [&] { return std::chrono::steady_clock::time_point(steady_at); };
    const scan::Clock processor = [&] {
      ++asks;
      return std::chrono::steady_clock::time_point(processor_at);
    };
    scan::TimeShare time(steady, processor, share);
    EXPECT_EQ(asks, 1U);
    // The first look at which the processor time has passed the share, and the one that finds it spent.
    std::optional<std::size_t> passed, found;
    std::size_t asks_within_share = 0;
    for (std::size_t look = 1; look <= LOOKS && !found; ++look) {
      steady_at += c.steady;
      processor_at += c.processor;
      if (!passed && processor_at >= share) passed = look;
      if (time.spent()) found = look;
      if (steady_at < share) asks_within_share = asks;
    }
    EXPECT_EQ(asks_within_share, 1U) << "asked before the steady clock showed the share could be spent";
    EXPECT_EQ(found.has_value(), passed.has_value()) << "spent only when its processor time is";
    if (found && passed) {
      EXPECT_GE(*found, *passed);
      EXPECT_LE(*found, *passed + scan::TimeShare::LOOKS_PER_READ);
    }
    const std::size_t looks = found.value_or(LOOKS);
    EXPECT_LE(asks, 1 + looks / scan::TimeShare::LOOKS_PER_READ) << looks << " looks";
    EXPECT_EQ(time.found_spent(), found.has_value());
  }
}

// A cold scan of a folder of fonts asks for the scanning thread's processor time at most twice a
// file: when the file's share begins, and once its share could be spent. The steady clock given is
// the thread's processor time itself, which the real one only ever runs ahead of, so the count is
// the same however loaded the machine is.
TEST(Scan, AColdScanAsksForTheThreadsProcessorTimeAtMostTwiceAFontFile) {
  Machine m;
  std::size_t files = 0;
  for (int i = 0; i < 40; ++i, ++files)
    m.font(m.system() / ("f" + std::to_string(i % 4)) / ("Face" + std::to_string(i) + ".ttf"),
           "Face " + std::to_string(i));
  std::vector<fb::Font> styles;
  for (int i = 0; i < 64; ++i) styles.push_back(fb::simple("Many Styles", "Style " + std::to_string(i)));
  m.dir.write("usr/share/fonts/many-styles.ttc", fb::collection(styles));
  ++files;
  m.dir.write("usr/share/fonts/notes.txt", "no font");
  auto asks = std::make_shared<std::atomic<std::size_t>>(0);
  const scan::Clock processor = [asks] {
    ++*asks;
    return scan::thread_time();
  };
  auto catalog = cat::Catalog::with_font_service(
      std::make_shared<cat::Catalog>(m.font_env(), &scan::thread_time, processor), false);
  catalog->scan_now(false);
  EXPECT_EQ(catalog->scanned_faces().size(), 40 + 64U);
  EXPECT_GE(asks->load(), files) << "each file's share begins at the processor time";
  EXPECT_LE(asks->load(), 2 * files);
}

// Faces of 4,096 accented CFF glyphs whose parts are listed last in their charset, and a collection
// of 256 such faces on table directories of their own, made by the toolkit's fixture script: each
// face's charset is read once, counted in the file's share, so every face is listed beside the good
// family in a moment, well within the share. Bounded, so a regression (minutes of reads) fails.
TEST(Scan, AccentedCffFacesAreListedWithinTheirFilesShare) {
  if (tovrin_test_support::ran_bounded("Scan.AccentedCffFacesAreListedWithinTheirFilesShare", {3072, 60})) return;
  Machine m;
  m.font(m.system() / "Acme.ttf", "Acme");
  const fs::path user = m.dir / "home/.local/share/fonts";
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(user, "--accented-cff"));
  auto c = m.catalog();
  EXPECT_EQ(families(*c->snapshot()), (std::vector<std::string>{"Accented Test Regular", "Acme Regular"}));
  std::map<fs::path, std::size_t> files;
  for (const auto& f : c->scanned_faces()) ++files[f.path.value_or(fs::path()).filename()];
  EXPECT_EQ(files,
            (std::map<fs::path, std::size_t>{
                {"Acme.ttf", 1}, {"accented-cff.otf", 1}, {"accented-cff-ranges.otf", 1}, {"accented-cff.ttc", 256}}));

  const std::string bytes = tovrin_test_support::read_file(user / "accented-cff.ttc");
  scan::FileWork work;
  std::uint32_t drawn = 0;
  for (std::uint32_t i = 0; i < 256 && scan::face_opens(bytes, i, nullptr, &work); ++i) ++drawn;
  EXPECT_EQ(drawn, 256U);
  EXPECT_FALSE(work.spent()) << work.steps << " steps";
  EXPECT_GE(work.steps, 256U * 4095) << "each face's charset read, an entry a step";
}

// Twenty copies of a CID-keyed face whose 256 Font DICTs all name one Private DICT of 1 MiB, made by
// the toolkit's fixture script, beside a good family: FreeType would parse that DICT once for each
// Font DICT, seconds to open each copy, so each is measured from its own tables and refused before
// FreeType is asked, and the first scan lists the family in a moment (the face is refused from
// bytes alike). Their verdicts stay in the catalog's cache while their lengths and times do: the
// copies rewritten as a good face of the same length, their times set back, are not read again, as
// one given a new time is. Bounded, so a regression (a minute of opens) fails.
TEST(Scan, CffFacesWhoseOpenCostsSecondsAreRefusedUnopenedAndNotReadAgain) {
  if (tovrin_test_support::ran_bounded("Scan.CffFacesWhoseOpenCostsSecondsAreRefusedUnopenedAndNotReadAgain",
                                       {3072, 30}))
    return;
  Machine m;
  m.font(m.system() / "Acme.ttf", "Acme");
  TempDir made;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(made.path(), "--shared-private"));
  const std::string costly = tovrin_test_support::read_file(made / "shared-private.otf");
  std::vector<fs::path> copies;
  for (int i = 1; i <= 20; ++i)
    copies.push_back(m.dir.write("home/.local/share/fonts/shared-private-" + std::to_string(i) + ".otf", costly));
  auto c = m.catalog();
  c->scan_now(false);
  EXPECT_EQ(families(*c->snapshot()), (std::vector<std::string>{"Acme Regular"}));
  const auto added = c->add_bytes(costly, scan::Source::Memory);
  ASSERT_FALSE(added) << "nor is it opened from bytes, as the font store checks them";
  EXPECT_EQ(added.error().kind, cat::FontFileError::Kind::NotAFont);

  std::string good = fb::simple("Read Again").bytes();
  ASSERT_LT(good.size(), costly.size());
  good.resize(costly.size(), '\0');
  for (const auto& copy : copies) {
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    m.dir.write(copy.lexically_relative(m.dir.path()), good);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  }
  c->rescan();
  EXPECT_EQ(families(*c->snapshot()), (std::vector<std::string>{"Acme Regular"})) << "no copy is read again";
  set_time(copies.front(), 1'000'000'000);
  c->rescan();
  EXPECT_EQ(families(*c->snapshot()), (std::vector<std::string>{"Acme Regular", "Read Again Regular"}));
}

// Faces whose open alone FreeType pays dearly, made by the toolkit's fixture script, beside a good
// family: 256 Font DICTs naming one Private DICT of 65,535 subroutines (FreeType loads them for each,
// 257 MB), a CFF2 store whose 8,192 data offsets name one data of 65,535 region indices (2 GB), and
// 65,535 `cmap` records naming one subtable of 65,536 groups (5 s). Each is measured from its own
// tables and refused before FreeType is asked, in the scan of the user's fonts and from bytes, as
// the font store checks them; 2,048 subroutines shared alike (8 MB) are listed. Bounded, so a
// regression (gigabytes and seconds of opens) fails.
TEST(Scan, FacesWhoseOpenCostsFreeTypeDearlyAreRefusedUnopened) {
  if (tovrin_test_support::ran_bounded("Scan.FacesWhoseOpenCostsFreeTypeDearlyAreRefusedUnopened", {3072, 30})) return;
  Machine m;
  m.font(m.system() / "Acme.ttf", "Acme");
  const fs::path user = m.dir / "home/.local/share/fonts";
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(user, "--costly-open"));
  auto c = m.catalog();
  c->scan_now(false);
  EXPECT_EQ(families(*c->snapshot()), (std::vector<std::string>{"Acme Regular", "Few Subroutines Test Regular"}));
  for (const char* file : {"shared-subrs.otf", "shared-regions.otf", "many-encodings.ttf"}) {
    const auto added = c->add_bytes(tovrin_test_support::read_file(user / file), scan::Source::Memory);
    ASSERT_FALSE(added) << file;
    EXPECT_EQ(added.error().kind, cat::FontFileError::Kind::NotAFont) << file;
  }
}

// The machine's own fonts are listed as each of their faces is when it is looked at alone: no real
// file comes near its share of work, and faces that share their glyph tables are what each is.
TEST(Scan, EveryFaceOfTheMachinesFontsIsListedAsItIsAlone) {
  std::size_t files = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec || !it->is_regular_file() || !scan::is_font_file(it->path())) continue;
    SCOPED_TRACE(it->path().string());
    const std::string bytes = tovrin_test_support::read_file(it->path());
    std::map<std::uint32_t, std::size_t> listed;
    for (const auto& f : scan::file_faces(it->path(), scan::Source::System)) ++listed[f.info.index];
    std::map<std::uint32_t, std::size_t> alone;
    std::set<std::string_view> directories;
    for (std::uint32_t i = 0; i < scan::MAX_COLLECTION_FACES; ++i) {
      const auto font = scan::Font::open(bytes, i);
      if (!font) break;
      // Faces at one offset are one face.
      if (bytes.starts_with("ttcf") && !directories.insert(std::string_view(bytes).substr(12 + 4 * i, 4)).second)
        continue;
      auto of = scan::font_faces(*font, scan::OutlineKind::Glyf, i, it->path(), scan::Source::System);
      if (!of.empty() && scan::face_opens(bytes, i, &of)) alone[i] = of.size();
    }
    EXPECT_EQ(listed, alone);
    ++files;
  }
  EXPECT_GT(files, 100U) << "Debian's font packages are installed";
}

TEST(Scan, ReadFacesOfOneFile) {
  Machine m;
  auto p = m.font(m.dir / "x/Acme.ttf", "Acme", "Bold");
  auto infos = cat::read_faces(p, scan::Source::Store);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].style, "Bold");
  EXPECT_EQ(infos[0].source, scan::Source::Store);
  EXPECT_TRUE(cat::read_faces(m.dir / "nothing.ttf", scan::Source::Store).empty());
}

TEST(Scan, FontServiceListsFontsOutsideTheFolders) {
  Machine m;
  auto outside = m.dir / "elsewhere";
  // No extension: only the font service can name it.
  fs::create_directories(outside);
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", outside / "servicefont");
  auto conf = m.dir.write("fonts.conf", "<fontconfig><dir>" + outside.string() + "</dir></fontconfig>");
  tovrin_test_support::ScopedEnv fc("FONTCONFIG_FILE", conf.string());
  tovrin_test_support::ScopedEnv store("TOVRIN_FONT_STORE", (m.dir / "nostore").string());

  auto off = m.catalog();
  EXPECT_TRUE(off->scanned_faces().empty());
  {
    auto& shared = tovrin_font_catalog::system::imp::shared();
    std::lock_guard lock(shared.lock);
    EXPECT_FALSE(shared.collection);
  }
  auto on = cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(m.font_env()), true);
  on->snapshot();
  // The service's answer comes in by a scan of its own.
  ASSERT_TRUE(eventually([&] { return on->revision() == 2; }, SCANNED));
  auto faces = on->scanned_faces();
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].family, "DejaVu Sans");
  EXPECT_EQ(faces[0].path, outside / "servicefont");
}

// A font the font service never finishes reading (a FIFO named like a font file holds its open
// until a writer comes) stalls only the service: the catalog's own walk lists the good fonts beside
// it at once, other scans go on, and the service's fonts come in when it answers at last.
TEST(Scan, AFontTheServiceCannotFinishLeavesTheGoodFontsListed) {
  Machine m;
  const fs::path user_fonts = m.dir / "home/.local/share/fonts";
  m.font(user_fonts / "Acme.ttf", "Acme");
  m.font(m.system() / "Bcme.ttf", "Bcme", "Bold");
  const fs::path stall = user_fonts / "Stall.ttf";
  ASSERT_EQ(::mkfifo(stall.c_str(), 0644), 0);
  const fs::path outside = m.dir / "elsewhere";
  fs::create_directories(outside);
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", outside / "servicefont");
  auto conf = m.dir.write("fonts.conf", "<fontconfig><dir>" + user_fonts.string() + "</dir><dir>" + outside.string() +
                                            "</dir><cachedir>" + (m.dir / "cache").string() + "</cachedir></fontconfig>");
  tovrin_test_support::ScopedEnv fc("FONTCONFIG_FILE", conf.string());
  tovrin_test_support::ScopedEnv store("TOVRIN_FONT_STORE", (m.dir / "nostore").string());

  auto on = cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(m.font_env()), true);
  cat::Catalog::scan_in_background(on);
  ASSERT_TRUE(eventually([&] { return on->first_scan_done(); }, SCANNED));
  EXPECT_EQ(families(*on->snapshot()), (std::vector<std::string>{"Acme Regular", "Bcme Bold"}));

  // Scans of this catalog and of another that asks the service too are never held by it.
  auto rescanned = std::make_shared<std::atomic<bool>>(false);
  auto other = cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(m.font_env()), true);
  std::thread([on, other, rescanned] {
    on->rescan();
    other->rescan();
    *rescanned = true;
  }).detach();
  ASSERT_TRUE(eventually([&] { return rescanned->load(); }, SCANNED));
  EXPECT_EQ(families(*other->snapshot()), (std::vector<std::string>{"Acme Regular", "Bcme Bold"}));
  EXPECT_FALSE(lists(*on, "DejaVu Sans"));

  // A writer that comes and goes gives the service the end of the FIFO, as often as it opens it.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done) {
      const int fd = ::open(stall.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(5ms);
    }
  });
  // ... until every look the scans asked for is over.
  const auto idle = [] {
    auto& shared = tovrin_font_catalog::system::imp::shared();
    std::lock_guard lock(shared.lock);
    return !shared.asking;
  };
  const bool merged =
      eventually([&] { return lists(*on, "DejaVu Sans") && lists(*other, "DejaVu Sans") && idle(); }, SCANNED);
  done = true;
  writer.join();
  ASSERT_TRUE(merged);
  EXPECT_EQ(families(*on->snapshot()), (std::vector<std::string>{"Acme Regular", "Bcme Bold", "DejaVu Sans Book"}));
  // Nothing was made beside the fonts, and the FIFO is still there.
  EXPECT_TRUE(fs::is_fifo(stall));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(user_fonts)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Acme.ttf", "Stall.ttf"}));
}

// A process that ends while a background scan is inside the font service ends cleanly: the
// service's collection is closed at exit only once the scan lets go of it.
TEST(Scan, ExitDuringABackgroundScanOfTheFontService) {
  Machine m;
  auto many = m.dir / "many";
  fs::create_directories(many);
  for (int i = 0; i < 150; ++i)
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", many / ("f" + std::to_string(i) + ".ttf"));
  auto conf = m.dir.write("fonts.conf", "<fontconfig><dir>" + many.string() + "</dir><cachedir>" +
                                            (m.dir / "cache").string() + "</cachedir></fontconfig>");
  tovrin_test_support::ScopedEnv fc("FONTCONFIG_FILE", conf.string());
  tovrin_test_support::ScopedEnv store("TOVRIN_FONT_STORE", (m.dir / "nostore").string());
  for (const auto wait : {0ms, 5ms, 20ms, 60ms, 120ms}) {
    EXPECT_EXIT(
        {
          auto on = cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(m.font_env()), true);
          cat::Catalog::scan_in_background(on);
          std::this_thread::sleep_for(wait);
          std::exit(0);
        },
        testing::ExitedWithCode(0), "")
        << "exit " << wait.count() << " ms into the scan";
  }
}

TEST(AddBytes, LimitsIdentifiersAndIndex) {
  // The fonts panel's private catalog: no folders, no font service.
  auto owner = cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(env::FontEnv{}), false);
  cat::Catalog& c = *owner;
  auto big = c.add_bytes(std::string(67'108'865, '\0'), scan::Source::Memory);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, cat::FontFileError::Kind::Oversized);
  EXPECT_EQ(big.error().count, 67'108'865u);
  EXPECT_EQ(big.error().limit, 67'108'864u);
  auto junk = c.add_bytes("not a font at all", scan::Source::Memory);
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().kind, cat::FontFileError::Kind::NotAFont);
  EXPECT_EQ(c.revision(), 0u);

  auto first = c.add_bytes(fb::simple("One").bytes(), scan::Source::Memory);
  auto second = c.add_bytes(fb::collection({fb::simple("Two"), fb::simple("Three")}), scan::Source::Memory);
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)[0].memory_id, 0u);
  EXPECT_EQ((*second)[1].memory_id, 1u);
  EXPECT_EQ((*second)[1].index, 1u);
  EXPECT_EQ(c.revision(), 2u);
  EXPECT_EQ(c.snapshot()->faces.size(), 3u);

  cat::AddLimits tight{.max_faces = 3};
  auto over = c.add_bytes(fb::simple("Four").bytes(), scan::Source::Memory, tight);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, cat::FontFileError::Kind::TooManyFaces);
  EXPECT_EQ(over.error().limit, 3u);
}

TEST(Load, SharedBytesForFilesMemoryAndSuitcases) {
  Machine m;
  auto c = m.catalog();
  auto coll = m.dir.write("usr/share/fonts/Pair.ttc", fb::collection({fb::simple("A"), fb::simple("B")}));
  auto faces = c->scanned_faces();
  ASSERT_EQ(faces.size(), 2u);
  auto a = c->load(faces[0]);
  auto b = c->load(faces[1]);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->first.get(), b->first.get());  // one read, one block
  EXPECT_EQ(a->second, 0u);
  EXPECT_EQ(b->second, 1u);
  // While held, the bytes are shared even when the file changed on disk.
  const std::string original = tovrin_test_support::read_file(coll);
  m.dir.write("usr/share/fonts/Pair.ttc", original + "more");
  auto held = c->load(faces[1]);
  ASSERT_TRUE(held);
  EXPECT_EQ(*held->first, original);
  std::weak_ptr<const std::string> weak = a->first;
  a->first.reset();
  b->first.reset();
  held->first.reset();
  EXPECT_TRUE(weak.expired());  // the catalog keeps nothing alive
  auto again = c->load(faces[0]);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->first, original + "more");

  // Concurrent loads of one file share one block.
  again->first.reset();
  std::vector<cat::Bytes> blocks(4);
  std::vector<std::thread> loaders;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    loaders.emplace_back([&, i] { blocks[i] = c->load(faces[i % 2]).value().first; });
  for (auto& t : loaders) t.join();
  for (const auto& block : blocks) EXPECT_EQ(block.get(), blocks[0].get());

  // Memory faces come from their own catalog only.
  auto added = c->add_bytes(fb::simple("Mem").bytes(), scan::Source::Memory);
  ASSERT_TRUE(added);
  auto mem = c->load((*added)[0]);
  ASSERT_TRUE(mem);
  EXPECT_EQ(*mem->first, fb::simple("Mem").bytes());
  cat::Catalog other(env::FontEnv{});
  EXPECT_EQ(other.load((*added)[0]).error().kind, cat::FontFileError::Kind::Gone);
  EXPECT_EQ(other.load(scan::FaceInfo{}).error().kind, cat::FontFileError::Kind::Gone);

  // Suitcase faces get their own font, as face 0.
  std::vector<std::string> three{fb::simple("S0").bytes(), fb::simple("S1").bytes(), fb::simple("S2").bytes()};
  auto suit = m.dir.write("x/Suit", "");
  m.dir.write("x/._Suit", fb::apple_double(fb::resource_fork(three)));
  scan::FaceInfo info;
  info.path = suit;
  info.index = 2;
  auto s2 = c->load(info);
  ASSERT_TRUE(s2);
  EXPECT_EQ(*s2->first, three[2]);
  EXPECT_EQ(s2->second, 0u);
  info.index = 3;
  EXPECT_EQ(c->load(info).error().kind, cat::FontFileError::Kind::NotAFont);
}

TEST(Load, OversizedAndUnreadableFiles) {
  Machine m;
  auto c = m.catalog();
  auto huge = m.dir / "huge.ttf";
  { std::FILE* f = std::fopen(huge.c_str(), "w"); std::fclose(f); }
  fs::resize_file(huge, 536'870'913);  // sparse: nothing is read
  scan::FaceInfo info;
  info.path = huge;
  auto r = c->load(info);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, cat::FontFileError::Kind::Oversized);
  EXPECT_EQ(r.error().count, 536'870'913u);
  EXPECT_EQ(r.error().limit, 536'870'912u);
  info.path = m.dir / "missing.ttf";
  r = c->load(info);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "the font file can't be read: No such file or directory");
}

TEST(Snapshots, FirstScanOnceAndRescans) {
  Machine m;
  m.font(m.system() / "Acme.ttf", "Acme");
  auto c = m.catalog();
  EXPECT_FALSE(c->installed_fonts_changed());
  EXPECT_EQ(c->revision(), 0u);
  std::shared_ptr<const cat::Index> s1, s2;
  std::thread t1([&] { s1 = c->snapshot(); });
  std::thread t2([&] { s2 = c->snapshot(); });
  t1.join();
  t2.join();
  EXPECT_EQ(s1.get(), s2.get());
  EXPECT_EQ(c->revision(), 1u);
  EXPECT_EQ(c->snapshot().get(), s1.get());
  EXPECT_EQ(c->rescan(), 1u);
  EXPECT_EQ(c->revision(), 1u);
  EXPECT_FALSE(c->installed_fonts_changed());

  // Touching a font file leaves its folder alone.
  set_time(m.system() / "Acme.ttf", 1'400'000'000);
  EXPECT_FALSE(c->installed_fonts_changed());
  // A folder created where the scan stamped a missing one.
  fs::create_directories(m.dir / "usr/local/share/fonts");
  EXPECT_TRUE(c->installed_fonts_changed());
  EXPECT_TRUE(c->rescan_if_changed());
  EXPECT_FALSE(c->rescan_if_changed());
  // A folder the scan entered, removed.
  fs::remove_all(m.dir / "usr/local/share/fonts");
  EXPECT_TRUE(c->installed_fonts_changed());
}

TEST(Snapshots, BackgroundScanAndWatch) {
  Machine m;
  m.font(m.system() / "Acme.ttf", "Acme");
  auto c = m.catalog();
  cat::Catalog::scan_in_background(c);
  cat::Catalog::scan_in_background(c);
  auto snap = c->snapshot();  // waits for the first scan if it runs
  EXPECT_EQ(c->revision(), 1u);
  cat::Catalog::scan_in_background(c);  // after the first scan: nothing starts
  EXPECT_EQ(c->revision(), 1u);

  std::atomic<int> calls{0};
  auto stop = cat::Catalog::watch(c, 20ms, [&] { ++calls; });
  m.font(m.system() / "Bcme.ttf", "Bcme");
  EXPECT_TRUE(eventually([&] { return calls.load() >= 1; }, SCANNED));
  EXPECT_EQ(c->snapshot()->faces.size(), 2u);
  stop->store(true);

  // A watch never keeps its catalog alive.
  auto watched = m.catalog();
  std::weak_ptr<cat::Catalog> weak = watched;
  const auto watching = cat::Catalog::watch(watched, 10ms, [] {});
  watched.reset();
  EXPECT_TRUE(weak.expired());
  // Both threads end at their next wake-up, letting go of their stop flags.
  EXPECT_TRUE(eventually([&] { return stop.use_count() == 1 && watching.use_count() == 1; }, SCANNED));
}

TEST(Snapshots, GlobalCatalogIsCreatedOnce) {
  std::shared_ptr<cat::Catalog> a, b;
  std::thread t1([&] { a = cat::Catalog::global(); });
  std::thread t2([&] { b = cat::Catalog::global(); });
  t1.join();
  t2.join();
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->font_env().platform, env::Platform::Unix);
}

TEST(Walk, KeysFoldCaseOnlyWhenAsked) {
  TempDir dir;
  dir.write("fonts/A.ttf", "x");
  dir.write("fonts/a.ttf", "x");
  dir.write("fonts/\xC3\x89t\xC3\xA9.ttf", "x");  // Été
  dir.write("fonts/\xC3\xA9t\xC3\xA9.ttf", "x");  // été
  cat::Walk exact;
  exact.dir(dir / "fonts", scan::Source::System, 0);
  EXPECT_EQ(exact.files.size(), 4u);
  cat::Walk folded;
  folded.fold = true;
  folded.dir(dir / "fonts", scan::Source::System, 0);
  ASSERT_EQ(folded.files.size(), 2u);
  EXPECT_EQ(folded.files[0].path, dir / "fonts/A.ttf");  // sorted by bytes: the first name met wins
  EXPECT_EQ(cat::Walk::key(true, dir / "fonts/A.ttf"), fs::path(env::fold_case((dir / "fonts/a.ttf").string())));
  ASSERT_EQ(folded.stamps.size(), 1u);
  EXPECT_EQ(folded.stamps[0].first, dir / "fonts");
}

}  // namespace catalog_test
