/*
 * Checks how an executable's path is classified: an app bundle, a standalone file, or nothing that
 * may update itself. Most tests build a small tree in a temporary folder, ask about a path in it,
 * then change one thing and ask again, so the order of steps inside a test matters. The later
 * tests need root: they hand files to another user and run a separate probe program as that user,
 * because root's own access would hide a missing write permission. The remaining ones cover the
 * share folder walk and the version override variables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>

#include "tovrin_update/self_update/detect.hpp"
#include "tovrin_update/plist.hpp"

namespace detect_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_update;
using namespace tovrin_update::self_update;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

const app::App LAUNCHER{.id = "palevo-launcher", .name = "Palevo Launcher", .repo = "o/r"};

// The id is inserted without XML escaping, so it must not contain markup characters.
std::string info_plist(const std::string& id) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>" +
         id + "</string></dict></plist>\n";
}

// The executable has the same name in each bundle made here, so two bundles differ only in their
// location and identifier.
fs::path make_bundle(const TempDir& dir, const fs::path& at, const std::string& id) {
  dir.write(at / "Contents" / "Info.plist", info_plist(id));
  const auto exe = dir.write(at / "Contents" / "MacOS" / "palevo-launcher", "#!/bin/sh\n");
  return exe;
}

TEST(CurrentAt, AppBundleOfOurOwnIdentifier) {
  TempDir dir;
  const auto exe = make_bundle(dir, "Applications/Palevo Launcher.app", "ai.brevant.palevo-launcher");
  // The expected path is made canonical because the temporary folder may itself be reached through
  // a link.
  EXPECT_EQ(detect::current_at(LAUNCHER, exe, false),
            Install(MacApp{fs::canonical(dir / "Applications" / "Palevo Launcher.app")}));

  // A foreign bundle gives none, writable or not.
  const auto foreign = make_bundle(dir, "Applications/Other.app", "org.example.other");
  EXPECT_EQ(detect::current_at(LAUNCHER, foreign, false), std::nullopt);
  // A broken property list makes the bundle foreign too.
  dir.write("Applications/Broken.app/Contents/Info.plist", "<plist><dict><key>");
  const auto broken = dir.write("Applications/Broken.app/Contents/MacOS/x", "");
  EXPECT_EQ(detect::current_at(LAUNCHER, broken, false), std::nullopt);
  // So does one too large to read whole, told after at most the cap; a FIFO is never waited on.
  constexpr std::uint64_t CAP = tovrin_update::plist::MAX_INFO_PLIST_BYTES;
  // This is the bundle accepted at the start of the test. Its property list is overwritten from
  // here on, so `exe` stays the same and only the list can turn the answer into none.
  const auto plist = dir / "Applications/Palevo Launcher.app/Contents/Info.plist";
  for (const auto kind : tovrin_test_support::OVERSIZED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    tovrin_test_support::plant(plist, kind);
    std::optional<Install> found;
    // The allowance is the cap plus 1 MiB (1u << 20 is 1,048,576 bytes), which leaves room for
    // reads other than the property list.
    const auto run = tovrin_test_support::watched([&] { found = detect::current_at(LAUNCHER, exe, false); },
                                                  CAP + (1u << 20), std::chrono::seconds(30));
    // `found` starts out empty, so the nullopt check below would also pass if the call had not
    // finished. This check rules that out.
    EXPECT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, CAP + (1u << 20));
    EXPECT_EQ(found, std::nullopt);
  }
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would hang
  // here.
  tovrin_test_support::plant(plist, tovrin_test_support::Unfit::Fifo);
  std::optional<Install> found;
  EXPECT_TRUE(tovrin_test_support::watched([&] { found = detect::current_at(LAUNCHER, exe, false); }, 1u << 20,
                                           std::chrono::seconds(10), plist)
                  .returned);
  EXPECT_EQ(found, std::nullopt);
}

TEST(CurrentAt, PackageManagersAndTranslocation) {
  for (const char* p : {"/opt/homebrew/bin/palevo-launcher", "/nix/store/x/bin/palevo-launcher", "/usr/local/Cellar/p/bin/x"})
    EXPECT_EQ(detect::current_at(LAUNCHER, p, false), std::nullopt) << p;
  // Components are compared, not text: "/nixos" is not "/nix".
  EXPECT_EQ(detect::current_at(LAUNCHER, "/nixos-missing/palevo-launcher", false), std::nullopt);  // missing file
  // macOS can run a quarantined app from a randomized read-only location like this one, which is
  // not where the app is installed.
  EXPECT_EQ(detect::current_at(LAUNCHER, "/private/var/folders/ab/T/AppTranslocation/X/d/Palevo Launcher.app", false),
            std::nullopt);
}

TEST(CurrentAt, StandaloneExecutable) {
  TempDir dir;
  const auto exe = dir.write("opt/palevo/palevo-launcher", "binary");
  EXPECT_EQ(detect::current_at(LAUNCHER, exe, false), Install(Standalone{fs::canonical(exe)}));
  // Through a link, the real file counts.
  fs::create_symlink(exe, dir / "link");
  EXPECT_EQ(detect::current_at(LAUNCHER, dir / "link", false), Install(Standalone{fs::canonical(exe)}));
  // These two values are built by hand and need no detection: a standalone file maps to the tar.gz
  // package, while a package install reports the kind it carries.
  EXPECT_EQ(package_kind(Install(Standalone{exe})), platform::PackageKind::TarGz);
  EXPECT_EQ(package_kind(Install(PackageInstall{exe, platform::PackageKind::Rpm})), platform::PackageKind::Rpm);
  // A folder is not an executable.
  EXPECT_EQ(detect::current_at(LAUNCHER, dir / "opt", false), std::nullopt);
}

TEST(CurrentAt, DevelopmentBuildsUnlessOverridden) {
  TempDir dir;
  // One source tree layout: files with their content, extra empty folders, and the executable, all
  // relative to a fresh temporary folder.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> folders;
    std::string exe;
  };
  // In the last case the listed binary is "debug/palevo-launcher" below the build directory "/b",
  // and the executable has that same tail below "ws", the folder holding "Testing". The target
  // directory does not contain the listed path, so the match has to come from the build directory.
  // The malformed "bad" entry must not stop the valid one from being found.
  const Case cases[] = {
      {"build info at the top", {{"build/CMakeCache.txt", ""}}, {}, "build/sub/palevo-launcher"},
      {"profile with a lock beside CACHEDIR.TAG", {{"out/CACHEDIR.TAG", ""}, {"out/debug/build.ninja", ""}}, {},
       "out/debug/palevo-launcher"},
      {"profile of three folders, tag one level up",
       {{"t/CACHEDIR.TAG", ""}},
       {"t/x/debug/CMakeFiles", "t/x/debug/deps", "t/x/debug/build"},
       "t/x/debug/palevo-launcher"},
      {"listed by the test archive",
       {{"ws/Testing/archive-metadata.json",
         R"({"build-meta": {"target-directory": "/elsewhere/target", "build-directory": "/b"},
             "binaries": {"t": {"binary-path": "/b/debug/palevo-launcher"}, "bad": 3}} )"}},
       {},
       "ws/debug/palevo-launcher"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps one case's markers from being found by the next.
    TempDir d;
    for (const auto& [f, content] : c.files) d.write(f, content);
    for (const auto& f : c.folders) fs::create_directories(d / f);
    const auto exe = d.write(c.exe, "binary");
    EXPECT_EQ(detect::current_at(LAUNCHER, exe, false), std::nullopt) << c.name;
    // The tree is unchanged and only the last argument differs, so the override alone makes the
    // build acceptable.
    EXPECT_EQ(detect::current_at(LAUNCHER, exe, true), Install(Standalone{fs::canonical(exe)})) << c.name;
  }
  // Markers that don't qualify: a profile lock without CACHEDIR.TAG, a linked or oversized archive.
  TempDir d;
  d.write("a/debug/build.ninja", "");
  EXPECT_TRUE(detect::current_at(LAUNCHER, d.write("a/debug/palevo-launcher", "x"), false));
  // With no build directory given, "/b" is the target directory, and the binary sits directly in
  // it. An executable beside "Testing" would therefore match if this archive were read.
  const std::string archive = R"({"build-meta": {"target-directory": "/b"}, "binaries": {"t": {"binary-path": "/b/palevo-launcher"}}})";
  const auto real = d.write("real.json", archive);
  fs::create_directories(d / "l" / "Testing");
  // The link's target is valid metadata, so the link itself is the only reason to disregard it.
  fs::create_symlink(real, d / "l" / "Testing" / "archive-metadata.json");
  EXPECT_TRUE(detect::current_at(LAUNCHER, d.write("l/palevo-launcher", "x"), false));
  // Trailing spaces are legal in JSON, so the padding changes nothing but the size: 1,048,577
  // bytes is one over 1 MiB and the metadata is disregarded.
  d.write("big/Testing/archive-metadata.json", archive + std::string(1'048'577 - archive.size(), ' '));
  EXPECT_TRUE(detect::current_at(LAUNCHER, d.write("big/palevo-launcher", "x"), false));
  // Exactly 1 MiB is still read, so the limit is inclusive and the executable is recognised as a
  // development build.
  d.write("fits/Testing/archive-metadata.json", archive + std::string(1'048'576 - archive.size(), ' '));
  EXPECT_FALSE(detect::current_at(LAUNCHER, d.write("fits/palevo-launcher", "x"), false));
  // A FIFO in the archive's place is not waited on.
  const auto fifo = d / "fifo" / "Testing" / "archive-metadata.json";
  tovrin_test_support::plant(fifo, tovrin_test_support::Unfit::Fifo);
  const auto in_fifo = d.write("fifo/palevo-launcher", "x");
  std::optional<Install> found;
  EXPECT_TRUE(tovrin_test_support::watched([&] { found = detect::current_at(LAUNCHER, in_fifo, false); }, 1u << 20,
                                           std::chrono::seconds(10), fifo)
                  .returned);
  // Unlike an unreadable property list, which rules a bundle out, unreadable metadata is just a
  // missing marker, so the install still counts.
  EXPECT_TRUE(found);
}

TEST(Current, TheRunningTestIsADevelopmentBuild) {
  // The test binary lives in the CMake build tree.
  EXPECT_FALSE(detect::is_self_updating(LAUNCHER));
  // The first check relies on this variable being unset in the environment. Setting it is the only
  // change between the two answers.
  ScopedEnv dev("TOVRIN_UPDATE_DEV", "");
  EXPECT_TRUE(detect::is_self_updating(LAUNCHER));
}

TEST(Share, PrefixAndWalk) {
  TempDir dir;
  fs::create_directories(dir / "usr" / "share" / "palevo-launcher" / "a" / "b");
  fs::create_directories(dir / "usr" / "bin");
  EXPECT_EQ(detect::prefix_with_share("palevo-launcher", dir / "usr" / "bin"), dir / "usr");
  EXPECT_EQ(detect::prefix_with_share("other", dir / "usr" / "bin"), std::nullopt);
  // The share folder exists, but "sbin" was not created, so the share folder alone does not give a
  // prefix.
  EXPECT_EQ(detect::prefix_with_share("palevo-launcher", dir / "usr" / "sbin"), std::nullopt);

  // A link loop ends; every real folder is read once.
  fs::create_directory_symlink(dir / "usr" / "share" / "palevo-launcher", dir / "usr" / "share" / "palevo-launcher" / "a" / "loop");
  std::vector<fs::path> walked;
  detect::walk_folders(dir / "usr" / "share" / "palevo-launcher", walked);
  EXPECT_EQ(walked.size(), 4u);  // the root, a, b and the link, which is listed but not read again
  EXPECT_EQ(walked.front(), dir / "usr" / "share" / "palevo-launcher");

  const auto exe = dir.write("usr/bin/palevo-launcher", "x");
  EXPECT_TRUE(detect::can_replace_share(LAUNCHER, exe));
  // The looping link is still in the share folder, so detection has to cope with it as well as the
  // direct walk above.
  EXPECT_EQ(detect::current_at(LAUNCHER, exe, false), Install(Standalone{fs::canonical(exe)}));
}

TEST(Versions, PretendVariable) {
  // The id is put in upper case, hyphens become underscores, and "_PRETEND_VERSION" is added.
  EXPECT_EQ(detect::pretend_var("palevo-launcher"), "PALEVO_LAUNCHER_PRETEND_VERSION");
  const app::App other{.id = "my-app"};
  {
    // Both variables are cleared, since either one set outside the test would replace the built-in
    // version.
    ScopedEnv a("MY_APP_PRETEND_VERSION", std::nullopt);
    ScopedEnv b("PALEVO_LAUNCHER_PRETEND_VERSION", std::nullopt);
    EXPECT_EQ(detect::current_version(other, "2.0.0")->to_string(), "2.0.0");
  }
  {
    ScopedEnv a("MY_APP_PRETEND_VERSION", "1.0.0");
    // The app's own variable wins over the version passed in.
    EXPECT_EQ(detect::current_version(other, "2.0.0")->to_string(), "1.0.0");
  }
  {
    ScopedEnv a("MY_APP_PRETEND_VERSION", std::nullopt);
    // The launcher's variable also applies to another app when that app's own is unset. The
    // leading "v" is dropped and the missing patch number becomes zero, so "v1.5" reads as 1.5.0.
    ScopedEnv b("PALEVO_LAUNCHER_PRETEND_VERSION", "v1.5");
    EXPECT_EQ(detect::current_version(other, "2.0.0")->to_string(), "1.5.0");
  }
  {
    ScopedEnv b("PALEVO_LAUNCHER_PRETEND_VERSION", "not a version");
    // A pretend version that can't be parsed is ignored, not reported, and the built-in one is
    // used. If that can't be parsed either, there is no version at all.
    EXPECT_EQ(detect::current_version(LAUNCHER, "2.0.0")->to_string(), "2.0.0");
    EXPECT_EQ(detect::current_version(LAUNCHER, "bad"), std::nullopt);
  }
}

}  // namespace

namespace {

// Used as both user and group id; it must differ from root and own nothing but what the tests hand
// over.
constexpr uid_t NOBODY = 65534;

// What the probe answers for `path` when run as the unprivileged user.
std::string as_nobody(const fs::path& path) {
  // Supplementary groups are cleared too, or the probe would keep those of the root process and
  // could gain access through them. The single quotes keep paths with spaces whole, as in "Palevo
  // Launcher.app", but a path containing a single quote would break the command.
  const auto cmd = fmt::format("setpriv --reuid={0} --regid={0} --clear-groups '{1}' '{2}'", NOBODY,
                               tovrin_test_support::test_path("tovrin_update_detect_probe").string(), path.string());
  // The longest answer, "standalone" with its newline, is 11 bytes, so one read into this buffer
  // is enough.
  std::string out(64, '\0');
  FILE* p = ::popen(cmd.c_str(), "r");
  out.resize(std::fread(out.data(), 1, out.size(), p));
  ::pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // If the probe could not run, this is empty and matches none of the expected answers, so the
  // test fails instead of passing by accident.
  return out;
}

// A folder tree the unprivileged user can reach; building it takes root, as CI runs.
struct OpenDir : TempDir {
  // The other user needs search permission on the root folder; without it no path below could be
  // reached, whatever its own mode.
  OpenDir() { fs::permissions(path(), fs::perms(0755)); }
  static bool possible() { return ::geteuid() == 0; }
  // Only the last folder gets the owner and mode; missing parents are created as root's. Tests
  // therefore make outer folders first when their ownership matters. The mode is set afterwards
  // because the umask could narrow it at creation.
  fs::path folder(const fs::path& rel, unsigned mode, uid_t owner) const {
    const auto p = path() / rel;
    fs::create_directories(p);
    EXPECT_EQ(::chown(p.c_str(), owner, owner), 0);
    fs::permissions(p, fs::perms(mode));
    return p;
  }
  // Folders created on the way to the file stay root's, so the owner given here says nothing about
  // who may replace the file.
  fs::path file(const fs::path& rel, uid_t owner) const {
    const auto p = write(rel, "binary");
    EXPECT_EQ(::chown(p.c_str(), owner, owner), 0);
    fs::permissions(p, fs::perms(0755));
    return p;
  }
};

TEST(Unprivileged, WriteAccessAndStickyOwnership) {
  if (!OpenDir::possible()) GTEST_SKIP() << "needs root to hand files to another user";
  OpenDir d;
  d.folder("ro", 0755, 0);
  // The user owns the file but can't write to its folder. Replacing a file changes the folder's
  // entries, so owning the file is not enough.
  EXPECT_EQ(as_nobody(d.file("ro/palevo-launcher", NOBODY)), "none");
  d.folder("mine", 0755, NOBODY);
  EXPECT_EQ(as_nobody(d.file("mine/palevo-launcher", NOBODY)), "standalone");

  // A sticky shared folder: another user's executable can't be replaced.
  d.folder("shared", 01777, 0);
  // Everyone may write to a 01777 folder, but the sticky bit lets only a file's owner, the
  // folder's owner or root rename or remove it.
  EXPECT_EQ(as_nobody(d.file("shared/palevo-launcher", 0)), "none");
  // A second folder starts without the root-owned executable, so the next answers depend only on
  // what is added below.
  d.folder("shared2", 01777, 0);
  const auto own = d.file("shared2/palevo-launcher", NOBODY);
  EXPECT_EQ(as_nobody(own), "standalone");
  // ... nor can another user's file that belongs with it; a dotted or folder entry doesn't count.
  d.folder("shared2/palevo-launcher-data", 0755, 0);
  d.file("shared2/palevo-launcher-1.2.tar", 0);
  EXPECT_EQ(as_nobody(own), "standalone");
  // This has the executable's name as its prefix, is a regular file and has no dot, so it counts
  // as part of the install. Root owns it, and the sticky bit blocks its replacement.
  d.file("shared2/palevo-launcher-helper", 0);
  EXPECT_EQ(as_nobody(own), "none");
}

TEST(Unprivileged, ShareFoldersAndBundles) {
  if (!OpenDir::possible()) GTEST_SKIP() << "needs root to hand files to another user";
  OpenDir d;
  d.folder("p", 0755, NOBODY);
  d.folder("p/bin", 0755, NOBODY);
  const auto exe = d.file("p/bin/palevo-launcher", NOBODY);
  // No share folder for the app: no share checks.
  EXPECT_EQ(as_nobody(exe), "standalone");
  d.folder("p/share", 0755, NOBODY);
  d.folder("p/share/palevo-launcher", 0755, NOBODY);
  // The folders above it are writable, so this only gives none if the check goes down into
  // subfolders.
  d.folder("p/share/palevo-launcher/locked", 0755, 0);
  EXPECT_EQ(as_nobody(exe), "none");
  // Root still owns the folder, so it is write access that counts here, not ownership.
  fs::permissions(d / "p/share/palevo-launcher/locked", fs::perms(0777));
  EXPECT_EQ(as_nobody(exe), "standalone");
  // A missing "applications" adds the share folder itself, which must be writable.
  ASSERT_EQ(::chown((d / "p/share").c_str(), 0, 0), 0);
  // The app's own share folder is still writable. Only "p/share" changed, and its mode 0755 now
  // gives the user no write access.
  EXPECT_EQ(as_nobody(exe), "none");

  d.folder("Applications", 0755, 0);
  // The bundle's folders are created by root here, so the executable made next is the only part
  // that belongs to the other user.
  d.write("Applications/Palevo Launcher.app/Contents/Info.plist", info_plist("ai.brevant.palevo-launcher"));
  const auto inside = d.file("Applications/Palevo Launcher.app/Contents/MacOS/palevo-launcher", NOBODY);
  // Both the folder holding the bundle and the bundle itself are root's at this point; the steps
  // below hand them over one at a time.
  EXPECT_EQ(as_nobody(inside), "none");
  ASSERT_EQ(::chown((d / "Applications").c_str(), NOBODY, NOBODY), 0);
  // Replacing the bundle also needs write access inside it.
  EXPECT_EQ(as_nobody(inside), "none");
  ASSERT_EQ(::chown((d / "Applications/Palevo Launcher.app").c_str(), NOBODY, NOBODY), 0);
  // "Contents" and "MacOS" still belong to root, so write access is required for the bundle's
  // parent and its top folder, but not deeper.
  EXPECT_EQ(as_nobody(inside), "mac-app");
}

}  // namespace

}  // namespace detect_test
