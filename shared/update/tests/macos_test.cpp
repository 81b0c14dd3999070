#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>

#include <tovrin_test_support/log_capture.hpp>
#include "tovrin_update/install/dmg.hpp"
#include "tovrin_update/install/macos.hpp"
#include "tree.hpp"
#include "tovrin_update/paths.hpp"
#include "tovrin_update/plist.hpp"
#include "tovrin_update/process.hpp"

namespace macos_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_update;
using namespace tovrin_update::install::macos;
using namespace std::chrono_literals;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

// Gives a Detach that ignores the mount path and answers with the same fixed result on each call,
// so close_image can be tested without an image.
Detach detach_result(std::expected<void, Error> r) {
  return [r](const fs::path&) { return r; };
}

std::unexpected<Error> failed(ErrorKind kind, std::string sentence) { return std::unexpected(Error(kind, std::move(sentence))); }

TEST(CloseImage, DetachFailureExtendsOnlyAFailure) {
  TempDir dir;
  fs::create_directories(dir / "mnt");
  tovrin_test_support::LogCapture log;
  auto r = close_image(failed(ErrorKind::Copy, "copy failed"), dir / "mnt",
                       detach_result(failed(ErrorKind::Detach, "busy")));
  // The copy error comes first and keeps its kind; the detach error only adds to the sentence.
  EXPECT_EQ(r.error().text, fmt::format("copy failed; the disk image is still attached at {} (busy)", (dir / "mnt").string()));
  EXPECT_EQ(r.error().kind, ErrorKind::Copy);
  // With a successful install the same detach failure must not turn the result into an error, as
  // the app is already in place.
  r = close_image(std::string("/Applications/X.app"), dir / "mnt", detach_result(failed(ErrorKind::Detach, "busy")));
  EXPECT_EQ(r.value(), "/Applications/X.app");
  EXPECT_THAT(log.messages(), testing::Each(fmt::format("couldn't detach the disk image at {} (busy)", (dir / "mnt").string())));
  // The folder has to stay while the image may still be mounted on it.
  EXPECT_TRUE(fs::exists(dir / "mnt"));
}

TEST(CloseImage, RemovesOnlyAnEmptyMountFolder) {
  TempDir dir;
  fs::create_directories(dir / "empty");
  // One file inside is enough to make the folder removal fail, which must not delete what it
  // holds.
  dir.write("full/left.txt", "x");
  tovrin_test_support::LogCapture log;
  EXPECT_EQ(close_image(std::string("ok"), dir / "empty", detach_result({})).value(), "ok");
  EXPECT_FALSE(fs::exists(dir / "empty"));
  EXPECT_EQ(close_image(failed(ErrorKind::Copy, "bad"), dir / "full", detach_result({})).error().text, "bad");
  EXPECT_TRUE(fs::exists(dir / "full" / "left.txt"));
  // A single line for two calls shows that removing the empty folder logged nothing.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0].message, testing::StartsWith(fmt::format("couldn't remove the empty folder {} (", (dir / "full").string())));
  EXPECT_EQ(log.lines()[0].target, "tovrin_update::install::macos");
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(VersionAccepted, ComparesReleaseNumbersAndPreReleasesOnlyWhenStaged) {
  using tovrin_update::version::parse;
  struct Case {
    const char* staged;
    const char* expected;
    bool accepted;
  };
  // A staged version without a pre-release is compared by numbers alone, so 2.1.0 satisfies an
  // expected 2.1.0-beta.2. A staged pre-release has to match exactly: 2.1.0-beta.2 is refused for
  // plain 2.1.0. Build data after the plus sign doesn't count.
  const Case cases[] = {
      {"2.1.0", "2.1.0-beta.2", true},         {"2.1.0", "2.1.1", false},
      {"2.1.0-beta.1", "2.1.0-beta.2", false}, {"2.1.0-beta.2", "2.1.0-beta.2", true},
      {"2.1.0+build.7", "2.1.0", true},        {"2.1.0-beta.2", "2.1.0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_accepted(parse(c.staged), *parse(c.expected)), c.accepted) << c.staged << " for " << c.expected;
  }
  // A bundle whose version can't be parsed is refused for whatever version was expected.
  EXPECT_FALSE(version_accepted(std::nullopt, *parse("1.0.0")));
}

TEST(SwapIntoPlace, NewCopyReplacesTheOldWithNothingLeftOver) {
  TempDir dir;
  dir.write("Applications/.stage/Lumetto.app/Contents/v", "new");
  // The staging folder sits beside the target, so both are on one file system and a rename can
  // move the bundle.
  fs::path staged = dir.path() / "Applications/.stage/Lumetto.app";
  fs::path target = dir.path() / "Applications/Lumetto.app";

  // No target exists in this first round, so the swap is a plain move. The second round finds a
  // bundle there and has to replace it.
  ASSERT_TRUE(swap_into_place(staged, target));
  EXPECT_EQ(read_file(target / "Contents/v"), "new");

  dir.write("Applications/.stage/Lumetto.app/Contents/v", "newer");
  ASSERT_TRUE(swap_into_place(staged, target));
  EXPECT_EQ(read_file(target / "Contents/v"), "newer");
  // The replaced copy must not remain in the staging folder, where an exchange of the two names
  // would leave it.
  EXPECT_TRUE(entries(dir.path() / "Applications/.stage").empty());
  EXPECT_EQ(entries(dir.path() / "Applications"), (std::vector<std::string>{".stage", "Lumetto.app"}));
}

TEST(SwapIntoPlace, AFailedSwapLeavesTheOldCopyAndNoBackup) {
  TempDir dir;
  dir.write("Applications/Lumetto.app/Contents/v", "old");
  fs::path target = dir.path() / "Applications/Lumetto.app";
  // Nothing was staged, so moving the new copy in fails with ENOENT after a target was found. The
  // local name hides the failed() helper within this test.
  auto failed = swap_into_place(dir.path() / "Applications/.stage/Lumetto.app", target);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "couldn't put the new copy in place (No such file or directory)");
  EXPECT_EQ(read_file(target / "Contents/v"), "old");
  // Neither a backup nor a staging folder may be left beside the restored app.
  EXPECT_EQ(entries(dir.path() / "Applications"), (std::vector<std::string>{"Lumetto.app"}));
}

TEST(LeftoverAge, OneDayOrMore) {
  constexpr std::int64_t NOW = 1'700'000'000;
  // A day is 86400 seconds and the limit counts as old: 86399 is one second short, 86400 is
  // enough.
  EXPECT_FALSE(old_enough(NOW - 86399, NOW));
  EXPECT_TRUE(old_enough(NOW - 86400, NOW));
  // A time in the future, as after a clock change, is not old.
  EXPECT_FALSE(old_enough(NOW + 5, NOW));
  // When the time can't be read the leftover is kept, since its age is unknown.
  EXPECT_FALSE(old_enough(std::unexpected(std::string("gone")), NOW));
  // Subtracting INT64_MIN from NOW doesn't fit in 64 signed bits, so the age must be worked out
  // without that overflow and still come out as old.
  EXPECT_TRUE(old_enough(INT64_MIN, NOW));
}

TEST(ArchiveHelpers, DirectoriesAfterWhatTheyHold) {
  std::vector<std::string> dirs{"a", "a/b/c", "b", "a/b", "a/b\xC3\xA9"};
  // The order is descending, which puts a/b/c ahead of a/b and a/b ahead of a. A folder is thus
  // handled after the folders inside it. The byte 0xC3 must compare as unsigned, above the slash,
  // for the accented name to land before a/b/c.
  std::sort(dirs.begin(), dirs.end(), [](const auto& x, const auto& y) { return install::tree::directory_before(x, y); });
  EXPECT_THAT(dirs, testing::ElementsAre("b", "a/b\xC3\xA9", "a/b/c", "a/b", "a"));
  EXPECT_EQ(install::tree::invalid_entry("eof"), "invalid tar entry (eof)");
  EXPECT_EQ(install::tree::entry_failed("x"), "couldn't unpack archive entry (x)");
  EXPECT_EQ(install::tree::directory_failed("x"), "couldn't unpack archive directory (x)");
}

}  // namespace

namespace {

// A folder of the macOS tool stand-ins, trusting one signer of team ABCDE12345.
struct StandinTools {
  // Must stay the first member: the tool paths and both key paths below are built from it during
  // initialization.
  TempDir dir;
  tovrin_tool_paths::ToolPaths tools = tovrin_tool_paths::ToolPaths::standins(dir.path());
  fs::path key = dir / "signer.key";
  fs::path notary = dir / "notary.key";

  StandinTools() {
    for (const char* name : {"hdiutil", "codesign", "spctl"})
      fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), dir / name);
    kit({"keygen", key.string()});
    kit({"keygen", notary.string()});
    // Doubled braces are fmt escapes for literal JSON braces; the single pairs take the two public
    // keys.
    dir.write("trust.json",
              fmt::format(R"({{"signers": [{{"name": "publisher", "public_key": "{}", "team": "ABCDE12345",
                             "anchor": "apple generic", "leaf_fields": ["1.2.840.113635.100.6.1.13"],
                             "intermediate_fields": ["1.2.840.113635.100.6.2.6"]}}],
                             "notaries": [{{"name": "notary", "public_key": "{}"}}]}})",
                          public_key(key), public_key(notary)));
    dir.write("standins.json", R"({"trust_file": "trust.json", "state_folder": "state"})");
  }

  static std::string public_key(const fs::path& key) {
    const auto pub = read_file(fs::path(key.string() + ".pub"));
    // Cuts trailing newlines, which would be invalid inside a JSON string. For "abc\n" the last
    // other character is at 2, so three characters are kept. With nothing but newlines npos + 1
    // wraps to 0 and the result is empty.
    return pub.substr(0, pub.find_last_not_of("\n") + 1);
  }

  // Signed by the trusted publisher and notarized.
  void sign(const fs::path& bundle) const {
    // Sign only once the bundle's files are complete; changing one afterwards breaks the
    // signature, which the tamper test relies on.
    kit({"sign", "--key", key.string(), "--signer", "publisher", bundle.string()});
    kit({"notarize", "--key", notary.string(), "--notary", "notary", bundle.string()});
  }

  // Runs the kit through the shell with each argument in single quotes, so the space in "Palevo
  // Launcher.app" survives. Arguments must not contain a single quote themselves. A failed
  // ASSERT_EQ returns from this function only, and the caller carries on with the test marked as
  // failed.
  static void kit(const std::vector<std::string>& args) {
    std::string cmd = tovrin_test_support::test_path("macos-standin-kit").string();
    for (const auto& a : args) cmd += " '" + a + "'";
    ASSERT_EQ(std::system((cmd + " >/dev/null").c_str()), 0) << cmd;
  }

  // The bundle lives in the caller's folder, which has to outlast its use. Both files are written
  // before signing so that the signature covers them.
  fs::path signed_bundle(const TempDir& where) const {
    const auto bundle = where / "Palevo Launcher.app";
    where.write("Palevo Launcher.app/Contents/Info.plist",
                "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                "<string>ai.brevant.palevo-launcher</string></dict></plist>");
    where.write("Palevo Launcher.app/Contents/MacOS/palevo-launcher", "binary");
    sign(bundle);
    return bundle;
  }
};

TEST(SignatureStandin, TeamAndDamageAsTheToolReportsThem) {
  StandinTools s;
  TempDir where;
  const auto bundle = s.signed_bundle(where);
  const std::vector<std::string> ids{"ai.brevant.palevo-launcher"};
  const auto run = process_runner();
  EXPECT_TRUE(verify("ABCDE12345", ids, bundle, run, s.tools));
  // Only the team differs from the call above, so the refusal must come from the developer
  // identity check and not from the bundle identifier.
  const auto other = verify("ZZZZZ99999", ids, bundle, run, s.tools);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().kind, CheckKind::Refused);
  EXPECT_THAT(other.error().text, testing::StartsWith("macOS verification did not succeed (developer identity: "));
  where.write("Palevo Launcher.app/Contents/MacOS/palevo-launcher", "tampered");
  // The team is right again, so the changed binary alone causes this failure, and the sentence
  // names the integrity step instead.
  const auto damaged = verify("ABCDE12345", ids, bundle, run, s.tools);
  ASSERT_FALSE(damaged);
  EXPECT_THAT(damaged.error().text, testing::StartsWith("macOS verification did not succeed (signature integrity: "));
  EXPECT_THAT(damaged.error().text, testing::HasSubstr("a sealed resource is missing or invalid"));
}

TEST(CloseImageStandin, DetachesAndRemovesTheMountFolder) {
  StandinTools s;
  TempDir where;
  s.signed_bundle(where);
  const auto image = s.dir / "launcher.dmg";
  // The image is made from the folder around the bundle, so the bundle appears at the top of the
  // mounted volume.
  StandinTools::kit({"make-image", where.path().string(), image.string()});
  const auto mount = s.dir / "mnt";
  ASSERT_TRUE(tovrin_update::process::run(s.tools.path(tovrin_tool_paths::Tool::Hdiutil).string(),
                                          {"attach", "-nobrowse", "-quiet", "-mountpoint", mount.string(), image.string()},
                                          std::chrono::seconds(60)));
  ASSERT_TRUE(fs::exists(mount / "Palevo Launcher.app" / "Contents" / "Info.plist"));
  const Detach with_standin = [&](const fs::path& m) { return detach(m, s.tools); };
  EXPECT_EQ(close_image(std::string("done"), mount, with_standin).value(), "done");
  EXPECT_FALSE(fs::exists(mount));

  // Nothing attached any more: the detach fails and the failure is carried along.
  fs::create_directories(mount);
  tovrin_test_support::LogCapture log;
  // The folder exists but holds no mounted image, so the tool's own error text ends up in
  // parentheses behind the copy failure.
  auto r = close_image(failed(ErrorKind::Copy, "copy failed"), mount, with_standin);
  EXPECT_EQ(r.error().text, fmt::format("copy failed; the disk image is still attached at {} "
                                   "(hdiutil: detach failed - No such file or directory)",
                                   mount.string()));
}

}  // namespace

namespace {

// A stand-in image holding a signed "Palevo Launcher.app" of the given version.
struct Image {
  // Declared before image, whose path is built from this fixture's folder.
  StandinTools s;
  TempDir where;
  fs::path image = s.dir / "launcher.dmg";
  // Adds ditto to the linked tools, then writes, signs and packs the bundle in that order. The
  // image has to come last, as it holds the bundle as it was at packing time.
  explicit Image(const std::string& version = "2.0.0") {
    for (const char* name : {"ditto"}) fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), s.dir / name);
    where.write("Palevo Launcher.app/Contents/Info.plist",
                fmt::format("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                            "<string>ai.brevant.palevo-launcher</string><key>CFBundleShortVersionString</key>"
                            "<string>{}</string></dict></plist>",
                            version));
    where.write("Palevo Launcher.app/Contents/MacOS/palevo-launcher", "new binary");
    s.sign(where / "Palevo Launcher.app");
    StandinTools::kit({"make-image", where.path().string(), image.string()});
  }
  // Gives tools whose paths lead into this object's folder, so the Image must outlive them.
  // Sleeping does nothing here, which keeps retries from slowing the tests.
  tovrin_update::install::macos::Tools tools() const {
    tovrin_update::install::macos::Tools t;
    t.paths = s.tools;
    t.sleep = [](std::chrono::seconds) {};
    return t;
  }
};

// The id turns up in the names of mount and leftover folders, the name in messages, and the
// identifiers decide whether an existing bundle counts as this app's own.
const Bundle LAUNCHER{.id = "palevo-launcher", .names = {"Palevo Launcher"}, .identifiers = {"ai.brevant.palevo-launcher"}};

// The launcher's own update: over exactly the running bundle, by the maker's team.
Request over(const fs::path& image, const fs::path& bundle, const fs::path& cache,
             std::optional<tovrin_update::version::Version> version = std::nullopt,
             std::string team = "ABCDE12345") {
  // Without a version, the bundle's version isn't held against an expected one. Approval to
  // replace a foreign app starts out empty, and a test that wants it sets it on the returned
  // request.
  return Request{.app = LAUNCHER,
                 .image = image,
                 .cache = cache,
                 .target = bundle,
                 .folder = bundle.parent_path(),
                 .replace_approved = std::nullopt,
                 .team = std::move(team),
                 .version = std::move(version)};
}

// An unsigned 1.0.0 bundle alone in its own folder. Tests count the entries of that folder:
// exactly one afterwards means no staging folder or backup was left.
struct OldBundle {
  TempDir apps;
  fs::path bundle = apps / "Palevo Launcher.app";
  OldBundle() {
    apps.write("Palevo Launcher.app/Contents/Info.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
               "<string>ai.brevant.palevo-launcher</string><key>CFBundleShortVersionString</key>"
               "<string>1.0.0</string></dict></plist>");
    apps.write("Palevo Launcher.app/Contents/MacOS/palevo-launcher", "old binary");
  }
};


TEST(DiskImageInstall, InstallsOverTheOldBundleWithSignatureAndVersionChecks) {
  Image img;
  OldBundle old;
  TempDir cache;
  const tovrin_update::paths::Paths paths{cache / "data", cache / "cache"};
  const Reporter reporter{std::make_shared<http::Stop>(), {}};
  // The image's default version is 2.0.0, so this request passes the version check as well as the
  // signature check.
  auto done = install_dmg(over(img.image, old.bundle, paths.cache, tovrin_update::version::parse("2.0.0")), reporter,
                          img.tools());
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(*done, old.bundle.string());
  EXPECT_EQ(read_file(old.bundle / "Contents/MacOS/palevo-launcher"), "new binary");
  // Nothing left beside the bundle, and the mount folder is gone and detached.
  EXPECT_EQ(std::distance(fs::directory_iterator(old.apps.path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_empty(paths.cache));
}

TEST(DiskImageInstall, RefusalsKeepTheOldBundle) {
  struct Case {
    std::string team;
    std::optional<tovrin_update::version::Version> version;
    std::string sentence_start;
  };
  // Each row spoils one thing: a team that didn't sign, an empty team, and a version the image
  // doesn't hold, since it carries 2.0.0.
  const std::vector<Case> cases{
      {"ZZZZZ99999", std::nullopt, "macOS verification did not succeed (developer identity: "},
      {"", std::nullopt, "no valid macOS signing team is configured, so the app wasn't installed"},
      {"ABCDE12345", tovrin_update::version::parse("2.1.0"), "the app inside isn't version 2.1.0, so it wasn't installed"},
  };
  Image img;
  for (const auto& c : cases) {
    // The old bundle and cache are new for each row, so one refusal can't hide damage done by
    // another. The image is only read and can be shared.
    OldBundle old;
    TempDir cache;
    const tovrin_update::paths::Paths paths{cache / "data", cache / "cache"};
    auto done = install_dmg(over(img.image, old.bundle, paths.cache, c.version, c.team),
                            Reporter{std::make_shared<http::Stop>(), {}}, img.tools());
    ASSERT_FALSE(done);
    EXPECT_THAT(done.error().text, testing::StartsWith(c.sentence_start));
    EXPECT_EQ(read_file(old.bundle / "Contents/MacOS/palevo-launcher"), "old binary");
    EXPECT_EQ(std::distance(fs::directory_iterator(old.apps.path()), fs::directory_iterator()), 1);
  }
}

TEST(DiskImageInstall, ACorruptImageIsRefusedAfterEveryAttempt) {
  Image img;
  OldBundle old;
  TempDir cache;
  img.s.dir.write("broken.dmg", "not an image");
  const tovrin_update::paths::Paths paths{cache / "data", cache / "cache"};
  int waits = 0;
  auto tools = img.tools();
  // Counts the waits instead of sleeping, which makes the number of retries visible.
  tools.sleep = [&](std::chrono::seconds) { ++waits; };
  auto done = install_dmg(over(img.s.dir / "broken.dmg", old.bundle, paths.cache),
                          Reporter{std::make_shared<http::Stop>(), {}}, tools);
  ASSERT_FALSE(done);
  EXPECT_THAT(done.error().text, testing::StartsWith("couldn't open the disk image: "));
  // Pins how often the install waits before giving up, so a changed retry schedule has to be
  // matched here.
  EXPECT_EQ(waits, 6);
  EXPECT_EQ(read_file(old.bundle / "Contents/MacOS/palevo-launcher"), "old binary");
  // The mount folder must go even though nothing was ever attached to it.
  EXPECT_TRUE(fs::is_empty(paths.cache));
}

TEST(DiskImageInstall, AnotherAppAtTheDestinationIsNotOverwritten) {
  Image img;
  OldBundle old;
  // Overwrites only the property list. Its identifier isn't among LAUNCHER's, so the bundle counts
  // as another app despite having the same file name.
  old.apps.write("Palevo Launcher.app/Contents/Info.plist",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                 "<string>com.example.other</string></dict></plist>");
  TempDir cache;
  auto done = install_dmg(over(img.image, old.bundle, cache / "cache"), Reporter{std::make_shared<http::Stop>(), {}},
                          img.tools());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text,
            fmt::format("{} already exists and wasn't installed by Palevo Launcher", old.bundle.string()));
  // Agreeing to replace the other app's copy lets the install take its place, and only there.
  auto approved = over(img.image, old.bundle, cache / "cache");
  // Approval is bound to one path: naming a different bundle still ends in NotOurs, and only the
  // target's own path lets the install go on.
  approved.replace_approved = old.apps / "Elsewhere.app";
  EXPECT_EQ(install_dmg(approved, Reporter{}, img.tools()).error().kind, ErrorKind::NotOurs);
  approved.replace_approved = old.bundle;
  EXPECT_TRUE(install_dmg(approved, Reporter{}, img.tools()));
  EXPECT_EQ(read_file(old.bundle / "Contents/MacOS/palevo-launcher"), "new binary");
}

TEST(DiskImageInstall, ReadBundleTakesTheAppsOwnVersionKeyFirst) {
  TempDir dir;
  dir.write("A.app/Contents/Info.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
            "<string>ai.brevant.palevo-launcher</string><key>Palevo LauncherVersion</key><string>2.1.0-beta.1</string>"
            "<key>CFBundleShortVersionString</key><string>2.1.0</string></dict></plist>");
  // The property list holds both 2.1.0-beta.1 and 2.1.0. The key made of the app's name and
  // "Version" wins, which keeps the pre-release part that the short version lacks.
  auto read = read_bundle(LAUNCHER, dir / "A.app");
  ASSERT_TRUE(read && read->version);
  EXPECT_EQ(*read->version, "2.1.0-beta.1");
  EXPECT_FALSE(read_bundle(LAUNCHER, dir / "missing.app"));
  // One too large to read whole is no bundle of the app's, told after at most the cap.
  constexpr std::uint64_t CAP = tovrin_update::plist::MAX_INFO_PLIST_BYTES;
  for (const auto kind : tovrin_test_support::OVERSIZED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    tovrin_test_support::plant(dir / "A.app/Contents/Info.plist", kind);
    // Starts as true so that a read that never finishes can't pass the last check by accident.
    bool read_one = true;
    // The read may take at most the cap plus 1 MiB of slack and 30 seconds, so reading without a
    // limit fails the test instead of stalling it.
    const auto run = tovrin_test_support::watched([&] { read_one = read_bundle(LAUNCHER, dir / "A.app").has_value(); },
                                                  CAP + (1u << 20), std::chrono::seconds(30));
    EXPECT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, CAP + (1u << 20));
    EXPECT_FALSE(read_one);
  }
}

}  // namespace

namespace {

TEST(DiskImageInstall, AFailedSwapRestoresTheOldBundle) {
  Image img;
  TempDir cache;
  const tovrin_update::paths::Paths paths{cache / "data", cache / "cache"};
  struct Case {
    const char* name;
    // Counting starts at 1 and leaves out calls with flags. With 2 the old copy moves aside and
    // the new one can't move in; with 1 the very first move fails.
    int fail_from;  // the rename calls from which on every plain rename fails
    std::string sentence;
  };
  for (const Case& c : {Case{"new copy can't move in", 2, "couldn't put the new copy in place (Input/output error)"},
                       Case{"old copy can't move aside", 1, "couldn't move the old copy aside (Input/output error)"}}) {
    OldBundle old;
    auto tools = img.tools();
    int plain = 0;
    // Refusing calls with flags forces the install off the atomic exchange and onto two plain
    // renames, where a failure in between has to be undone.
    tools.rename = [&](const fs::path& from, const fs::path& to, unsigned flags) {
      if (flags != 0) {
        errno = EINVAL;  // a file system without exchange
        return -1;
      }
      // Moves out of a path named "old" are let through, because that is how the backup returns.
      // For a limit of 2: move aside is 1 and passes, move in is 2 and fails with EIO, and the
      // restore is 3 but comes from "old".
      if (++plain >= c.fail_from && from.filename() != "old") {
        errno = EIO;
        return -1;
      }
      return ::rename(from.c_str(), to.c_str());
    };
    auto done = install_dmg(over(img.image, old.bundle, paths.cache), Reporter{std::make_shared<http::Stop>(), {}}, tools);
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error().text, c.sentence) << c.name;
    // Holds in both cases: in one the old bundle was never moved, in the other it was moved and
    // brought back.
    EXPECT_EQ(read_file(old.bundle / "Contents/MacOS/palevo-launcher"), "old binary") << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(old.apps.path()), fs::directory_iterator()), 1) << c.name;
  }
  // Without a fault, the fallback road installs too.
  OldBundle old;
  // Keeps only the refusal of flagged calls, so both plain renames succeed and the backup has to
  // be removed afterwards.
  auto tools = img.tools();
  tools.rename = [](const fs::path& from, const fs::path& to, unsigned flags) {
    if (flags != 0) {
      errno = EINVAL;
      return -1;
    }
    return ::rename(from.c_str(), to.c_str());
  };
  auto done = install_dmg(over(img.image, old.bundle, paths.cache), Reporter{std::make_shared<http::Stop>(), {}}, tools);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(old.bundle / "Contents/MacOS/palevo-launcher"), "new binary");
  EXPECT_EQ(std::distance(fs::directory_iterator(old.apps.path()), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

TEST(DiskImageInstall, StaleMountFoldersAreClearedBeforeAttaching) {
  Image img;
  OldBundle old;
  TempDir cache;
  // A child that exits at once and is then waited for yields a process id that no longer belongs
  // to a running process.
  const pid_t gone = ::fork();
  // _exit skips exit handlers and buffered output, which the child would otherwise run and print a
  // second time for the test program.
  if (gone == 0) ::_exit(0);
  int status;
  ::waitpid(gone, &status, 0);
  // The first name carries the ended child's id, the second this process's own. Both are cleared,
  // so a folder from an earlier install in the same process doesn't count as in use.
  const std::vector<std::string> stale{fmt::format("mount-palevo-launcher-{}-17", gone),
                                       fmt::format("mount-palevo-launcher-{}-18", ::getpid())};
  // Three of these don't fit the pattern of two whole numbers: an empty last part, an empty
  // process id and a trailing letter. They must be left alone, as must the well-formed one whose
  // process is running.
  const std::vector<std::string> kept{"mount-palevo-launcher-12-", "mount-palevo-launcher--5",
                                      "mount-palevo-launcher-12-3a", "mount-palevo-launcher-1-9"};
  for (const auto& name : stale) fs::create_directories(cache / "cache" / name);
  for (const auto& name : kept) fs::create_directories(cache / "cache" / name);
  auto done = install_dmg(over(img.image, old.bundle, cache / "cache"), Reporter{std::make_shared<http::Stop>(), {}},
                          img.tools());
  ASSERT_TRUE(done) << done.error();
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(cache / "cache" / name)) << name;
  // Process 1 always runs.
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(cache / "cache" / name)) << name;
}

}  // namespace

namespace {

TEST(DiskImageInstall, LeftoversOfOlderInstallsAreClearedOnlyWhenOldAndAlone) {
  Image img;
  OldBundle old;
  TempDir cache;
  // Builds a leftover staging folder holding an app and, if asked, a second entry. The time is set
  // last, because creating entries in the folder would renew it.
  const auto make = [&](const std::string& name, bool extra, int hours_ago) {
    old.apps.write(name + "/Palevo Launcher.app/Contents/Info.plist", "x");
    if (extra) old.apps.write(name + "/other", "x");
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(hours_ago);
    fs::last_write_time(old.apps / name, when);
  };
  // 25 hours are 90000 seconds, past the 86400 limit, and the app is the sole entry, so this one
  // may go. The next is too young, and the third is old enough but holds something else as well.
  make(".palevo-launcher-ab12CD", false, 25);
  make(".palevo-launcher-young1", false, 1);
  make(".palevo-launcher-extra1", true, 25);
  auto done = install_dmg(over(img.image, old.bundle, cache / "cache"), Reporter{std::make_shared<http::Stop>(), {}},
                          img.tools());
  ASSERT_TRUE(done) << done.error();
  EXPECT_FALSE(fs::exists(old.apps / ".palevo-launcher-ab12CD"));
  EXPECT_TRUE(fs::exists(old.apps / ".palevo-launcher-young1"));
  EXPECT_TRUE(fs::exists(old.apps / ".palevo-launcher-extra1"));
}

}  // namespace

}  // namespace macos_test
