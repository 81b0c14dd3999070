/*
 * Checks the launcher's option values: folder lookup, equality, the download cap, and how tracks
 * and install locations are stored. Writing gives one exact form, in compact notation or JSON.
 * Reading accepts a few equivalent forms and answers with an empty optional for the rest, without
 * falling back to a default. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "palevo_launcher_core/protocol.hpp"

namespace options_test {

namespace {

using namespace palevo_launcher_core::protocol;
using palevo_launcher_core::platform::PackageKind;
namespace nt = tovrin_notation;

// Folds a syntax error and an unknown track into the same empty result, so one list of bad texts
// can hold both kinds.
std::optional<VersionTrack> track_text(std::string_view text) {
  auto v = nt::parse(text);
  if (!v) return std::nullopt;
  return track_from_notation(*v);
}

TEST(InstallLocations, Folder) {
  InstallLocations l;
  // Without a root, an app that has no entry of its own has no folder. Names match by exact case,
  // so "Nodric" does not find "nodric".
  EXPECT_FALSE(l.folder("nodric").has_value());
  l.per_app["nodric"] = "/Apps/Nodric";
  EXPECT_EQ(l.folder("nodric"), "/Apps/Nodric");
  EXPECT_FALSE(l.folder("Nodric").has_value());
  EXPECT_FALSE(l.folder("lumetto").has_value());
  // The root now answers for names without an entry, including the differently cased one, but an
  // entry in per_app still wins.
  l.root = "/Suite";
  EXPECT_EQ(l.folder("lumetto"), "/Suite");
  EXPECT_EQ(l.folder("Nodric"), "/Suite");
  EXPECT_EQ(l.folder("nodric"), "/Apps/Nodric");
}

TEST(VersionTrack, Equality) {
  // Pins compare as plain text, so a leading "v" makes a difference although the version is the
  // same. A pin never equals another kind of track, whatever its text, and a default track is
  // Stable.
  EXPECT_EQ(VersionTrack(Pinned{"v1.4.0"}), VersionTrack(Pinned{"v1.4.0"}));
  EXPECT_NE(VersionTrack(Pinned{"v1.4.0"}), VersionTrack(Pinned{"1.4.0"}));
  EXPECT_NE(VersionTrack(Pinned{"Stable"}), VersionTrack(Stable{}));
  EXPECT_NE(VersionTrack(Pinned{""}), VersionTrack(Nightly{}));
  EXPECT_EQ(VersionTrack(), VersionTrack(Stable{}));
}

TEST(BackendOptions, EqualityIgnoresInsertionOrderAndCopiesAreDeep) {
  BackendOptions a;
  a.versions.emplace("nodric", Pinned{"v1"});
  a.versions.emplace("lumetto", Nightly{});
  a.install_locations.per_app.emplace("b", "/b");
  a.install_locations.per_app.emplace("a", "/a");
  a.preferred_kinds = {PackageKind::Dmg, PackageKind::TarGz};
  BackendOptions b;
  b.preferred_kinds = {PackageKind::Dmg, PackageKind::TarGz};
  b.install_locations.per_app.emplace("a", "/a");
  b.install_locations.per_app.emplace("b", "/b");
  b.versions.emplace("lumetto", Nightly{});
  b.versions.emplace("nodric", Pinned{"v1"});
  EXPECT_EQ(a, b);
  BackendOptions copy = a;
  copy.versions["nodric"] = Stable{};
  EXPECT_NE(copy, a);
  // The maps ignore the order of insertion, but this list is an order of preference, so swapping
  // two kinds makes the options differ.
  b.preferred_kinds = {PackageKind::TarGz, PackageKind::Dmg};
  EXPECT_NE(a, b);
  b = a;
  b.simultaneous_downloads = 2;
  EXPECT_NE(a, b);
}

TEST(BackendOptions, DownloadLimit) {
  BackendOptions o;
  EXPECT_EQ(o.download_limit(), std::nullopt);
  o.simultaneous_downloads = 2;
  EXPECT_EQ(o.download_limit(), 2);
  // An unset limit stays unset and 2 passes through, while 9 is cut to 4.
  o.simultaneous_downloads = 9;
  EXPECT_EQ(o.download_limit(), 4);
}

TEST(StoredTrack, SettingsNotation) {
  EXPECT_EQ(nt::write_compact(to_notation(VersionTrack(Pinned{"1.4.0"}))), "Pinned(\"1.4.0\")");
  EXPECT_EQ(nt::write_compact(to_notation(VersionTrack(Stable{}))), "Stable");
  EXPECT_EQ(nt::write_compact(to_notation(VersionTrack(Nightly{}))), "Nightly");
  EXPECT_EQ(track_text("Pinned(\"v1.4.0\")"), VersionTrack(Pinned{"v1.4.0"}));
  EXPECT_EQ(track_text("Nightly"), VersionTrack(Nightly{}));
  // Blanks around the name are allowed. The refused texts below differ in case, quote the name, or
  // carry the wrong number or type of arguments.
  EXPECT_EQ(track_text(" Stable "), VersionTrack(Stable{}));
  for (const auto bad : {"Beta", "stable", "Pinned", "Pinned(1)", "Pinned(\"a\", \"b\")", "\"Stable\"", "Pinned()",
                         "Stable(\"x\")"}) {
    EXPECT_FALSE(track_text(bad).has_value()) << bad;
  }
}

TEST(StoredTrack, VersionsMapAndInstallLocationsNotation) {
  std::map<std::string, VersionTrack> versions{{"zeta", Nightly{}}, {"alpha", Pinned{"v2"}}};
  // Keys come out sorted, so "alpha" is written first although "zeta" was given first.
  EXPECT_EQ(nt::write_compact(to_notation(versions)), "{\"alpha\":Pinned(\"v2\"),\"zeta\":Nightly}");
  EXPECT_EQ(versions_from_notation(*nt::parse(nt::write_pretty(to_notation(versions)))), versions);
  // One unknown track fails the whole map. The parse result is dereferenced unchecked, so the
  // texts used here must be well-formed notation that is wrong only in shape.
  EXPECT_FALSE(versions_from_notation(*nt::parse("{\"a\": Beta}")).has_value());
  EXPECT_FALSE(versions_from_notation(*nt::parse("{a: Stable}")).has_value());
  EXPECT_FALSE(versions_from_notation(*nt::parse("[]")).has_value());

  InstallLocations l;
  EXPECT_EQ(nt::write_compact(to_notation(l)), "InstallLocations(root:None,per_app:{})");
  l.root = "/Users/me/Apps \"x\"";
  l.per_app = {{"nodric", "/N"}, {"lumetto", "/L"}};
  EXPECT_EQ(nt::write_compact(to_notation(l)),
            "InstallLocations(root:Some(\"/Users/me/Apps \\\"x\\\"\"),per_app:{\"lumetto\":\"/L\",\"nodric\":\"/N\"})");
  EXPECT_EQ(install_locations_from_notation(*nt::parse(nt::write_pretty(to_notation(l)))), l);
  // The type name may be left out when reading, but a different name is refused. Both fields must
  // be present, and a root has to be wrapped in Some.
  EXPECT_EQ(install_locations_from_notation(*nt::parse("(root: None, per_app: {})")), InstallLocations{});
  for (const auto bad : {"InstallLocations(root: \"/x\", per_app: {})", "InstallLocations(per_app: {})",
                         "Other(root: None, per_app: {})", "InstallLocations(root: None, per_app: {\"a\": 1})",
                         "InstallLocations(root: Some(1), per_app: {})"}) {
    EXPECT_FALSE(install_locations_from_notation(*nt::parse(bad)).has_value()) << bad;
  }
}

TEST(StoredTrack, PinsJson) {
  EXPECT_EQ(to_json(VersionTrack(Pinned{"1.4.0"})).dump(), R"({"Pinned":"1.4.0"})");
  EXPECT_EQ(to_json(VersionTrack(Nightly{})).dump(), R"("Nightly")");
  // The double braces build an object with one member. A track without a value is read either as a
  // bare string or as an object holding null, though it is written only as the string.
  const std::pair<nlohmann::json, VersionTrack> good[] = {
      {"Stable", Stable{}},
      {"Nightly", Nightly{}},
      {nlohmann::json{{"Stable", nullptr}}, Stable{}},
      {nlohmann::json{{"Nightly", nullptr}}, Nightly{}},
      {nlohmann::json{{"Pinned", "v1"}}, Pinned{"v1"}},
  };
  for (const auto& [json, track] : good) EXPECT_EQ(track_from_json(json), track) << json;
  // Stable with 0 is refused because only null may stand there, and two members are refused
  // because they would name two tracks at once.
  for (const auto& bad : {nlohmann::json{{"Beta", nullptr}}, nlohmann::json{{"Pinned", 1}},
                          nlohmann::json{{"Pinned", nullptr}}, nlohmann::json("Pinned"), nlohmann::json("stable"),
                          nlohmann::json{{"Stable", 0}}, nlohmann::json{{"Stable", nullptr}, {"Nightly", nullptr}},
                          nlohmann::json::array()}) {
    EXPECT_FALSE(track_from_json(bad).has_value()) << bad;
  }
}

}  // namespace

}  // namespace options_test
