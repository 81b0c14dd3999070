// The details sheet's system fonts row: its sentence, tone and link for every copy state.

#include "tovrin_font_manager/panel/app.hpp"
#include "panel/details_actions.hpp"
#include "panel/details_system_fonts.hpp"

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include <gtest/gtest.h>

#include "panel_probe.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_font_manager::panel::details {
namespace details_system_fonts_test {

namespace fs = std::filesystem;
using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;

// An installer whose sharing answers the test sets.
class SharingStore final : public store::NoStore {
 public:
  // The reason shown after "Only in Tovrin apps:"; while it is empty, the other two answers decide
  // the row.
  std::optional<std::string> unsupported;
  bool supported = true;
  bool shared = false;
  // Collects the path list of each query, in call order; mutable because the query is const.
  mutable std::vector<std::vector<fs::path>> asked;

  bool available_to_all_supported() const override { return supported; }
  std::optional<std::string> available_to_all_unsupported() const override { return unsupported; }
  // The family name is ignored: the answer is the same for any family, and just the paths are kept
  // for the test to compare.
  bool is_available_to_all(std::string_view, const std::vector<fs::path>& paths) const override {
    asked.push_back(paths);
    return shared;
  }
};

// Sets the two fields that decide whether a face adds a path to the row; a path of nullopt stands
// for a face without a file.
FaceInfo face(Source source, std::optional<fs::path> path) {
  FaceInfo f;
  f.source = source;
  f.path = std::move(path);
  return f;
}

// The store is declared before the panel because members are initialised in that order and the
// panel's options take the pointer. Keeping it here as its own type lets a test change the answers
// after the panel exists. The panel gets an error in place of an index, which the row doesn't
// need.
struct Panel {
  std::shared_ptr<SharingStore> store = std::make_shared<SharingStore>();
  app::FontsPanel panel{app::Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      store, std::unexpected(std::string("no index"))}};
};

// Resolves a label with default words, so it can be compared with plain English text.
std::string text_of(const word_kinds::Label& label) { return label.text(tovrin_i18n::words::Words{}); }

// A row needs at least one face that comes from the store and has a path. A system face alone, or
// a store face without a path, gives none.
TEST(SystemFontsRow, OnlyFamiliesWithStoreFilesHaveOne) {
  Panel p;
  const auto words = DetailsWords::english();
  EXPECT_FALSE(SystemFonts::read(p.panel, words, "Inter", {face(Source::System, "/usr/share/fonts/a.ttf")}));
  EXPECT_FALSE(SystemFonts::read(p.panel, words, "Inter", {face(Source::Store, std::nullopt)}));
  // The system face between the two store faces must not leak into the paths, which keep the order
  // of the faces.
  const auto row = SystemFonts::read(p.panel, words, "Inter",
                                     {face(Source::Store, "/store/Inter.ttc"), face(Source::System, "/sys/Inter.ttf"),
                                      face(Source::Store, "/store/Inter.ttc")});
  ASSERT_TRUE(row);
  // Two faces of one file give its path twice.
  EXPECT_EQ(row->paths, (std::vector<fs::path>{"/store/Inter.ttc", "/store/Inter.ttc"}));
  // The store must be asked about the very list that the row later hands to its action, or the
  // status could describe other files than the link changes.
  EXPECT_EQ(p.store->asked.back(), row->paths);
}

// Each case sets the store's answers, a recorded failure and a running job, then reads one row. A
// recorded failure turns the tone to Warn but leaves the Share link as a way to try again. The
// link disappears when sharing is unsupported or a job runs for the family, while the sentence
// stays the same.
TEST(SystemFontsRow, SentenceToneAndLinkOfEveryState) {
  using store::Conflict;
  // Wraps a conflict list as the recorded failure. Just the first entry shapes the sentence: with
  // a font name it reads "already has the font name", without one "is in the way". An empty list
  // gives an empty path, hence the two spaces in that case's text.
  const auto conflicts = [](std::vector<Conflict> list) { return app::NotCopied{app::NotCopied::Conflicts{std::move(list)}}; };
  const struct {
    const char* name;
    // Takes precedence over the plain status: with a reason set, the sentence carries it and no
    // link is offered.
    std::optional<std::string> unsupported;
    bool supported;
    bool shared;
    std::optional<app::NotCopied> failure;  // recorded for "Inter"
    bool busy;
    std::string status;
    SystemFonts::StatusTone tone;
    SystemFonts::Link action;
  } cases[] = {
      {"kept", {}, true, false, {}, false, "Kept in Tovrin apps only", SystemFonts::StatusTone::Plain, SystemFonts::Link::Share},
      {"shared", {}, true, true, {}, false, "Available to all apps", SystemFonts::StatusTone::Good, SystemFonts::Link::Withdraw},
      {"unsupported", "no fonts folder", false, false, {}, false, "Only in Tovrin apps: no fonts folder",
       SystemFonts::StatusTone::Plain, SystemFonts::Link::None},
      {"copy failed", {}, true, false, app::NotCopied{app::NotCopied::Failed{"disk full"}}, false,
       "Couldn't copy to your system's fonts folder: disk full", SystemFonts::StatusTone::Warn, SystemFonts::Link::Share},
      {"name taken, first conflict only", {}, true, false,
       conflicts({{"/sys/A.ttf", "Inter-Regular"}, {"/sys/B.ttf", std::nullopt}, {"/sys/C.ttf", "C"}}), false,
       "Not copied to your system's fonts folder: /sys/A.ttf already has the font name Inter-Regular", SystemFonts::StatusTone::Warn,
       SystemFonts::Link::Share},
      {"in the way", {}, true, false, conflicts({{fs::path(std::string("/sys/\xFF.ttf")), std::nullopt}}), false,
       "Not copied to your system's fonts folder: /sys/\uFFFD.ttf is in the way", SystemFonts::StatusTone::Warn, SystemFonts::Link::Share},
      {"no conflicts listed", {}, true, false, conflicts({}), false,
       "Not copied to your system's fonts folder:  is in the way", SystemFonts::StatusTone::Warn, SystemFonts::Link::Share},
      {"a job for the family hides the link", {}, true, true, {}, true, "Available to all apps", SystemFonts::StatusTone::Good,
       SystemFonts::Link::None},
      {"sharing unsupported hides the link", {}, false, false, {}, false, "Kept in Tovrin apps only",
       SystemFonts::StatusTone::Plain, SystemFonts::Link::None},
  };
  const auto words = DetailsWords::english();
  for (const auto& c : cases) {
    // A fresh panel for each case keeps failures and jobs of earlier cases out of this one.
    Panel p;
    p.store->unsupported = c.unsupported;
    p.store->supported = c.supported;
    p.store->shared = c.shared;
    // Failures are keyed by the lower-cased name; the family is shown as "INTER".
    if (c.failure) app::TestProbe::not_copied(p.panel).insert_or_assign("inter", *c.failure);
    // The job is stored under the lower-case family name too, so hiding the link for "INTER" shows
    // that the lookup folds case. A preview job is enough to hide it.
    if (c.busy) app::TestProbe::jobs(p.panel).running[1] = jobs::Running{.source = "google", .family = "inter", .kind = jobs::Kind::Preview};
    const auto row = SystemFonts::read(p.panel, words, "INTER", {face(Source::Store, "/store/inter.ttf")});
    // Stops before the optional is read; the message names the case, since all of them share these
    // lines.
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(text_of(row->status), c.status) << c.name;
    EXPECT_EQ(row->tone, c.tone) << c.name;
    EXPECT_EQ(row->action, c.action) << c.name;
  }
}

// The row in frames: the status alone without a link; a click on the link queues its action.
struct Row {
  // Keeps the context between frames, which a click needs because its press and release arrive in
  // different ones.
  tovrin_ui_testing::Harness h;
  // Empty if the surface couldn't be made; frames then still run and collect texts, but leave the
  // image as it was.
  std::optional<gui::headless::Surface> surface;
  gui::ColorImage image;
  // Filled by the rows and never cleared by frame(), so a test sees the actions of all frames
  // since it last cleared the list.
  std::vector<Do> pending;
  // Maps each text drawn in the latest frame to its rectangle; if the same text is drawn twice,
  // the later rectangle wins.
  std::map<std::string, gui::Rect> texts;

  // Loads the default fonts before any frame lays out text. The surface check is an EXPECT because
  // a fatal assertion returns from its function, which a constructor doesn't allow.
  Row() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    auto made = gui::headless::Surface::create(360, 150);
    EXPECT_TRUE(made) << made.error();
    if (made) surface.emplace(std::move(*made));
  }
  // Runs one frame with the given input, then rebuilds the texts and the image from its output.
  // Time moves on by 0.05 seconds per call, so press and release don't share a timestamp.
  void frame(const std::vector<SystemFonts>& rows, const DetailsWords& words, std::vector<gui::Event> events = {}) {
    h.advance(0.05);
    const auto out = h.frame(
        [&](const gui::Context& ctx) {
          // The ids are fixed strings so that the widgets keep their identity, and with it their
          // pointer state, from frame to frame.
          gui::Ui ui(ctx, gui::LayerId{gui::Order::Middle, gui::Id::make("details_system_fonts_test.page")},
                     gui::Id::make("details_system_fonts_test.ui"),
                     gui::UiBuilder{.max_rect = gui::Rect::from_min_size({10, 10}, {340, 130})});
          for (std::size_t i = 0; i < rows.size(); ++i) {
            // Gives each row an id scope of its own, so that links with the same label in two rows
            // don't clash.
            ui.scope_builder(gui::UiBuilder{}.id("row" + std::to_string(i)),
                             [&](gui::Ui& row) { rows[i].show(row, words, pending); });
          }
        },
        std::move(events));
    // Without this, a text from an earlier frame would still count as present.
    texts.clear();
    for (const auto& c : out.flat_shapes()) {
      // A shape counts as text only if it has a laid-out galley, which supplies both the string
      // and the size.
      if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley) {
        texts[t->galley->text] = gui::Rect::from_min_size(t->pos, t->galley->rect.size());
      }
    }
    if (surface) image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
};

// Drives the link with real pointer events and checks what lands in the pending list: nothing from
// drawing alone, and one action per click.
TEST(SystemFontsRow, AClickOnTheLinkQueuesItsActionOnce) {
  const auto words = DetailsWords::english();
  SystemFonts share{word_kinds::Label::text("Kept in Tovrin apps only"), {"/store/a.ttf", "/store/b.ttf"},
                    SystemFonts::Link::Share, SystemFonts::StatusTone::Plain};
  // A row without a link, drawn below the first, to show that just its status appears and that a
  // click on the first row doesn't pick up its paths.
  SystemFonts busy{word_kinds::Label::text("Not copied: /sys/a.ttf is in the way"), {"/store/c.ttf"},
                   SystemFonts::Link::None, SystemFonts::StatusTone::Warn};
  Row r;
  r.frame({share, busy}, words);
  // The checks read the second frame, when the widgets already have a frame of state behind them.
  r.frame({share, busy}, words);
  EXPECT_TRUE(r.texts.contains("Kept in Tovrin apps only"));
  EXPECT_TRUE(r.texts.contains("Not copied: /sys/a.ttf is in the way"));
  // The withdraw wording must be absent: one row offers sharing and the other has no link at all.
  EXPECT_FALSE(r.texts.contains("Keep in Tovrin apps only"));
  // Fatal, because the click position is looked up from this entry below.
  ASSERT_TRUE(r.texts.contains("Make available to all apps"));
  // The picture is saved for viewing; the test checks that it was written, not what it shows.
  const auto save = tovrin_test_support::test_path("binary_dir") / "details_system_fonts_test";
  std::filesystem::create_directories(save);
  EXPECT_TRUE(gui::png::write_file(save / "system_fonts.png", r.image).has_value());
  // Two frames have been drawn by now, so an action queued merely by showing the link would appear
  // here.
  EXPECT_TRUE(r.pending.empty());

  // Copied by value, since each later frame clears and refills the map.
  const gui::Pos2 at = r.texts.at("Make available to all apps").center();
  // Hover, press and release each get a frame of their own, and the click is complete on the
  // release.
  r.frame({share, busy}, words, {gui::event::PointerMoved{at}});
  r.frame({share, busy}, words, {gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  r.frame({share, busy}, words, {gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  // One more frame without input: if the link still counted as clicked, a second action would be
  // queued and the size check would fail.
  r.frame({share, busy}, words);
  ASSERT_EQ(r.pending.size(), 1U);
  const auto* action = std::get_if<Do::SystemFonts>(&r.pending.front().kind);
  ASSERT_TRUE(action);
  EXPECT_TRUE(action->share);
  // Both paths must arrive in their order, not just the first one.
  EXPECT_EQ(action->paths, share.paths);

  // A withdraw link says so and queues no share.
  share.action = SystemFonts::Link::Withdraw;
  // Removes the share action, so the size check below counts just the withdraw click.
  r.pending.clear();
  r.frame({share}, words);
  // The changed link has other text and so another rectangle, which must be read from a new frame
  // before it is clicked.
  r.frame({share}, words);
  ASSERT_TRUE(r.texts.contains("Keep in Tovrin apps only"));
  const gui::Pos2 keep = r.texts.at("Keep in Tovrin apps only").center();
  r.frame({share}, words, {gui::event::PointerMoved{keep}});
  r.frame({share}, words, {gui::event::PointerButton{keep, gui::PointerButton::Primary, true, {}}});
  r.frame({share}, words, {gui::event::PointerButton{keep, gui::PointerButton::Primary, false, {}}});
  ASSERT_EQ(r.pending.size(), 1U);
  // std::get throws if the queued action is of another kind, so this line also checks the kind.
  EXPECT_FALSE(std::get<Do::SystemFonts>(r.pending.front().kind).share);
}

}  // namespace details_system_fonts_test
}  // namespace tovrin_font_manager::panel::details
