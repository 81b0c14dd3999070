/*
 * Checks the operations of Settings on plain values, with no window and no frame: migration, the
 * pinned list, the notice sets and the labels. Each test builds its own values and compares a
 * whole list, map or record with the expected one, so an unwanted change to a neighbouring entry
 * fails too. The label test is the one that reaches beyond its own values: it switches the current
 * language and sets it back to the default, so that later tests don't read German.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/settings.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

namespace settings_ops_test {

namespace {

namespace settings = palevo_launcher_ui::settings;
using palevo_launcher_core::protocol::Nightly;
using palevo_launcher_core::protocol::Pinned;
using palevo_launcher_core::protocol::Stable;
using palevo_launcher_core::protocol::VersionTrack;
using settings::CheckEvery;
using settings::Filter;
using settings::Settings;
using Ids = std::vector<std::string>;

TEST(SettingsMigrate, FiltersGoBackToAllOrStay) {
  // Installed, Updates and NotInstalled all become All, while Hidden is the one other filter that
  // stays as stored.
  const std::pair<Filter, Filter> cases[] = {
      {Filter::All, Filter::All},          {Filter::Installed, Filter::All}, {Filter::Updates, Filter::All},
      {Filter::NotInstalled, Filter::All}, {Filter::Hidden, Filter::Hidden},
  };
  for (const auto& [stored, migrated] : cases) {
    Settings s;
    s.filter = stored;
    s.migrate();
    EXPECT_EQ(s.filter, migrated) << static_cast<int>(stored);
  }
}

TEST(SettingsMigrate, OfficialAppsLeaveDeveloperBuildTracks) {
  Settings s;
  s.versions = {
      {"unknown-app", Nightly{}},                       // not in the catalog: kept
      {"lumetto", Nightly{}},                           // official: removed
      {"nodric", Pinned{"2.1.0-nightly.20250301"}},     // official, pinned to a developer build: removed
      {"cinvara", Pinned{"v2.1.0-NIGHTLY"}},            // case does not matter
      {"glimmar", Pinned{"2.1.0"}},                     // an ordinary version: kept
      {"folivo", Pinned{"not a version"}},              // kept
      {"fexlo", Stable{}},                              // kept
      {"brontel", Nightly{}},                           // community: kept
      {"palevo-launcher", Nightly{}},                   // the launcher itself: kept
      {"Lumetto", Nightly{}},                           // ids compare byte for byte: kept
  };
  // The copy is taken before the migration, because both the expected map and the last comparison
  // start from the unmigrated values.
  const auto before = s;
  s.migrate();
  std::map<std::string, VersionTrack> expected = before.versions;
  expected.erase("lumetto");
  expected.erase("nodric");
  expected.erase("cinvara");
  EXPECT_EQ(s.versions, expected);
  // Nothing else changes.
  s.versions = before.versions;
  // With the map put back, comparing the whole record shows that the migration left the other
  // compared fields alone.
  EXPECT_EQ(s, before);
}

TEST(SettingsPins, PinAndUnpin) {
  Settings s;
  s.pin_app("a");
  s.pin_app("b");
  // An empty id and an id already in the list are both ignored, so four calls leave two pins in
  // the order they were first made.
  s.pin_app("");
  s.pin_app("a");
  EXPECT_EQ(s.pinned, (Ids{"a", "b"}));
  s.unpin_app("x");
  EXPECT_EQ(s.pinned, (Ids{"a", "b"}));

  // A stored list may repeat an id: unpinning removes every occurrence.
  s.pinned = {"a", "b", "a", "c"};
  s.unpin_app("a");
  EXPECT_EQ(s.pinned, (Ids{"b", "c"}));
}

TEST(SettingsPins, ReorderAndNeighbours) {
  struct Reorder {
    Ids pinned;
    std::string id;
    std::size_t to;
    Ids expected;
  };
  const Ids abcd{"a", "b", "c", "d"};
  // The target is a gap in the list as it stands before the move: the id lands in front of
  // whatever held that index. So "a" to 3 in a b c d goes before "d" and gives b c a d, and "a" to
  // 1 changes nothing. A target past the end means the end, and an unknown id moves nothing.
  const std::vector<Reorder> reorders = {
      {abcd, "c", 0, {"c", "a", "b", "d"}},
      {abcd, "a", 3, {"b", "c", "a", "d"}},
      {abcd, "a", 1, abcd},
      {abcd, "a", 0, abcd},
      {abcd, "b", 9, {"a", "c", "d", "b"}},
      {abcd, "d", 9, abcd},
      {abcd, "d", 4, abcd},
      {abcd, "d", 3, abcd},
      {abcd, "d", 1, {"a", "d", "b", "c"}},
      {abcd, "x", 0, abcd},
      {{}, "a", 0, {}},
      // The first occurrence moves.
      {{"a", "b", "a"}, "a", 2, {"b", "a", "a"}},
  };
  for (const Reorder& r : reorders) {
    Settings s;
    s.pinned = r.pinned;
    s.reorder_pinned_to(r.id, r.to);
    EXPECT_EQ(s.pinned, r.expected) << r.id << " to " << r.to;
  }

  struct Neighbour {
    std::string id;
    std::ptrdiff_t step;
    std::optional<std::size_t> expected;
  };
  Settings s;
  s.pinned = abcd;
  const auto visible = [](std::string_view id) { return id == "a" || id == "c"; };
  // Only "a" and "c" are visible, and the result is an index into the full pinned list: from "a"
  // one step forward skips "b" and gives 2. A hidden id can still be the starting point, while an
  // unknown id, a step of 0 or no visible pin on that side gives nothing.
  const std::vector<Neighbour> neighbours = {
      {"c", -1, 0}, {"c", +1, std::nullopt}, {"a", +1, 2},           {"d", -1, 2},
      {"b", -1, 0}, {"a", -1, std::nullopt}, {"x", -1, std::nullopt}, {"c", 0, std::nullopt},
  };
  for (const Neighbour& n : neighbours) {
    EXPECT_EQ(s.pinned_neighbor(n.id, n.step, visible), n.expected) << n.id << " " << n.step;
  }
}

TEST(SettingsNotices, ForgetWhatIsNoLongerPublished) {
  Settings s;
  s.read_notices = {"old", "new"};
  s.dismissed_notices = {"gone", "new", "kept"};
  s.notified = {{"lumetto", "1.2.0"}};
  const auto before = s;
  // An empty list of published notices forgets nothing, so the stored marks stay until there is a
  // list to compare with.
  s.forget_notices_not_in({});
  EXPECT_EQ(s, before);
  s.forget_notices_not_in({"new", "kept"});
  EXPECT_EQ(s.read_notices, (std::set<std::string>{"new"}));
  EXPECT_EQ(s.dismissed_notices, (std::set<std::string>{"kept", "new"}));
  EXPECT_EQ(s.notified, before.notified);
}

TEST(SettingsLabels, CheckEveryAndLanguage) {
  EXPECT_EQ(settings::label(CheckEvery::Hour), "Automatically");
  EXPECT_EQ(settings::label(CheckEvery::FourHours), "Automatically");
  EXPECT_EQ(settings::label(CheckEvery::Day), "Automatically");
  EXPECT_EQ(settings::label(CheckEvery::Never), "Only when I ask");

  using palevo_launcher_ui::i18n::lang::Lang;
  const auto ja = Lang::from_code("ja");
  // The native name is added in brackets when the second argument is the labelled language itself:
  // "ja" gets it, while "zh-CN" beside Japanese stays in English only.
  EXPECT_EQ(settings::language_label("ru", std::nullopt), "Русский");
  EXPECT_EQ(settings::language_label("ja", ja), "Japanese (日本語)");
  EXPECT_EQ(settings::language_label("zh-CN", ja), "Simplified Chinese");

  // Translated: "Auto" has a German row.
  palevo_launcher_ui::i18n::translate::set_current(*Lang::from_code("de"));
  EXPECT_EQ(settings::language_label("auto", std::nullopt), "Automatisch");
  palevo_launcher_ui::i18n::translate::set_current(Lang{});
}

}  // namespace

}  // namespace settings_ops_test
