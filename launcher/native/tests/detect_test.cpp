/*
 * Writes small .app folders into a temporary directory and checks what the detect functions make
 * of them. The tests go from the parts to the whole: the names searched for, the paths built from
 * those names, the reading of one bundle, the scan over the folders, and last the choice between
 * that scan and the launcher's manifest. `lumetto()` gives the app looked for, `xml_plist` and
 * `id_entry` the text of an Info.plist, and `Apps` the folders to search, so the scans stay inside
 * that directory.
 */
#include "palevo_launcher_native/install/detect.hpp"

#include <plist/plist.h>

#include <array>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tovrin_test_support/test_support.hpp"

namespace detect_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native;
using namespace palevo_launcher_native::detect;
using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::platform::PackageKind;
using tovrin_test_support::TempDir;

namespace {

// The second entry equals the app's current name and "Lumen" stands twice: the name list is
// expected to drop the first kind and to keep the repeat.
constexpr std::array<std::string_view, 3> FORMER_NAMES = {"Lumen", "Lumetto", "Lumen"};
constexpr std::array<std::string_view, 1> FORMER_BUNDLES = {"ai.brevant.lumen"};

// Sets no bundle identifier of its own, yet "ai.brevant.lumetto" is expected to be accepted for
// it, beside the former one listed here.
TovrinApp lumetto() {
  TovrinApp app{};
  app.id = "lumetto";
  app.name = "Lumetto";
  app.former_names = FORMER_NAMES;
  app.former_bundles = FORMER_BUNDLES;
  return app;
}

std::string xml_plist(std::string_view entries) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)") +
         std::string(entries) + "</dict></plist>\n";
}

std::string id_entry(std::string_view id) {
  return "<key>CFBundleIdentifier</key><string>" + std::string(id) + "</string>";
}

struct Apps {
  TempDir dir;
  Roots roots{dir.path() / "Applications", dir.path() / "home"};

  // `folder` must lie below `dir`, because `write` is given the path relative to it, such as
  // "Applications/Lumetto.app/Contents/Info.plist".
  fs::path bundle(const fs::path& folder, std::string_view name, std::string_view plist) {
    fs::path path = folder / (std::string(name) + ".app");
    fs::create_directories(path / "Contents");
    dir.write(fs::relative(path / "Contents" / "Info.plist", dir.path()), std::string(plist));
    return path;
  }
  fs::path system(std::string_view name, std::string_view plist) { return bundle(roots.system_applications, name, plist); }
  fs::path user(std::string_view name, std::string_view plist) {
    return bundle(*roots.home / "Applications", name, plist);
  }
};

// Gives "none" both for no app and for an app without a readable version; a test that must tell
// them apart checks the state first.
std::string version_text(const std::optional<Installed>& state) {
  if (!state || !state->version) return "none";
  return state->version->to_string();
}

TEST(DetectNames, BundleNameThenNameThenFormerNamesWithoutTheFirstTwo) {
  TovrinApp app = lumetto();
  app.mac_bundle_name = "Lumetto Pro";
  EXPECT_EQ(name_list(app), (std::vector<std::string_view>{"Lumetto Pro", "Lumetto", "Lumen", "Lumen"}));
  app.mac_bundle_name = "Lumetto";
  EXPECT_EQ(name_list(app), (std::vector<std::string_view>{"Lumetto", "Lumen", "Lumen"}));
}

TEST(DetectCandidates, SystemFolderFirstThenHomePerName) {
  TovrinApp app = lumetto();
  // With a single name left, the list shows the order of the folders alone.
  app.former_names = {};
  Roots roots{"/Applications", fs::path("/home/u")};
  EXPECT_EQ(macos::candidates(app, roots),
            (std::vector<fs::path>{"/Applications/Lumetto.app", "/home/u/Applications/Lumetto.app"}));
  roots.home.reset();
  EXPECT_EQ(macos::candidates(app, roots), (std::vector<fs::path>{"/Applications/Lumetto.app"}));
}

TEST(ReadBundle, PicksTheVersionKeyInOrder) {
  struct Case {
    const char* what;
    std::string entries;
    std::string expected;
  };
  // Expected order: a key made of the app's name, then of a former name, then the short version,
  // then the bundle version. A value that isn't a string is passed over, while a string that
  // doesn't parse ends the search; the bundle is still reported, without a version.
  const Case cases[] = {
      {"name key before short version",
       "<key>LumettoVersion</key><string>2.1.0</string><key>CFBundleShortVersionString</key><string>2.0</string>",
       "2.1.0"},
      {"former name key", "<key>LumenVersion</key><string>1.3.0</string><key>CFBundleVersion</key><string>9</string>",
       "1.3.0"},
      {"a number is passed over", "<key>LumettoVersion</key><integer>3</integer>", "none"},
      {"number key skipped for the next string",
       "<key>LumettoVersion</key><integer>3</integer><key>CFBundleShortVersionString</key><string>1.2.0</string>",
       "1.2.0"},
      {"a refused short version stops the search",
       "<key>CFBundleShortVersionString</key><string>not a version</string><key>CFBundleVersion</key>"
       "<string>1.0.0</string>",
       "none"},
      {"bundle version last", "<key>CFBundleVersion</key><string>1.0.4</string>", "1.0.4"},
  };
  for (const Case& c : cases) {
    Apps apps;
    fs::path bundle = apps.system("Lumetto", xml_plist(id_entry("ai.brevant.lumetto") + c.entries));
    auto state = macos::read_bundle(lumetto(), bundle);
    ASSERT_TRUE(state) << c.what;
    EXPECT_EQ(version_text(state), c.expected) << c.what;
    EXPECT_EQ(state->location, bundle.string());
    EXPECT_EQ(state->origin, palevo_launcher_core::status::Origin::AppBundle);
  }
}

TEST(ReadBundle, AcceptsOnlyTheAppsIdentifiers) {
  Apps apps;
  TovrinApp app = lumetto();
  // The folder names A to G match no name of the app: the identifier inside decides, not the file
  // name.
  EXPECT_TRUE(macos::read_bundle(app, apps.system("A", xml_plist(id_entry("ai.brevant.lumen")))));
  EXPECT_FALSE(macos::read_bundle(app, apps.system("B", xml_plist(id_entry("com.other.lumetto")))));
  // Identifiers are compared with regard to case.
  EXPECT_FALSE(macos::read_bundle(app, apps.system("C", xml_plist(id_entry("AI.BREVANT.LUMETTO")))));
  EXPECT_FALSE(macos::read_bundle(app, apps.system("D", xml_plist("<key>CFBundleIdentifier</key><integer>1</integer>"))));
  EXPECT_FALSE(macos::read_bundle(app, apps.system("E", "<plist><array/></plist>")));
  EXPECT_FALSE(macos::read_bundle(app, apps.system("F", "{ CFBundleIdentifier = ")));
  EXPECT_FALSE(macos::read_bundle(app, apps.dir.path() / "Missing.app"));
  app.bundle = "com.example.own";
  EXPECT_TRUE(macos::read_bundle(app, apps.system("G", xml_plist(id_entry("com.example.own")))));
}

TEST(ReadBundle, ReadsBinaryAndAsciiForms) {
  Apps apps;
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string("ai.brevant.lumetto"));
  plist_dict_set_item(dict, "CFBundleShortVersionString", plist_new_string("4.5.6"));
  char* bin = nullptr;
  uint32_t length = 0;
  // `plist_to_bin` allocates the buffer, which is freed below once copied. The copy goes by length
  // because a binary property list holds zero bytes. The dictionary owns the nodes put into it, so
  // freeing it frees them too.
  plist_to_bin(dict, &bin, &length);
  plist_free(dict);
  std::string binary(bin, length);
  free(bin);
  EXPECT_EQ(version_text(macos::read_bundle(lumetto(), apps.system("Bin", binary))), "4.5.6");

  // The icon list, data and nested dictionary must be read past to reach the version, whose value
  // is unquoted and ends at the semicolon.
  const char* ascii = R"(// old style
{
  CFBundleIdentifier = "ai.brevant.lumetto";
  CFBundleIconFiles = ( "a.png", b.png );
  NSData = <0fbd 7711>;
  Nested = { Inner = x; };
  CFBundleShortVersionString = 7.0.1; /* bare */
})";
  EXPECT_EQ(version_text(macos::read_bundle(lumetto(), apps.system("Ascii", ascii))), "7.0.1");
}

TEST(DetectMacos, SkipsForeignBundlesAndSearchesOn) {
  Apps apps;
  // A bundle of the right name in the first folder searched, but with another app's identifier;
  // the scan must go on to a former name in the home folder.
  apps.system("Lumetto", xml_plist(id_entry("com.other.lumetto")));
  fs::path former = apps.user("Lumen", xml_plist(id_entry("ai.brevant.lumen") +
                                                 "<key>CFBundleShortVersionString</key><string>1.1.0</string>"));
  auto state = macos::detect(lumetto(), apps.roots);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->location, former.string());
  EXPECT_EQ(version_text(state), "1.1.0");
  EXPECT_FALSE(macos::detect(lumetto(), Roots{apps.dir.path() / "none", std::nullopt}));
}

TEST(Detect, ManifestRecordsAndMovedBundles) {
  Apps apps;
  manifest::Manifest manifest;
  // With neither a record nor a bundle there is nothing to find.
  EXPECT_FALSE(detect::detect(lumetto(), manifest, apps.roots));

  // Installed from a disk image, then moved to the user's folder.
  manifest.apps["lumetto"] = manifest::Record{"2.0.0", PackageKind::Dmg, apps.roots.system_applications / "Lumetto.app",
                                              0, {}, false};
  fs::path moved = apps.user("Lumetto", xml_plist(id_entry("ai.brevant.lumetto") +
                                                 "<key>CFBundleShortVersionString</key><string>2.0.0</string>"));
  auto state = detect::detect(lumetto(), manifest, apps.roots);
  ASSERT_TRUE(state);
  // Nothing lies at the recorded path, so the bundle found by the scan gives the location, and the
  // origin is AppBundle, not LauncherRecord.
  EXPECT_EQ(state->location, moved.string());
  EXPECT_EQ(state->origin, palevo_launcher_core::status::Origin::AppBundle);

  // A disk-image record whose path holds another app's bundle falls back to the scan.
  manifest.apps["lumetto"].path = apps.system("Other", xml_plist(id_entry("com.other.app")));
  EXPECT_EQ(detect::detect(lumetto(), manifest, apps.roots)->location, moved.string());

  // Any other kind answers from the record, whatever lies at the path now.
  fs::path zip = apps.dir.path() / "portable";
  // The folder is empty and Lumetto 2.0.0 still lies in the home folder, so the 1.9.0 below can
  // come from the record alone.
  fs::create_directories(zip);
  manifest.apps["lumetto"] = manifest::Record{"1.9.0", PackageKind::PortableZip, zip, 0, {}, false};
  state = detect::detect(lumetto(), manifest, apps.roots);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->location, zip.string());
  EXPECT_EQ(version_text(state), "1.9.0");
  EXPECT_EQ(state->origin, palevo_launcher_core::status::Origin::LauncherRecord);
  manifest.apps["lumetto"].version = "garbage";
  EXPECT_EQ(version_text(detect::detect(lumetto(), manifest, apps.roots)), "none");
}

}  // namespace

}  // namespace detect_test
