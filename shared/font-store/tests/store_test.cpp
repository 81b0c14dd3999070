/*
 * Checks the font store handle from outside: where its folders are, how its lock behaves, how it
 * saves files and what its errors say. The tests that touch the disk make a FontStore over a
 * temporary folder, call it, then look at that folder directly. The lock tests put a second thread
 * and a separate program against it, because the lock has to hold in both cases. Error messages
 * are compared word for word or by their opening words, so a change of wording in the store shows
 * up here.
 */
#include "tovrin_font_store/store.hpp"

#include <tovrin_font_catalog/env.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace tovrin_font_store::store {
namespace store_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

TEST(StoreHandle, OpeningCreatesNothingAndTheFirstLockMakesFolderAndLockFile) {
  TempDir dir;
  tovrin_font_catalog::env::FontEnv env;
  env.platform = tovrin_font_catalog::env::Platform::Unix;
  env.home = dir / "home";
  env.store_override = dir / "deep/store";
  auto store = FontStore::for_user(env);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->root, dir / "deep/store");
  // The check is on "deep", not "deep/store", so creating even the parent folder would fail the
  // test.
  EXPECT_FALSE(fs::exists(dir / "deep"));
  EXPECT_FALSE(fs::exists(dir / "home"));
  ASSERT_TRUE(std::holds_alternative<os_fonts::OsFontFolder>(store->os_folder));
  EXPECT_EQ(std::get<os_fonts::OsFontFolder>(store->os_folder).path, dir / "home/.local/share/fonts/Tovrin");

  {
    auto held = store->lock();
    ASSERT_TRUE(held) << held.error().message();
    EXPECT_TRUE(fs::is_regular_file(dir / "deep/store/.lock"));
    // The lock is held on the file itself and nothing is written into it, so its size stays 0.
    EXPECT_EQ(fs::file_size(dir / "deep/store/.lock"), 0u);
  }
  // Releasing the lock leaves the file behind. If it were deleted, a waiter could lock the removed
  // file while a newcomer locked a new one under the same path, and both would believe they hold
  // the store.
  EXPECT_TRUE(fs::exists(dir / "deep/store/.lock"));

  // A handle made without a user font folder carries the reason as a string in os_folder, in place
  // of the folder.
  auto fresh = FontStore::make(dir / "x", true);
  EXPECT_EQ(std::get<std::string>(fresh.os_folder), "no user font folder was given");
  EXPECT_TRUE(fresh.for_app);
  EXPECT_FALSE(fresh.default_preview_service);
  EXPECT_FALSE(fresh.network_default);
}

TEST(StoreHandle, StoreFolderFromTheEnvironment) {
  TempDir dir;
  {
    // An empty variable counts as not set: the root then falls under HOME instead of becoming an
    // empty path. XDG_DATA_HOME is cleared as well, so that a value from the developer's own
    // session can't move the root out of the temporary folder.
    tovrin_test_support::ScopedEnv empty("TOVRIN_FONT_STORE", "");
    tovrin_test_support::ScopedEnv home("HOME", dir.path().string());
    tovrin_test_support::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    auto env = tovrin_font_catalog::env::FontEnv::from_process();
    auto store = FontStore::for_user(env);
    ASSERT_TRUE(store);
    EXPECT_NE(store->root, fs::path(""));
    EXPECT_TRUE(store->root.string().starts_with(dir.path().string()));
  }
  {
    tovrin_test_support::ScopedEnv relative("TOVRIN_FONT_STORE", "rel/store");
    auto store = FontStore::for_user(tovrin_font_catalog::env::FontEnv::from_process());
    ASSERT_TRUE(store);
    // A relative override is kept as given, not resolved against the current folder.
    EXPECT_EQ(store->root, fs::path("rel/store"));
  }
  // With neither a home folder nor an override set, for_user reports failure instead of choosing a
  // path.
  tovrin_font_catalog::env::FontEnv homeless;
  homeless.platform = tovrin_font_catalog::env::Platform::MacOs;
  EXPECT_FALSE(FontStore::for_user(homeless));
}

TEST(StoreLock, ExistingLockFileIsNeitherTruncatedNorRead) {
  TempDir dir;
  dir.write(".lock", "left by someone");
  auto store = FontStore::make(dir.path(), false);
  // The returned lock is a temporary, so it is taken and released within this statement; the
  // content check below covers both steps.
  ASSERT_TRUE(store.lock());
  EXPECT_EQ(read_file(dir / ".lock"), "left by someone");
}

TEST(StoreLock, SecondThreadWaitsForTheFirst) {
  TempDir dir;
  auto store = FontStore::make(dir.path(), false);
  // Both threads lock through the same store in the same process. A lock that belongs to the
  // process as a whole, such as a POSIX record lock, would let the second thread straight in.
  auto first = store.lock();
  ASSERT_TRUE(first);
  std::atomic<bool> taken{false};
  std::thread second([&] {
    auto held = store.lock();
    EXPECT_TRUE(held);
    taken = true;
  });
  // The pause gives the second thread time to reach lock(). A slow start can't fail the test
  // wrongly, since taken stays false while the first lock is held.
  std::this_thread::sleep_for(150ms);
  EXPECT_FALSE(taken.load());
  { auto release = std::move(*first); }
  // The lock was moved into a scope that has just ended, which released it. Joining before that
  // would leave this thread waiting for the second while the second waits for the lock.
  second.join();
  EXPECT_TRUE(taken.load());
}

// flock(1) is an independent holder of the same advisory lock.
TEST(StoreLock, AnotherProgramHoldingTheLockDelaysUsAndTheWaitIsBounded) {
  TempDir dir;
  fs::create_directories(dir.path());
  const std::string ready = (dir / "ready").string();
  // The trailing & lets system() return at once. The "ready" file is made by the command flock
  // runs, so it appears once the lock is really held. The 0.6 s hold has to outlast the 100 ms
  // wait of the first store below and leave a measurable wait for the second.
  const std::string command = "flock '" + (dir / ".lock").string() + "' -c 'touch " + ready + "; sleep 0.6' &";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(tovrin_test_support::wait_until([&] { return fs::exists(ready); }, [](bool held) { return held; }))
      << "flock never took the lock";

  auto impatient = FontStore::make(dir.path(), false, StoreOptions{.lock_wait = 100ms});
  auto refused = impatient.lock();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Error::Kind::Io);
  EXPECT_EQ(refused.error().message(),
            "locking the font store: another app or task kept the font store busy for more than 0.1 seconds; "
            "try again");

  auto patient = FontStore::make(dir.path(), false, StoreOptions{.lock_wait = 10s});
  const auto start = std::chrono::steady_clock::now();
  auto held = patient.lock();
  ASSERT_TRUE(held) << held.error().message();
  // About 0.5 s of the hold is left after the first store gave up. Asking for just 200 ms allows
  // for the time lost in noticing the "ready" file and in scheduling.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST(StoreLock, FolderThatCannotBeCreated) {
  TempDir dir;
  // A plain file stands where a parent folder is needed, so creating the store fails for every
  // user, root included, which permission bits would not ensure.
  dir.write("file", "x");
  auto store = FontStore::make(dir / "file/store", false);
  auto held = store.lock();
  ASSERT_FALSE(held);
  EXPECT_TRUE(held.error().message().starts_with("creating the font store folder: ")) << held.error().message();
  // Writing needs the folder too and fails at the same step, so the message names the folder and
  // not settings.json.
  auto written = store.write_file("settings.json", "{}");
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().message().starts_with("creating the font store folder: "));
}

TEST(StoreFiles, WriteFileReplacesWholeAndNamesTheFileOnFailure) {
  TempDir dir;
  auto store = FontStore::make(dir / "store", false);
  // The store folder doesn't exist yet; the first write makes it.
  ASSERT_TRUE(store.write_file("a.json", "one"));
  ASSERT_TRUE(store.write_file("a.json", "two"));
  EXPECT_EQ(read_file(dir / "store/a.json"), "two");
  // Folders inside the store are not made on demand, so the write fails, and the message gives the
  // name as it was passed in.
  auto failed = store.write_file("missing/a.json", "x");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("saving missing/a.json: ")) << failed.error().message();
}

TEST(StoreError, DisplayTexts) {
  const std::string long_address = "https://" + std::string(300, 'a');
  struct Case {
    Error error;
    std::string text;
  };
  // Edge cases among these: a download with no attempts still ends in ": "; the size mismatch
  // takes the expected size first (10) and the real one second (12), but prints them the other way
  // round; a file that blocks a copy is "in the way" when it has no font name, and otherwise the
  // name is given.
  const std::vector<Case> cases = {
      {Error::network_off(), "downloading fonts is turned off"},
      {Error::user_only(), "only the user can do this, in the app"},
      {Error::not_https("ftp://x"), "ftp://x is not an https URL"},
      {Error::not_https(long_address), long_address.substr(0, 200) + " is not an https URL"},
      {Error::bad_service_url(long_address),
       long_address.substr(0, 200) + " is not an https URL, or an http URL to 127.0.0.1 or [::1]"},
      {Error::download("Serif-Bold.ttf", {"a.example: HTTP 404", "b.example: timed out"}),
       "downloading Serif-Bold.ttf failed: a.example: HTTP 404; b.example: timed out"},
      {Error::download("x", {}), "downloading x failed: "},
      {Error::rejected("x.ttf", verify::VerifyError{verify::VerifyError::Kind::SizeMismatch, 10, 12}),
       "x.ttf was rejected: the file is 12 bytes, not 10"},
      {Error::not_installed("Serif"), "Serif is not installed"},
      {Error::cancelled(), "cancelled"},
      {Error::message_text("as it stands"), "as it stands"},
      {Error::not_copied({{"/f/a.ttf", std::nullopt}, {"/f/b.ttf", "Serif-Bold"}}),
       "the family can't be copied into your fonts folder: /f/a.ttf is in the way; /f/b.ttf already has the name "
       "Serif-Bold"},
      {Error::ledger_unusable("bad"),
       "the record of fonts copied into your fonts folder (os-fonts.json in the font store) can't be used: bad"},
      {Error::io("saving x", tovrin_atomic::IoError::with_kind(tovrin_atomic::ErrorKind::Other, "disk full")),
       "saving x: disk full"},
      {Error::index(index::IndexError::digest()), index::IndexError::digest().message()},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(StoreNames, SafeFileName) {
  for (const char* ok : {"Serif-Bold.ttf", "Roboto[wdth,wght].ttf", "a", "OFL.txt", "x+y_z.otf"})
    EXPECT_TRUE(safe_file_name(ok)) << ok;
  // Refused are an empty name, a dot at either end, both kinds of path separator, spaces, bytes
  // outside ASCII, control characters and more than 200 characters.
  for (std::string bad : {std::string(), std::string(".hidden"), std::string("end."), std::string("a/b"),
                          std::string("a\\b"), std::string("a b"), std::string("caf\xC3\xA9.ttf"), std::string("a\nb"),
                          std::string(201, 'a'), std::string("..")})
    EXPECT_FALSE(safe_file_name(bad)) << bad;
  // 200 characters is the longest name accepted; the list above has 201 refused.
  EXPECT_TRUE(safe_file_name(std::string(200, 'a')));
}

}  // namespace store_test
}  // namespace tovrin_font_store::store
