/*
 * Checks where the launcher places its data and cache folders, how a file is replaced as a whole,
 * and how the readers of cached files treat one that is too large. The folder tests set HOME and
 * the path of the executable, the two inputs that decide the result, and expect the Library layout
 * of macOS. The writing tests look at the surrounding folder as well as at the target, because a
 * temporary file left behind counts as a failure. HOME and the current folder belong to the whole
 * process, so a test that changes them does so only for its own duration.
 */
#include "palevo_launcher_native/host/paths.hpp"

#include <sys/stat.h>

#include <atomic>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "palevo_launcher_native/backend.hpp"
#include "source/feed_throttle.hpp"
#include "palevo_launcher_native/source/github_budget.hpp"
#include "documents/hosted_catalog.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/source/github_api.hpp"
#include "palevo_launcher_native/source/source.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace paths_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native::paths;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;
using tovrin_test_support::TempHome;

namespace {

// Uses lstat, so a link would be judged by its own mode and not by that of its target. The mask
// drops the file type and keeps the permission, set-id and sticky bits.
unsigned mode_of(const fs::path& p) {
  struct ::stat st{};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Paths, PerUserFoldersKeepTheMacLayoutUnderHome) {
  TempHome home;
  TempDir bin;
  auto paths = Paths::new_(bin / "launcher");
  ASSERT_TRUE(paths) << paths.error();
  EXPECT_EQ(paths->data, home.path() / "Library/Application Support/Palevo Launcher");
  EXPECT_EQ(paths->cache, home.path() / "Library/Caches/Palevo Launcher");
  EXPECT_FALSE(fs::exists(paths->data)) << "building Paths creates nothing";

  // The nightly channel nests its folders below the release ones, so both channels share the same
  // two roots. The release channel returns the paths unchanged.
  auto developer = Paths::for_channel(*paths, Channel::Nightly);
  EXPECT_EQ(developer.data, home.path() / "Library/Application Support/Palevo Launcher/pre-release/v1");
  EXPECT_EQ(developer.cache, home.path() / "Library/Caches/Palevo Launcher/pre-release/v1");
  EXPECT_EQ(Paths::for_channel(*paths, Channel::Release), *paths);

  EXPECT_EQ(paths->screenshot("tovrin-notes", "main"),
            home.path() / "Library/Caches/Palevo Launcher/screenshots/v1/tovrin-notes/main.jpg");
}

TEST(Paths, WithoutHomeThereIsNoPerUserFolder) {
  tovrin_test_support::ScopedEnv no_home("HOME", std::nullopt);
  TempDir bin;
  auto paths = Paths::new_(bin / "launcher");
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error().text, "no per-user data folder on this system");
  // The resolving constructor fails with the same words, so a caller can treat both alike.
  EXPECT_EQ(Paths::new_resolved(bin / "launcher").error().text, "no per-user data folder on this system");
  EXPECT_EQ(paths.error().kind, ErrorKind::NoFolder);
}

TEST(Paths, PortableMarkerMustBeARegularFileFollowingLinks) {
  TempHome home;
  TempDir bin;
  // The executable is never created: only the folder it would stand in matters.
  const auto exe = bin / "launcher";
  EXPECT_FALSE(portable_root(exe));

  fs::create_directory(bin / "portable.txt");
  EXPECT_FALSE(portable_root(exe)) << "a folder is no marker";
  fs::remove(bin / "portable.txt");

  fs::create_symlink(bin / "missing", bin / "portable.txt");
  EXPECT_FALSE(portable_root(exe)) << "a dangling link is no marker";
  fs::remove(bin / "portable.txt");

  bin.write("elsewhere.txt", "");
  fs::create_symlink(bin / "elsewhere.txt", bin / "portable.txt");
  // A link to an existing regular file counts, even an empty one. The data root then lies beside
  // the executable.
  ASSERT_EQ(portable_root(exe), bin / "PalevoLauncherData");

  // HOME is set at this point, so this also shows that the marker wins over the per-user folders.
  auto paths = Paths::new_(exe);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->data, bin / "PalevoLauncherData" / "data");
  EXPECT_EQ(paths->cache, bin / "PalevoLauncherData" / "cache");
  // Without a known executable there is no folder to look in, and so no portable root.
  EXPECT_FALSE(portable_root(std::nullopt));
}

TEST(Paths, ResolvedFoldersFollowALinkedHome) {
  TempDir real;
  TempDir links;
  fs::create_directories(real / "user/Library/Caches");
  fs::create_symlink(real / "user", links / "home");
  // HOME itself is a link here, and the resolved paths must name the folder behind it.
  tovrin_test_support::ScopedEnv home("HOME", (links / "home").string());
  auto paths = Paths::new_resolved(real / "bin/launcher");
  ASSERT_TRUE(paths);
  // The expected path is made canonical too, because the temporary folder may itself lie behind a
  // link, as /var does on macOS.
  const auto canonical = fs::canonical(real / "user");
  // "Application Support" does not exist yet: only the part that exists is resolved.
  EXPECT_EQ(paths->data, canonical / "Library/Application Support/Palevo Launcher");
  EXPECT_EQ(paths->cache, canonical / "Library/Caches/Palevo Launcher");
}

TEST(Paths, ResolveExistingLeavesDoubtfulPathsAlone) {
  TempDir dir;
  fs::create_directories(dir / "a/b");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  const auto canonical = fs::canonical(dir.path());
  struct Case {
    fs::path given;
    fs::path expected;
  };
  // Only an absolute path without dot components is resolved. For a/b/not/yet the existing a/b is
  // made canonical and not/yet is added back unchanged. A path with .. comes back as given even
  // though it exists, since dropping the dots as text could lead elsewhere when a link is
  // involved. A dangling link also leaves the whole path alone.
  const Case cases[] = {
      {"", ""},
      {"relative/path", "relative/path"},
      {dir / "a/../a/b", dir / "a/../a/b"},
      {dir / "a/./b", dir / "a/./b"},
      {dir / "a/b", canonical / "a/b"},
      {dir / "a/b/not/yet", canonical / "a/b/not/yet"},
      {dir / "dangling/below", dir / "dangling/below"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_existing(c.given), c.expected) << c.given;
}

TEST(WriteAtomic, CreatesTheFolderChainAndLeavesAnOwnerOnlyFile) {
  TempDir dir;
  const auto target = dir / "one/two/state.json";
  ASSERT_TRUE(write_atomic(target, std::string_view("{}")));
  EXPECT_EQ(read_file(target), "{}");
  EXPECT_EQ(mode_of(target), 0600u);

  const auto shared = dir.write("shared.json", "old");
  // The old file is readable by others, and its replacement must not take over that mode: the
  // result is 0600 again.
  fs::permissions(shared, fs::perms(0644));
  ASSERT_TRUE(write_atomic(shared, std::string_view("new")));
  EXPECT_EQ(read_file(shared), "new");
  EXPECT_EQ(mode_of(shared), 0600u);

  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tovrin_tmp")) << "temporary file left: " << entry.path();
  }
}

TEST(WriteAtomic, ReplacesALinkRatherThanFollowingIt) {
  TempDir dir;
  const auto pointed = dir.write("pointed.txt", "keep me");
  fs::create_symlink(pointed, dir / "link.txt");
  // The new file takes the place of the link itself, so the file it pointed to keeps its text.
  ASSERT_TRUE(write_atomic(dir / "link.txt", std::string_view("mine")));
  EXPECT_FALSE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(read_file(dir / "link.txt"), "mine");
  EXPECT_EQ(read_file(pointed), "keep me");
}

TEST(WriteAtomic, FailuresNameTheStepAndLeaveTheTargetAlone) {
  // Neither the root nor an empty path names a file inside some folder, so the write fails before
  // anything is created.
  EXPECT_EQ(write_atomic("/", std::string_view("x")).error().text, "no parent folder");
  EXPECT_EQ(write_atomic("", std::string_view("x")).error().text, "no parent folder");
  EXPECT_EQ(write_atomic("/", std::string_view("x")).error().kind, ErrorKind::NoParent);

  TempDir dir;
  const auto blocker = dir.write("file", "");
  // The path runs through a regular file, so the folder below it can't be made.
  auto below_file = write_atomic(blocker / "sub/state.json", std::string_view("x"));
  ASSERT_FALSE(below_file);
  EXPECT_EQ(below_file.error().kind, ErrorKind::CreateFolder);
  // rfind with position 0 tests for a prefix. The rest of the message is the system's reason,
  // which is left open.
  EXPECT_EQ(below_file.error().text.rfind("couldn't create " + (blocker / "sub").string() + " (", 0), 0u)
      << below_file.error();

  // A folder in the target's place: the rename fails and the folder stays as it was.
  fs::create_directories(dir / "taken/inside");
  auto onto_folder = write_atomic(dir / "taken", std::string_view("x"));
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error().kind, ErrorKind::Replace);
  EXPECT_EQ(onto_folder.error().text.rfind(
                "couldn't replace " + (dir / "taken").string() + " (failed to persist temporary file: ", 0),
            0u)
      << onto_folder.error();
  EXPECT_TRUE(fs::is_directory(dir / "taken/inside"));
  // The two entries are "file" and "taken". A third would be the temporary file of the failed
  // write.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(WriteAtomic, ConcurrentWritersEachLeaveAWholeFile) {
  TempDir dir;
  const auto target = dir / "state.json";
  // The texts differ in both letter and length, so a mixture or a shortened file equals neither of
  // them.
  const std::string a(100'000, 'a'), b(50'000, 'b');
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (const auto* text : {&a, &b, &a, &b}) {
    // text is captured by value because the loop variable changes with each round. What is
    // captured by reference outlives the threads, as they are joined below.
    writers.emplace_back([&, text] {
      for (int i = 0; i < 25; ++i) {
        if (!write_atomic(target, *text)) ++failures;
      }
    });
  }
  for (auto& w : writers) w.join();
  // All 100 writes, four threads with 25 each, must succeed: a writer that loses the race is not
  // an error.
  EXPECT_EQ(failures.load(), 0);
  const auto final_text = read_file(target);
  EXPECT_TRUE(final_text == a || final_text == b);
  // Just the target remains, so no writer left its temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The cache folder's files read at start: one too large to read whole is refused after at most its
// cap, the reader starts from its defaults, and the file is left as it was.
TEST(ReadFile, TheCacheFilesReadAtStartRefuseOnesTooLargeToReadWhole) {
  namespace native = palevo_launcher_native;
  using tovrin_test_support::Unfit;
  struct Case {
    const char* file;
    std::uint64_t cap;
    std::function<bool(const fs::path&)> defaults;  // reads the file at the path; gave the defaults
  };
  const Case cases[] = {
      {"feed.json", native::paths::CACHE_CAP,
       [](const fs::path& p) { return !native::backend::load_feed(p.parent_path(), std::nullopt); }},
      {"feed-throttle.json", native::paths::CACHE_CAP,
       [](const fs::path& p) {
         return native::feed_throttle::FeedThrottle::load(p, 0).saved() == native::feed_throttle::Saved{};
       }},
      {"github-budget.json", native::paths::CACHE_CAP,
       [](const fs::path& p) {
         return native::github_budget::GitHubBudget::load(p, 60).state() == native::github_budget::State{};
       }},
      {"releases.json", native::github_api::ANSWER_CAP,
       [](const fs::path& p) {
         return native::source::GitHubSource(native::github_api::Api::create(native::http::Http::create()), p)
                    .snapshot() == native::source::CacheFile{};
       }},
  };
  // Runs each reader against each kind of oversized file, in a fresh folder every time so that no
  // state carries over.
  for (const auto& c : cases) {
    for (const auto kind : tovrin_test_support::OVERSIZED) {
      SCOPED_TRACE(fmt::format("{}: {}", c.file, tovrin_test_support::name(kind)));
      TempDir dir;
      const auto file = dir / c.file;
      tovrin_test_support::plant(file, kind);
      bool defaults = false;
      // The read limit is the reader's own cap plus 1 MiB of slack for whatever else is read in
      // the meantime.
      const auto run = tovrin_test_support::watched([&] { defaults = c.defaults(file); }, c.cap + (1u << 20),
                                                    std::chrono::seconds(30));
      ASSERT_TRUE(run.returned);
      EXPECT_LE(run.bytes_read, c.cap + (1u << 20));
      // For the link kind a count of zero would mean that the file was turned down unread, so the
      // cap on reading would not have been tried.
      if (kind == Unfit::PagemapLink) {
        EXPECT_GT(run.bytes_read, 0u) << "the file was read";
      }
      EXPECT_TRUE(defaults);
      // The reader must not delete or replace what it refused: a link is still a link and a
      // regular file still a regular file.
      EXPECT_EQ(fs::symlink_status(file).type(),
                kind == Unfit::PagemapLink ? fs::file_type::symlink : fs::file_type::regular);
      if (kind == Unfit::Sparse) {
        EXPECT_EQ(fs::file_size(file), tovrin_test_support::SPARSE_BYTES);
      }
    }
  }
}

TEST(WriteAtomic, RelativeTargetsLandBesideTheCurrentFolder) {
  TempDir dir;
  const auto old = fs::current_path();
  // The current folder is shared by the whole process. It is put back before the first ASSERT,
  // which may leave the test early and would otherwise strand later tests in a deleted folder.
  fs::current_path(dir.path());
  // A bare name has an empty parent path. That has to mean the current folder here, unlike the
  // empty target, which is an error.
  auto written = write_atomic("bare.json", std::string_view("1"));
  auto nested = write_atomic("sub/nested.json", std::string_view("2"));
  fs::current_path(old);
  ASSERT_TRUE(written) << written.error();
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_EQ(read_file(dir / "bare.json"), "1");
  EXPECT_EQ(read_file(dir / "sub/nested.json"), "2");
}

}  // namespace

}  // namespace paths_test
