#include "nightly/unix.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "nightly_bundle.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace nightly_unix_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native::nightly_unix;
using palevo_launcher_native::nightly_profile::Arch;
using palevo_launcher_native::nightly_profile::Os;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

namespace {

using namespace nightly_bundle;

// Gives success a text of its own, so one comparison covers both outcomes and a failed expectation
// prints the error that came instead.
std::string error_of(const auto& result) { return result ? std::string("(ok)") : result.error().text; }
// The failure's kind; none on success.
std::optional<ErrorKind> kind_of(const auto& result) {
  return result ? std::nullopt : std::optional(result.error().kind);
}

Adapter mac() { return Adapter{"lumetto", "Lumetto", "wendmoor/lumetto", Os::MacOs, Arch::Arm64}; }

TEST(NightlyArchiveChecks, SafeRelativePaths) {
  EXPECT_TRUE(safe_relative("a b/c.d e"));
  // Besides absolute paths, empty parts and dot parts, this refuses names that Windows would read
  // differently: a trailing dot or space, a colon and a backslash.
  for (std::string_view bad : {"", "/a", "a/", "a//b", "./a", "a/../b", "a.", "a ", "a:b", "a\\b"}) {
    EXPECT_EQ(error_of(safe_relative(bad)), UNSAFE.text) << bad;
  }
  // A lone 0xc3 is unfinished UTF-8 and has its own error, separate from that for unsafe paths.
  EXPECT_EQ(error_of(safe_relative("\xc3")), NON_TEXTUAL.text);
  EXPECT_TRUE(notice("OFL-Inter.txt"));
  // A font licence needs a name between the dash and the extension, and the lower-case "license"
  // does not count as a notice.
  EXPECT_FALSE(notice("OFL-.txt"));
  EXPECT_FALSE(notice("license"));
}

TEST(NightlyArchiveChecks, LayoutAllowsOnlyTheBundleShape) {
  Bundle b;
  const auto adapter = mac();
  EXPECT_TRUE(layout(adapter, b.files(), b.names())) << error_of(layout(adapter, b.files(), b.names()));

  // Adds one entry to lists that are otherwise good. A file goes into both files and names, a
  // directory into names only, so the flag decides how layout sees the entry.
  auto with = [&](const std::string& extra, bool as_file) {
    auto files = b.files();
    auto names = b.names();
    if (as_file) files.push_back(extra);
    names.push_back(extra);
    return error_of(layout(adapter, files, names));
  };
  EXPECT_EQ(with(B + "/Contents/Resources/other.icns", true), OUTSIDE_FLAVOR.text);
  // The docs folder may hold a notice file directly, but no folder below it, not even one that
  // contains a notice.
  EXPECT_EQ(with(B + "/Contents/Resources/docs/NOTICE", true), "(ok)");
  EXPECT_EQ(with(B + "/Contents/Resources/docs/sub", false), OUTSIDE_FLAVOR.text);
  EXPECT_EQ(with(B + "/Contents/Resources/docs/sub/NOTICE", true), OUTSIDE_FLAVOR.text);
  EXPECT_EQ(with("Other.app", false), OUTSIDE_FLAVOR.text);
  // The path starts inside the bundle and climbs out of it. It is reported as unsafe, not merely
  // as outside the flavor.
  EXPECT_EQ(with(B + "/Contents/../../escape", true), UNSAFE.text);

  auto files = b.files();
  // A second file beside the program gets its own error instead of the general one for entries
  // outside the flavor.
  files.push_back(B + "/Contents/MacOS/helper");
  EXPECT_EQ(error_of(layout(adapter, files, b.files())), STRAY_TOOL.text);
  // With just one of the two required files present, the error names the one that is missing.
  EXPECT_EQ(error_of(layout(adapter, {PROGRAM}, {PROGRAM})), NO_BADGE.text);
  EXPECT_EQ(error_of(layout(adapter, {BADGE}, {BADGE})), NO_PROGRAM.text);
  auto windows = adapter;
  windows.os = Os::Windows;
  EXPECT_EQ(error_of(layout(windows, b.files(), b.names())), NOT_UNIX.text);
}

TEST(NightlyArchiveChecks, ContentAndStructure) {
  Bundle b;
  const auto adapter = mac();
  EXPECT_TRUE(verify_content(adapter, b.root.path(), b.files()));
  EXPECT_TRUE(verify_structure(adapter, b.root.path(), VERSION)) << error_of(verify_structure(adapter, b.root.path(), VERSION));

  // From here on each step damages the same tree further. The later calls therefore pass only the
  // file they are about, or this executable licence would be reported again.
  fs::permissions(b.root.path() / B / "Contents/Resources/docs/LICENSE", fs::perms::owner_exec, fs::perm_options::add);
  EXPECT_EQ(error_of(verify_content(adapter, b.root.path(), b.files())), EXECUTABLE_RESOURCE.text);
  // The second name raises the badge's link count to 2. Its content is unchanged, but it could now
  // be altered through a path outside the bundle.
  fs::create_hard_link(b.root.path() / BADGE, b.root.path() / "second");
  EXPECT_EQ(error_of(verify_content(adapter, b.root.path(), {BADGE})), NOT_PLAIN.text);

  const auto fifo = b.root.path() / B / "Contents/Resources/docs/NOTICE";
  // Opening a FIFO for reading blocks until a writer appears, so the file type has to be checked
  // before the content is read. mkfifo fails if the path already exists, hence the assertion.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(error_of(verify_content(adapter, b.root.path(), {B + "/Contents/Resources/docs/NOTICE"})), NOT_PLAIN.text);

  // This call replaces the whole mode, so it takes the execute bit away from the program.
  fs::permissions(b.root.path() / PROGRAM, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(error_of(verify_structure(adapter, b.root.path(), VERSION)), PROGRAM_NOT_EXECUTABLE.text);
}

TEST(NightlyArchiveChecks, PropertyListIdentityVersionAndAssociations) {
  Bundle b;
  const auto adapter = mac();
  struct Case {
    std::string plist;
    std::string_view expected;
  };
  // The version has to match in full, so a build suffix such as +b.1 is a mismatch. The keys for
  // URL and document types are refused even with empty arrays: their presence alone counts.
  const std::vector<Case> cases = {
      {info_plist(VERSION), "(ok)"},
      {info_plist("1.2.0-nightly.7+b.1"), IDENTITY_MISMATCH.text},
      {info_plist(VERSION, "<key>CFBundleURLTypes</key><array/>"), IDENTITY_MISMATCH.text},
      {info_plist(VERSION, "<key>CFBundleDocumentTypes</key><array/>"), IDENTITY_MISMATCH.text},
      {R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)", NO_DICTIONARY.text},
  };
  for (const auto& c : cases) {
    b.root.write(PLIST, c.plist);
    EXPECT_EQ(error_of(verify_mac_metadata(adapter, b.root.path(), VERSION)), c.expected) << c.plist;
  }
  // The property list and the expected version agree here, but a beta is not a nightly, so
  // agreement alone is not enough.
  b.root.write(PLIST, info_plist("1.2.0-beta.7"));
  EXPECT_EQ(error_of(verify_mac_metadata(adapter, b.root.path(), "1.2.0-beta.7")), IDENTITY_MISMATCH.text);
  // Both arguments are equal again, and "nightlyx" merely begins with the right word.
  EXPECT_FALSE(exact_full_version("1.2.0-nightlyx.1", "1.2.0-nightlyx.1"));
  // One byte over the limit. The content is not a property list either, so the size error shows
  // that the size is checked before parsing.
  b.root.write(PLIST, std::string(MAX_STATE_BYTES + 1, ' '));
  EXPECT_EQ(error_of(verify_mac_metadata(adapter, b.root.path(), VERSION)), PLIST_TOO_LARGE.text);
}

TEST(NightlyArchiveChecks, ArchiveDigestIgnoresCaseOnly) {
  TempDir tmp;
  tmp.write("a.zip", "abc");
  // The SHA-256 of the three bytes "abc" written above.
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_TRUE(verify_archive_digest(tmp.path() / "a.zip", digest));
  std::string upper = digest;
  // std::toupper is undefined for negative values other than EOF, hence the detour through
  // unsigned char.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_archive_digest(tmp.path() / "a.zip", upper));
  // A digest with 63 digits instead of 64 is reported like a changed archive and has no error of
  // its own.
  EXPECT_EQ(error_of(verify_archive_digest(tmp.path() / "a.zip", digest.substr(1))), ARCHIVE_CHANGED.text);
  tmp.write("a.zip", "abd");
  EXPECT_EQ(error_of(verify_archive_digest(tmp.path() / "a.zip", digest)), ARCHIVE_CHANGED.text);
}

TEST(NightlyArchiveChecks, DirectoryChainsAndProtectedPaths) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "real/inside");
  fs::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
  fs::create_symlink(tmp.path() / "gone", tmp.path() / "dangling");
  // The missing tail is accepted, so a folder can be checked before it is created. A link anywhere
  // in the existing part is refused, as the next line shows.
  EXPECT_TRUE(directory(tmp.path() / "real/inside/missing/deeper"));
  EXPECT_EQ(error_of(directory(tmp.path() / "link/inside")), DIR_ALIAS.text);
  EXPECT_EQ(error_of(directory("relative")), DIR_NOT_ABSOLUTE.text);

  // The temporary folder may itself be reached through a link, so the expected path has to be
  // resolved as well.
  const auto real = fs::canonical(tmp.path() / "real");
  // Unlike directory(), this follows links: link/missing/x becomes real/missing/x, with the
  // missing part appended as it stands.
  EXPECT_EQ(resolved_missing(tmp.path() / "link/missing/x").value(), real / "missing/x");
  // The link's target does not exist, so there is no real location to compare with, and the call
  // fails rather than guess.
  EXPECT_EQ(error_of(resolved_missing(tmp.path() / "dangling/x")), PROTECTED_DANGLING.text);
  // If a were a link, a/../b would not have to be b, so such a path is refused instead of
  // shortened.
  EXPECT_EQ(error_of(resolved_missing(tmp.path() / "a/../b")), PROTECTED_AMBIGUOUS.text);
}


TEST(NightlyArchiveChecks, ProgramSignatureAndAssessment) {
  {
    // Each block builds its own bundle, so the damage done in one cannot influence the next.
    SignedBundle b("W7DM2PLV4K", true);
    auto ok = verify_program(mac(), b.root.path(), VERSION, b.standins());
    EXPECT_TRUE(ok) << ok.error();
    // Only the expected team is changed; the bundle keeps its signature, and the mismatch alone
    // makes the check fail.
    auto other_team = b.standins();
    other_team.maker_team = "ABCDEFGHIJ";
    EXPECT_EQ(error_of(verify_mac_signature(mac(), b.root.path() / B, other_team)), palevo_launcher_native::nightly_profile::TEAM_DIFFERS);
    // Changing a file after signing breaks the integrity check. Only the start of the message is
    // compared, up to the name of the failed stage.
    b.root.write(BADGE, "changed");
    const auto changed = error_of(verify_program(mac(), b.root.path(), VERSION, b.standins()));
    EXPECT_TRUE(changed.starts_with("macOS verification did not succeed (signature integrity: ")) << changed;
  }
  {
    // The installed copy is approved by the same checks, from the channel's data folder.
    SignedBundle b("W7DM2PLV4K", true);
    TempDir data;
    fs::create_directories(data.path() / "apps/lumetto");
    fs::copy(b.root.path(), data.path() / "apps/lumetto", fs::copy_options::recursive);
    palevo_launcher_native::manifest::Record record;
    record.version = std::string(VERSION);
    record.kind = palevo_launcher_native::manifest::PackageKind::PortableZip;
    auto approved = approve(mac(), data.path(), record, b.standins());
    EXPECT_TRUE(approved) << approved.error();
    // The record now claims the next nightly, while the property list in the copy still carries
    // VERSION.
    record.version = "1.2.0-nightly.8";
    EXPECT_EQ(error_of(approve(mac(), data.path(), record, b.standins())), IDENTITY_MISMATCH.text);
  }
  {
    SignedBundle b("OTHERTEAM1", true);
    const auto wrong = error_of(verify_program(mac(), b.root.path(), VERSION, b.standins()));
    EXPECT_TRUE(wrong.starts_with("macOS verification did not succeed (developer identity: ")) << wrong;
  }
  {
    // The team is the expected one here, so the check gets past the developer identity and fails
    // at the notarization stage.
    SignedBundle b("W7DM2PLV4K", false);
    const auto unnotarized = error_of(verify_program(mac(), b.root.path(), VERSION, b.standins()));
    EXPECT_TRUE(unnotarized.starts_with("macOS verification did not succeed (notarization: ")) << unnotarized;
  }
  {
    SignedBundle b("W7DM2PLV4K", true);
    // Builds a 64-byte ELF header (7 + 11 + 2 + 44) with machine type 0x3e, x86-64, at offset 18.
    // The explicit lengths keep the zero bytes, and the first literal is split because E would
    // otherwise be read as part of the hex escape.
    b.root.write(PROGRAM, std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(11, '\0') + std::string("\x3e\x00", 2) +
                              std::string(44, '\0'));
    // Keeps the replaced program executable, so that the architecture and not a missing execute
    // bit is what fails.
    fs::permissions(b.root.path() / PROGRAM, fs::perms::owner_all);
    const auto wrong_arch = verify_program(mac(), b.root.path(), VERSION, b.standins());
    EXPECT_EQ(error_of(wrong_arch), WRONG_ARCH.text);
    EXPECT_EQ(kind_of(wrong_arch), ErrorKind::Mismatch);
  }
}

// A home folder and a launcher data folder with the nightly channel below it.
struct Channel {
  // Has to stay the first member: home and paths are built from it, and members are initialized in
  // the order of their declaration.
  TempDir tmp;
  fs::path home = tmp.path() / "home";
  palevo_launcher_native::paths::Paths paths{tmp.path() / "data/pre-release/v1", tmp.path() / "cache/pre-release/v1"};
  // Only the home folder is created. The channel's folders do not exist until a test makes them.
  Channel() { fs::create_directories(home); }
};

TEST(NightlyArchiveChecks, ChannelNeverReachesTheStableApp) {
  Channel c;
  const auto adapter = mac();
  EXPECT_TRUE(validate_namespaces(adapter, c.paths, c.home)) << error_of(validate_namespaces(adapter, c.paths, c.home));
  // Without a home folder the places to protect cannot be worked out, so the check fails instead
  // of passing with nothing to compare.
  EXPECT_EQ(error_of(validate_namespaces(adapter, c.paths, std::nullopt)), NO_HOME.text);

  const auto support = c.home / "Library/Application Support/Lumetto";
  const palevo_launcher_native::paths::Paths inside{support / "x/pre-release/v1", c.paths.cache};
  EXPECT_EQ(error_of(validate_namespaces(adapter, inside, c.home)), OVERLAP.text) << "neither folder exists yet";
  EXPECT_EQ(kind_of(validate_namespaces(adapter, inside, c.home)), ErrorKind::Unsafe);
  // Only nesting counts as overlap. This channel folder and the next one share a parent with the
  // app's folders, Library and then Application Support, and both pass.
  const palevo_launcher_native::paths::Paths above{c.home / "Library/pre-release/v1", c.paths.cache};
  fs::create_directories(c.home / "Library");
  EXPECT_TRUE(validate_namespaces(adapter, above, c.home));
  const palevo_launcher_native::paths::Paths beside{c.home / "Library/Application Support/pre-release/v1", c.paths.cache};
  EXPECT_TRUE(validate_namespaces(adapter, beside, c.home));
  // Library/Caches now leads to the channel's cache folder, so the app's cache and the folder made
  // on the next line are one place under two names. Comparing the path texts would miss that.
  fs::create_directory_symlink(c.paths.cache, c.home / "Library/Caches");
  fs::create_directories(c.paths.cache / "Lumetto");
  const palevo_launcher_native::paths::Paths aliased{c.paths.data, c.paths.cache / "Lumetto/pre-release/v1"};
  EXPECT_EQ(error_of(validate_namespaces(adapter, aliased, c.home)), OVERLAP.text) << "the same folder through a link";

  // Removes the link itself, not the folder it leads to, so the next check has a single cause for
  // its failure.
  fs::remove(c.home / "Library/Caches");
  // A protected folder that cannot be resolved is an error, because an overlap with it cannot be
  // ruled out.
  fs::create_symlink(c.tmp.path() / "nowhere", c.home / "Library/WebKit");
  EXPECT_EQ(error_of(validate_namespaces(adapter, c.paths, c.home)), PROTECTED_DANGLING.text);
  fs::remove(c.home / "Library/WebKit");

  // The stable launcher's record of the app's installed copy is protected as well.
  c.tmp.write("data/installed.json", R"({"apps":{"lumetto":{"version":"1.0.0","kind":"Dmg","path":")" +
                                         (c.tmp.path() / "data/pre-release").string() +
                                         R"(","installed_at":1,"files":[],"needs_root":false}}})");
  // The recorded path data/pre-release is the parent of the channel's data folder
  // data/pre-release/v1, so the channel would lie inside the stable copy.
  EXPECT_EQ(error_of(validate_namespaces(adapter, c.paths, c.home)), OVERLAP.text);
  c.tmp.write("data/installed.json", "{");
  // A record that cannot be parsed stops the check. Reading it as "nothing installed" would drop
  // the protection just shown.
  EXPECT_EQ(error_of(validate_namespaces(adapter, c.paths, c.home)), STABLE_UNREADABLE.text);
}

// The build of Bundle installed as the channel's copy of lumetto, and its record.
struct Installed : Channel {
  // Uses paths from the base class, which is fully constructed before this member is initialized.
  fs::path copy = paths.data / "apps/lumetto";
  palevo_launcher_native::manifest::Record record;
  Installed() {
    Bundle b;
    fs::create_directories(copy);
    // The bundle lives only as long as this constructor, so its files are copied, and the record
    // below refers to the copies by absolute path.
    fs::copy(b.root.path(), copy, fs::copy_options::recursive);
    record.version = std::string(VERSION);
    record.kind = palevo_launcher_native::manifest::PackageKind::PortableZip;
    record.path = copy / PROGRAM;
    for (const auto& f : b.files()) record.files.push_back(copy / f);
  }
};

TEST(NightlyArchiveChecks, RecordOwnsExactlyTheInstalledCopy) {
  Installed i;
  const auto adapter = mac();
  auto ok = validate_record(adapter, i.paths, i.record, i.home);
  EXPECT_TRUE(ok) << ok.error();
  EXPECT_TRUE(adapter.validate_record(i.paths, i.record, i.home));

  auto many = i.record;
  // One entry over the limit, padded with a path outside the copy. The answer is NOT_OWNED and not
  // ESCAPES, so the number of files is checked before their locations.
  many.files.resize(MAX_RECORDED_FILES + 1, i.tmp.path() / "does-not-matter");
  EXPECT_EQ(error_of(validate_record(adapter, i.paths, many, i.home)), NOT_OWNED.text);
  auto outside = i.record;
  outside.files.push_back(i.tmp.path() / "elsewhere");
  EXPECT_EQ(error_of(validate_record(adapter, i.paths, outside, i.home)), ESCAPES.text);
  auto colliding = i.record;
  // This differs only in case from the bundle's Info.plist. On a file system that ignores case
  // both entries would mean the same file.
  colliding.files.push_back(i.copy / (B + "/Contents/info.plist"));
  EXPECT_EQ(error_of(validate_record(adapter, i.paths, colliding, i.home)), COLLIDING.text);
  auto elsewhere = i.record;
  elsewhere.path = i.copy / "Other";
  EXPECT_EQ(error_of(validate_record(adapter, i.paths, elsewhere, i.home)), NOT_OWNED.text);

  // Passes while the profiles folder does not exist yet. Once a link stands in its place, the
  // profile check and the adapter's record check both refuse it.
  EXPECT_TRUE(adapter.validate_profile(i.paths, i.home));
  fs::create_directories(i.tmp.path() / "elsewhere-profiles");
  fs::create_directory_symlink(i.tmp.path() / "elsewhere-profiles", i.paths.data / "profiles");
  EXPECT_EQ(error_of(adapter.validate_profile(i.paths, i.home)), palevo_launcher_native::nightly_profile::TREE_ALIAS);
  EXPECT_EQ(error_of(adapter.validate_record(i.paths, i.record, i.home)), palevo_launcher_native::nightly_profile::TREE_ALIAS);
  // The link has to go before the next checks, or they could fail because of it instead of the
  // changed record.
  fs::remove(i.paths.data / "profiles");

  auto root_needed = i.record;
  root_needed.needs_root = true;
  EXPECT_EQ(error_of(adapter.validate_record(i.paths, root_needed, i.home)), palevo_launcher_native::nightly_profile::NOT_PORTABLE_COPY);
  auto stable = i.record;
  // A version without a nightly part does not belong to this channel, even though the files are
  // unchanged.
  stable.version = "1.2.0";
  EXPECT_EQ(error_of(adapter.validate_record(i.paths, stable, i.home)), palevo_launcher_native::nightly_profile::NOT_VALID_COPY);
  auto linux = adapter;
  linux.os = Os::Linux;
  auto deb = i.record;
  // The record has to suit the system: a Deb is not a portable copy, and the zip record that
  // passes for macOS is not valid for Linux.
  deb.kind = palevo_launcher_native::manifest::PackageKind::Deb;
  EXPECT_EQ(error_of(linux.validate_record(i.paths, deb, i.home)), palevo_launcher_native::nightly_profile::NOT_PORTABLE_COPY);
  EXPECT_EQ(error_of(linux.validate_record(i.paths, i.record, i.home)), palevo_launcher_native::nightly_profile::NOT_VALID_COPY);

  fs::remove(i.copy / BADGE);
  // The link leads to a regular file inside the same copy and is still refused, so the entry
  // itself is examined and not what it points to.
  fs::create_symlink(i.copy / PLIST, i.copy / BADGE);
  EXPECT_EQ(error_of(validate_record(adapter, i.paths, i.record, i.home)), NOT_PLAIN.text);
  EXPECT_TRUE(fs::is_symlink(i.copy / BADGE)) << "checks change nothing";
}

}  // namespace

}  // namespace nightly_unix_test
