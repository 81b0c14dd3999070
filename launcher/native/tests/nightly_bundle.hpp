/*
 * Writes a small app tree into a temporary folder and can pack such a folder into a zip or sign
 * it. Bundle lays out the unsigned files; SignedBundle builds on it, generating fresh keys,
 * writing the trust files that name them and then signing the tree in place. Its standins() hands
 * the code under test a tool set rooted in the same tools folder, so the object must outlive those
 * tools. Paths are relative to the root and start with the app folder, which lets files() and
 * names() describe the tree without the temporary path.
 */
#pragma once
// A nightly build of lumetto for macOS as the tests lay it out, and the stand-ins' signature on it.

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "nightly/unix.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace nightly_bundle {

namespace fs = std::filesystem;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;
using palevo_launcher_native::nightly_unix::Tools;

inline constexpr std::string_view VERSION = "1.2.0-nightly.7";
// The three paths below are built from this string, so it has to be declared before them.
inline const std::string B = "Lumetto Nightly.app";
inline const std::string PROGRAM = B + "/Contents/MacOS/Lumetto";
inline const std::string BADGE = B + "/Contents/Resources/lumetto-nightly.icns";
inline const std::string PLIST = B + "/Contents/Info.plist";

// Both arguments go in without XML escaping. The extra text lands inside the dict right after the
// version, so it must be whole key and value elements, such as <key>A</key><true/>.
inline std::string info_plist(std::string_view version, std::string_view extra = "") {
  return fmt::format(
      R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>ai.brevant.lumetto.nightly</string>
<key>CFBundleExecutable</key><string>Lumetto</string>
<key>LumettoVersion</key><string>{}</string>{}
</dict></plist>
)",
      version, extra);
}

// A thin 64-bit Mach-O header for arm64.
inline std::string arm64_program() {
  // The other 24 bytes stay zero: there is a header but no code behind it, so the file can be
  // inspected but not run.
  std::string header(32, '\0');
  const unsigned char start[] = {0xcf, 0xfa, 0xed, 0xfe, 0x0c, 0x00, 0x00, 0x01};
  std::copy(std::begin(start), std::end(start), header.begin());
  return header;
}

// The unpacked tree of one nightly build.
struct Bundle {
  TempDir root;
  explicit Bundle(std::string_view version = VERSION) {
    root.write(PROGRAM, arm64_program());
    // The program needs its execute bit, and zip_folder copies this mode into the archive entry.
    fs::permissions(root.path() / PROGRAM, fs::perms::owner_all);
    root.write(BADGE, "icns");
    root.write(PLIST, info_plist(version));
    root.write(B + "/Contents/Resources/docs/LICENSE", "text");
  }
  std::vector<std::string> files() const {
    return {PROGRAM, BADGE, PLIST, B + "/Contents/Resources/docs/LICENSE"};
  }
  // Gives nine names, the four files and then five folders. Folders carry no trailing slash here,
  // unlike their entries in the zip, and the list is not sorted.
  std::vector<std::string> names() const {
    auto out = files();
    for (const auto& d : {B, B + "/Contents", B + "/Contents/MacOS", B + "/Contents/Resources", B + "/Contents/Resources/docs"})
      out.push_back(d);
    return out;
  }
};

// A real deflated zip of a folder, written by libarchive with the folders listed first.
inline void zip_folder(const fs::path& folder, const fs::path& out) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, out.c_str());
  std::vector<fs::path> items;
  for (const auto& e : fs::recursive_directory_iterator(folder)) items.push_back(e.path());
  // A folder's path is a prefix of its children's paths, so sorting puts it ahead of them;
  // directory iteration promises no order.
  std::sort(items.begin(), items.end());
  for (const auto& path : items) {
    archive_entry* entry = archive_entry_new();
    const auto rel = fs::relative(path, folder).string();
    struct stat st{};
    ::lstat(path.c_str(), &st);
    // The trailing slash is how a zip marks a folder. The temporary string lives until the call
    // returns.
    archive_entry_set_pathname(entry, S_ISDIR(st.st_mode) ? (rel + "/").c_str() : rel.c_str());
    archive_entry_set_mode(entry, st.st_mode);
    const std::string body = S_ISDIR(st.st_mode) ? std::string() : tovrin_test_support::read_file(path);
    // The size has to be set before the header is written; folders get zero and no data.
    archive_entry_set_size(entry, static_cast<la_int64_t>(body.size()));
    archive_write_header(a, entry);
    if (!body.empty()) archive_write_data(a, body.data(), body.size());
    archive_entry_free(entry);
  }
  // Closing writes the zip's central directory, which readers need to find the entries.
  archive_write_close(a);
  archive_write_free(a);
}

// Signs the bundle with the stand-ins' kit and runs the whole program check through the stand-in tools.
struct SignedBundle : Bundle {
  TempDir tools;
  std::string kit = tovrin_test_support::test_path("macos-standin-kit").string();

  // ASSERT_EQ needs a function returning void and leaves only this one, so a failed command marks
  // the test as failed while the constructor carries on.
  void sh(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  // The app folder's name contains a space, so paths are quoted for the shell. A path holding a
  // single quote would end the quoting early.
  std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

  SignedBundle(std::string_view team, bool notarize, std::string_view version = VERSION) : Bundle(version) {
    // All three tool names link to one program.
    for (auto name : {"codesign", "spctl", "lipo"}) fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), tools.path() / name);
    // Keys come first because the trust file below embeds their public halves, read from the .pub
    // files.
    sh(kit + " keygen " + q(tools.path() / "signer.key"));
    sh(kit + " keygen " + q(tools.path() / "notary.key"));
    nlohmann::json trust = {
        {"signers",
         {{{"name", "publisher"},
           {"public_key", trim(read_file(tools.path() / "signer.key.pub"))},
           {"team", team},
           {"anchor", "apple generic"},
           {"leaf_fields", {"1.2.840.113635.100.6.1.13"}},
           {"intermediate_fields", {"1.2.840.113635.100.6.2.6"}}}}},
        {"notaries", {{{"name", "notary"}, {"public_key", trim(read_file(tools.path() / "notary.key.pub"))}}}}};
    tools.write("trust.json", trust.dump());
    tools.write("standins.json", nlohmann::json{{"trust_file", "trust.json"}, {"state_folder", "state"}}.dump());
    // Signing waits until the Bundle base has written the whole tree, and notarizing follows
    // signing. Without notarize the bundle stays signed only.
    sh(kit + " sign --key " + q(tools.path() / "signer.key") + " --signer publisher " + q(root.path() / B));
    if (notarize) sh(kit + " notarize --key " + q(tools.path() / "notary.key") + " --notary notary " + q(root.path() / B));
  }
  static std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }
  // The identifier here is fixed, while the team in trust.json comes from the constructor, so a
  // test can make the two differ.
  Tools standins() const { return Tools{tovrin_tool_paths::ToolPaths::standins(tools.path()), "W7DM2PLV4K"}; }
};

}  // namespace nightly_bundle
