// The version picker and lock drawn headless: the popup's entries per app kind and list state,
// the rows' labels, selection and secondary texts, what choosing writes and sends, and the lock's
// unlock dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/output.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/logic_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "versions/picker.hpp"

namespace version_picker_test {

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
namespace ev = core::protocol::events;
namespace versions = palevo_launcher_ui::versions;
using core::protocol::Nightly;
using core::protocol::Pinned;
using core::protocol::VersionTrack;
using core::release::Release;
using launcher_ui_support::AssetSpec;
using launcher_ui_support::logic_frame;
using launcher_ui_support::mac_dmg;
using launcher_ui_support::release_of;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::app::UiAction;

// One button as the accessibility tree describes it. The rectangle serves for clicking and for
// sorting.
struct Entry {
  std::string label;
  gui::Rect rect;
  bool selected = false;
  bool disabled = false;
  std::string secondary;
  // Expected entries are built without a rectangle, so position takes no part in equality. The
  // order of rows is still checked, because frame() sorts them from top to bottom before a test
  // compares the list.
  bool operator==(const Entry& o) const {
    return label == o.label && selected == o.selected && disabled == o.disabled && secondary == o.secondary;
  }
};

// Compares without the rectangles.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  // GoogleTest uses this to print both sides when a comparison of entries fails.
  return out << '{' << e.label << (e.selected ? ", selected" : "") << (e.disabled ? ", disabled" : "") << ", \""
             << e.secondary << "\"}";
}
Entry entry(std::string label, bool selected = false, std::string secondary = {}, bool disabled = false) {
  return {std::move(label), {}, selected, disabled, std::move(secondary)};
}

// What one drawn frame showed, gathered from two sources: the box, the entries and the lock come
// from the accessibility tree, the texts and their colours from the painted shapes. Text that
// isn't a button, such as "Checking…", is therefore found through texts.
struct Seen {
  std::optional<gui::Rect> combo;
  std::vector<std::uint64_t> combo_labelled_by;
  std::vector<Entry> entries;  // the popup's buttons, top to bottom
  std::optional<Entry> lock;
  std::vector<std::pair<std::string, gui::Color32>> texts;

  // Compares whole painted texts, so a part of a longer label doesn't count.
  bool shows(std::string_view text) const {
    return std::ranges::any_of(texts, [&](const auto& t) { return t.first == text; });
  }
  // The reference points into this Seen, so on a temporary, as in p.open().named(...), it must be
  // used within the same expression. A missing label is recorded as a failure and the test carries
  // on with an empty entry, which has to be static to outlive the call.
  const Entry& named(std::string_view label) const {
    for (const Entry& e : entries) {
      if (e.label == label) return e;
    }
    ADD_FAILURE() << "no entry " << label;
    static const Entry none;
    return none;
  }
};

// The box is handed this id as its caption, and frame() recognises the box by it. The caption
// itself isn't drawn here.
const gui::Id CAPTION = gui::Id::make("version-caption");

// One app's picker, 440 points wide, with its lock beside it.
struct Picker {
  launcher_ui_support::Window w;
  // The app id and the catalog record belong together: a test that picks another app replaces both
  // before it draws or lists anything.
  std::string app = "lumetto";
  core::catalog::TovrinApp record = *core::catalog::builtin_app("lumetto");

  // frame() finds the box, the entries and the lock in the accessibility tree, so the tree is
  // switched on before anything is drawn.
  Picker() { gui::access::set_enabled(w.frames.ctx, true); }

  // Stores the list under the current app id, in the place where the back end's answer would go.
  void list(std::vector<Release> releases) { w.ui.versions.insert_or_assign(app, std::move(releases)); }

  // Draws one frame and reads it back. Drawing queues actions and flush_actions carries them out,
  // so on return the settings, the dialog and the sent commands already reflect a click handled in
  // this frame.
  Seen frame() {
    w.ui.begin_actions_frame(++w.frame_nr);
    const auto out = w.frames.page([&](gui::Ui& ui) {
      ui.add_space(20);
      ui.horizontal([&](gui::Ui& row) {
        row.add_space(20);
        versions::version_combo(row, w.ui, w.ui.settings, w.ui, w.ui, app, record, CAPTION, 440);
        versions::version_lock(row, w.ui.settings, w.ui, app);
      });
    });
    w.ui.flush_actions();
    Seen seen;
    const std::string lock_prefix = "Version pinned to ";
    if (const auto& tree = out.platform_output.accessibility_update) {
      for (const auto& [id, node] : tree->nodes) {
        // The box is told apart by the caption that labels it, and is skipped afterwards so that
        // it doesn't also count as a popup entry.
        if (std::ranges::find(node.labelled_by, gui::access::node_id(CAPTION)) != node.labelled_by.end()) {
          seen.combo = node.bounds;
          continue;
        }
        if (node.role != gui::access::Role::Button || !node.label || !node.bounds) continue;
        Entry e{*node.label, *node.bounds, node.selected.value_or(false), node.disabled, node.description.value_or("")};
        // Popup entries and the lock are both buttons, and only the start of the label separates
        // them. A change to the lock's wording has to be made in lock_prefix too, or the lock
        // lands among the entries.
        if (node.label->starts_with(lock_prefix)) {
          seen.lock = e;
        } else {
          seen.entries.push_back(e);
        }
      }
    }
    // The tree's node order says nothing about the screen, so the rows are put in order by their
    // top edge.
    std::ranges::sort(seen.entries, [](const Entry& a, const Entry& b) { return a.rect.min.y < b.rect.min.y; });
    for (const auto& layer : out.layers) {
      for (const auto& s : layer.shapes) {
        if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v)) {
          // The first glyph's colour, unless the shape paints them all.
          gui::Color32 c = t->fallback_color;
          if (!t->galley->rows.empty() && !t->galley->rows[0].visuals.vertices.empty() &&
              t->galley->rows[0].visuals.vertices[0].color != gui::PLACEHOLDER_COLOR) {
            c = t->galley->rows[0].visuals.vertices[0].color;
          }
          // An override colour beats the glyph's own, which beats the fallback. Without this order
          // the check of the failure text's colour could read a colour that isn't painted.
          c = t->override_text_color.value_or(c);
          seen.texts.emplace_back(t->galley->text, c);
        }
      }
    }
    return seen;
  }
  // Expects a closed popup: the first frame finds the box, the click opens it, and the second
  // frame shows the entries. To look again at a popup that is already open, call frame() instead.
  Seen open() {
    const Seen closed = frame();
    EXPECT_TRUE(closed.combo.has_value());
    w.frames.click(closed.combo.value_or(gui::Rect{}).center());
    return frame();
  }
  // Opens the popup and chooses an entry.
  void choose(std::string_view label) {
    const Seen opened = open();
    w.frames.click(opened.named(label).rect.center());
    // The click takes effect in this further frame, which also runs the action it queued.
    frame();
  }
};

// The default of 52,428,800 bytes is 50 times 1,048,576, so rows show it as "50 MB".
Release lumetto(const std::string& version, std::uint64_t size = 52'428'800) {
  return release_of("v" + version, {{mac_dmg("lumetto", version), size}});
}

TEST(VersionPicker, BeforeTheListArrives) {
  Picker own;
  Seen seen = own.open();
  EXPECT_TRUE(seen.shows("Latest release"));
  EXPECT_EQ(seen.entries, (std::vector<Entry>{entry("Latest release", true)}));
  EXPECT_TRUE(seen.shows("Checking…"));

  // A community app has a developer build row even before its list arrives, but disabled, while
  // Lumetto gets no such row.
  Picker community;
  community.app = "postiva";
  community.record = *core::catalog::builtin_app("postiva");
  seen = community.open();
  EXPECT_EQ(seen.entries,
            (std::vector<Entry>{entry("Latest release", true), entry("Nightly (none published yet)", false, {}, true)}));
  EXPECT_TRUE(seen.shows("Checking…"));
  // The disabled entry chooses nothing.
  community.w.frames.click(seen.named("Nightly (none published yet)").rect.center());
  community.frame();
  EXPECT_TRUE(community.w.script->sent.empty());
}

TEST(VersionPicker, PublishedVersionsWithDatesAndSizes) {
  Picker p;
  Release nightly = release_of("v2.1.0-nightly.20250301", {{mac_dmg("lumetto", "2.1.0-nightly.20250301")}}, true);
  Release unchecked = release_of("v1.9.0", {{mac_dmg("lumetto", "1.9.0"), 1, false}});
  // A size of 0 means unknown: the row keeps its date and leaves the size out. The undated release
  // below has neither, so its second text is empty.
  Release empty_asset = lumetto("1.8.0", 0);
  Release undated = release_of("v1.7.0", {{mac_dmg("lumetto", "1.7.0"), 0}}, false, std::nullopt);
  // Sizes use steps of 1,024: 104,857,600 bytes come to 100 MB and 1,610,612,736 to 1.5 GB. Four
  // of the six releases get a row, since the nightly build and the one without a digest drop out.
  p.list({lumetto("2.0.1", 104'857'600), lumetto("2.0.0", 1'610'612'736), nightly, unchecked, empty_asset, undated});
  const Seen closed = p.frame();
  EXPECT_TRUE(closed.shows("v2.0.1 (latest release)"));  // the closed face

  const Seen seen = p.open();
  // Developer builds and releases without a checked download are left out; no "Latest release" entry
  // while the newest stable release is listed.
  EXPECT_EQ(seen.entries, (std::vector<Entry>{
                              entry("v2.0.1 (latest release)", true, "Mar 1, 2025 · 100 MB"),
                              entry("v2.0.0", false, "Mar 1, 2025 · 1.5 GB"),
                              entry("v1.8.0", false, "Mar 1, 2025"),
                              entry("v1.7.0"),
                          }));
}

// Lumetto's list was fetched at 1.0.0; then a check found 1.2.0 and the update installed it. Going back
// to 1.0.0 pins it, and the back end reports the pinned release from then on: "Choose version", asked
// again, still offers 1.2.0 as the latest release beside the pinned 1.0.0, and the card says the copy
// is behind it. The release pages tell neither date nor size: the row shows them once another answer
// (the code host's API) told them, before or after.
TEST(VersionPicker, AReleaseFoundStaysListedWhateverIsPinned) {
  const Release pages = release_of("v1.2.0", {{mac_dmg("lumetto", "1.2.0"), 0}}, false, std::nullopt);
  const Release api = lumetto("1.2.0", 104'857'600);
  struct Case {
    const char* name;
    std::vector<Release> reports;  // of 1.2.0, in turn
    bool back;                     // then back to 1.0.0, and "Choose version" again
    std::vector<Entry> rows;
    std::string card;
  };
  const std::vector<Case> cases{
      {"back, told by the release pages",
       {pages},
       true,
       {entry("v1.2.0 (latest release)"), entry("v1.0.0", true, "Mar 1, 2025 · 50 MB"),
        entry("v0.9.0", false, "Mar 1, 2025 · 50 MB")},
       "v1.0.0 · latest 1.2.0"},
      {"back, told by the pages and then the API",
       {pages, api},
       true,
       {entry("v1.2.0 (latest release)", false, "Mar 1, 2025 · 100 MB"), entry("v1.0.0", true, "Mar 1, 2025 · 50 MB"),
        entry("v0.9.0", false, "Mar 1, 2025 · 50 MB")},
       "v1.0.0 · latest 1.2.0"},
      {"back, told by the API and then the pages",
       {api, pages},
       true,
       {entry("v1.2.0 (latest release)", false, "Mar 1, 2025 · 100 MB"), entry("v1.0.0", true, "Mar 1, 2025 · 50 MB"),
        entry("v0.9.0", false, "Mar 1, 2025 · 50 MB")},
       "v1.0.0 · latest 1.2.0"},
      {"following the latest, told by the pages and then the API",
       {pages, api},
       false,
       {entry("v1.2.0 (latest release)", true, "Mar 1, 2025 · 100 MB"), entry("v1.0.0", false, "Mar 1, 2025 · 50 MB"),
        entry("v0.9.0", false, "Mar 1, 2025 · 50 MB")},
       "v1.2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picker p;
    // With one app left, the page at the end draws a single card, so the headers can be compared
    // with a list of one.
    p.w.keep_only({"lumetto"});
    // Builds a new list for each event. It holds 1.0.0 and 0.9.0 but not 1.2.0, both at the start
    // and when asked again.
    const auto listed = [] { return std::vector<Release>{lumetto("1.0.0"), lumetto("0.9.0")}; };
    logic_frame(p.w, {ev::Latest{launcher_ui_support::latest_of(lumetto("1.0.0")), "lumetto"},
                      ev::Detected{"lumetto", app_fixture::installed("1.0.0")}, ev::Releases{"lumetto", listed()}});
    // Each report arrives together with a detected 1.2.0, as after an update. Where there are two,
    // the second must add what the first left out and must not erase what it told.
    for (const Release& r : c.reports)
      logic_frame(p.w, {ev::Latest{launcher_ui_support::latest_of(r), "lumetto", core::protocol::Source::Other},
                        ev::Detected{"lumetto", app_fixture::installed("1.2.0")}});
    if (c.back) {
      p.choose("v1.0.0");
      ASSERT_EQ(p.w.ui.settings.versions.at("lumetto"), VersionTrack{Pinned{"v1.0.0"}});
      logic_frame(p.w, {ev::Latest{launcher_ui_support::latest_of(lumetto("1.0.0")), "lumetto"},
                        ev::Detected{"lumetto", app_fixture::installed("1.0.0")}});
      // "Choose version" forgets the list and asks for it again.
      p.w.ui.actions.push_back({UiAction::RequestVersions{"lumetto", true}});
      // No frame is drawn here, so the queued action has to be run by hand before the list can be
      // gone.
      p.w.ui.flush_actions();
      ASSERT_FALSE(p.w.ui.versions.contains("lumetto"));
      // The new answer lacks 1.2.0 again, so the row expected for it can come only from the
      // earlier reports.
      logic_frame(p.w, {ev::Releases{"lumetto", listed()}});
    }
    EXPECT_EQ(p.open().entries, c.rows);

    // This page draws the cards without the picker, so popup rows that also start with "v1." can't
    // slip into the headers.
    const auto cards = p.w.frames.page([&](gui::Ui& ui) { p.w.ui.central_area(ui, false); });
    ASSERT_TRUE(cards.platform_output.accessibility_update);
    std::vector<std::string> headers;
    for (const auto& [id, node] : cards.platform_output.accessibility_update->nodes)
      if (node.label && node.label->starts_with("v1.")) headers.push_back(*node.label);
    EXPECT_EQ(headers, std::vector<std::string>{c.card});
  }
}

TEST(VersionPicker, ChoosingWritesTheTrackAndChecksAgain) {
  Picker p;
  p.list({lumetto("2.0.1"), lumetto("2.0.0")});
  // One choice stores the pin and sends one Configure, one Check with its flag set and one
  // DetectAll. The counts below add up over the test, so each further choice raises the number of
  // checks by one.
  p.choose("v2.0.0");
  EXPECT_EQ(p.w.ui.settings.versions.at("lumetto"), VersionTrack{Pinned{"v2.0.0"}});
  EXPECT_EQ(p.w.script->count<cmd::Configure>(), 1U);
  EXPECT_EQ(p.w.script->sent_of<cmd::Check>(), (std::vector<cmd::Check>{{true}}));
  EXPECT_EQ(p.w.script->count<cmd::DetectAll>(), 1U);

  // Pinned: exactly that row is selected, and the closed box shows the pin as stored.
  Seen seen = p.open();
  EXPECT_FALSE(seen.named("v2.0.1 (latest release)").selected);
  EXPECT_TRUE(seen.named("v2.0.0").selected);
  p.w.frames.click(seen.named("v2.0.1 (latest release)").rect.center());
  p.frame();
  // The latest release stores nothing: the entry goes.
  EXPECT_FALSE(p.w.ui.settings.versions.contains("lumetto"));
  EXPECT_EQ(p.w.script->count<cmd::Check>(), 2U);

  // Choosing the selected entry again configures and checks again.
  p.choose("v2.0.1 (latest release)");
  EXPECT_FALSE(p.w.ui.settings.versions.contains("lumetto"));
  EXPECT_EQ(p.w.script->count<cmd::Check>(), 3U);
}

TEST(VersionPicker, FailedAndEmptyLists) {
  Picker p;
  p.app = "postiva";
  p.record = *core::catalog::builtin_app("postiva");
  // A failed request is stored as an error text in the same slot as a list, which sets it apart
  // from an app that has no answer yet.
  p.w.ui.versions.insert_or_assign("postiva", std::unexpected(std::string("The code host refused the request.")));
  Seen seen = p.open();
  EXPECT_EQ(seen.entries,
            (std::vector<Entry>{entry("Latest release", true), entry("Nightly (none published yet)", false, {}, true)}));
  const auto failure = std::ranges::find(seen.texts, std::string("The code host refused the request."),
                                         &std::pair<std::string, gui::Color32>::first);
  // Has to stop the test here, since the next line dereferences the iterator.
  ASSERT_NE(failure, seen.texts.end());
  EXPECT_EQ(failure->second, palevo_launcher_ui::theme::palette(p.w.frames.ctx).bad);
  // "Latest release" stays usable.
  p.w.frames.click(seen.named("Latest release").rect.center());
  p.frame();
  // "Latest release" was selected already, and choosing it still sends a check, which gives the
  // user a way to retry after a failure.
  EXPECT_EQ(p.w.script->count<cmd::Check>(), 1U);

  Picker empty;
  // An empty list is an answer too: the popup says that nothing is published instead of
  // "Checking…".
  empty.list({});
  EXPECT_TRUE(empty.open().shows("No release published yet"));
}

TEST(VersionPicker, DeveloperBuildsForCommunityAppsAndTheLauncher) {
  Picker p;
  p.app = "postiva";
  p.record = *core::catalog::builtin_app("postiva");
  Release nightly = release_of("v3.1.0-nightly.7", {{mac_dmg("postiva", "3.1.0-nightly.7")}}, true);
  p.list({release_of("v3.0.0", {{mac_dmg("postiva", "3.0.0")}}), nightly});
  const Seen seen = p.open();
  EXPECT_EQ(seen.entries.size(), 3U);
  // With a nightly build listed, the row loses "(none published yet)" and can be chosen. The build
  // also gets its own row by tag, unlike in Lumetto's list above.
  EXPECT_EQ(seen.entries[0], entry("Nightly"));
  EXPECT_EQ(seen.entries[1].label, "v3.0.0 (latest release)");
  EXPECT_EQ(seen.entries[2].label, "v3.1.0-nightly.7");
  p.w.frames.click(seen.named("Nightly").rect.center());
  p.frame();
  EXPECT_EQ(p.w.ui.settings.versions.at("postiva"), VersionTrack{Nightly{}});
  EXPECT_TRUE(p.frame().shows("Nightly"));

  // The launcher's own line: its track, and sizes of its own package kind.
  Picker own;
  own.app = "palevo-launcher";
  own.record = palevo_launcher_ui::app::launcher_record();
  own.list({release_of("v1.4.0", {{"palevo-launcher-1.4.0-macos-aarch64.dmg", 73'400'320}}),
            release_of("v1.3.0", {{"palevo-launcher-1.3.0-macos-aarch64.dmg", 73'400'320}})});
  const Seen launcher = own.open();
  EXPECT_EQ(launcher.named("v1.3.0").secondary, "Mar 1, 2025 · 70 MB");
  own.w.frames.click(launcher.named("v1.3.0").rect.center());
  own.frame();
  // The launcher keeps its own track in launcher_version, so its id must not turn up among the app
  // versions.
  EXPECT_EQ(own.w.ui.settings.launcher_version, VersionTrack{Pinned{"v1.3.0"}});
  EXPECT_FALSE(own.w.ui.settings.versions.contains("palevo-launcher"));
}

TEST(VersionPicker, SizesFollowTheInstalledCopysPackageAndAnUnknownSystemListsNothing) {
  Picker p;
  p.w.ui.os = core::platform::Os::Windows;
  p.w.ui.arch = core::platform::Arch::X64;
  p.w.ui.settings.preferred_kinds = {core::platform::PackageKind::PortableZip};
  // The two packages differ widely in size, so the text shows which one was measured: 104,857,600
  // bytes give "100 MB", while 2,560 bytes are 2.5 KB and appear as "2 KB".
  p.list({release_of("v2.0.1", {{"lumetto-2.0.1-windows-x64.msi", 2'560}, {"lumetto-2.0.1-windows-x64-portable.zip", 104'857'600}})});
  // Not installed: the preferred portable package.
  EXPECT_EQ(p.open().named("v2.0.1 (latest release)").secondary, "Mar 1, 2025 · 100 MB");
  // A copy installed from an installer package: that package's size.
  p.w.entry("lumetto").installed = app_fixture::installed("1.0.0");
  p.w.entry("lumetto").installed->origin = palevo_launcher_core::status::Origin::WindowsInstaller;
  // The popup is still open from before, so another frame is enough to see the new size. The
  // installed copy's kind now outweighs the preferred one.
  EXPECT_EQ(p.frame().named("v2.0.1 (latest release)").secondary, "Mar 1, 2025 · 2 KB");

  Picker unknown;
  // Without a known system no file can be matched to it, so the listed release is dropped and the
  // plain "Latest release" entry returns.
  unknown.w.ui.os.reset();
  unknown.list({lumetto("2.0.1")});
  const Seen seen = unknown.open();
  EXPECT_EQ(seen.entries, (std::vector<Entry>{entry("Latest release", true)}));
}

TEST(VersionPicker, TheBoxIsNamedByItsCaption) {
  Picker p;
  const Seen seen = p.frame();
  // frame() sets this only when a node names the caption as its label, so a value proves the link.
  // The width is the 440 points passed to version_combo.
  ASSERT_TRUE(seen.combo.has_value());
  EXPECT_EQ(seen.combo->width(), 440.0F);
}

TEST(VersionLock, OnlyForPinsAndOpensTheUnlockDialog) {
  Picker p;
  EXPECT_FALSE(p.frame().lock);
  // Nightly is a stored track but holds no fixed version, so it shows no lock either.
  p.w.ui.settings.versions.insert_or_assign("lumetto", Nightly{});
  EXPECT_FALSE(p.frame().lock);
  p.w.ui.settings.versions.insert_or_assign("lumetto", Pinned{"v2.0.0"});
  const Seen seen = p.frame();
  ASSERT_TRUE(seen.lock);
  EXPECT_EQ(seen.lock->label, "Version pinned to v2.0.0. Click to unlock.");
  EXPECT_EQ(seen.lock->rect.size(), (gui::Vec2{20, 20}));
  p.w.frames.click(seen.lock->rect.center());
  p.frame();
  // The dialog carries the app id and the pinned tag, taken from the settings at the time of the
  // click.
  EXPECT_EQ(p.w.ui.dialog, (Dialog{Dialog::UnlockVersion{"lumetto", "v2.0.0"}}));
}

}  // namespace

}  // namespace version_picker_test
