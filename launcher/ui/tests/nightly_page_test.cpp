/*
 * Tests the nightly page on two levels. Some tests call pure functions such as card_view,
 * job_progress, card_indices and check_allowed with hand-built state and a fixed time, and compare
 * plain values. The others draw the real page through DevWindow, look up accessibility nodes or
 * text shapes in the frame output, click at a node's centre and draw again so that the click takes
 * effect. What a click caused is then read from the scripted back end, the open dialog or the
 * settings. The page helpers at the top build the entries and statuses that both kinds share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/images.hpp>
#include <gui/text.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/nightly.hpp>

#include "support/settings_hand.hpp"
#include "artwork/icons.hpp"
#include "nightly/page.hpp"
#include "support/window_kit.hpp"
#include "window/rooms.hpp"

namespace nightly_page_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace cmd = proto::commands;
namespace nightly = palevo_launcher_ui::nightly;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using nightly::CandidateKind;
using nightly::CardButton;
using palevo_launcher_ui::app::UiAction;
using palevo_launcher_ui::model::AppEntry;

// Times in the fixtures are offsets from this instant. The pure functions take it as an argument,
// while a drawn page reads its back end's clock, so a window test that depends on freshness has to
// set that clock too.
constexpr std::int64_t NOW = 1'750'000'000;
// BUILD and NEWER differ in the part after 1.4.0, where 20250320 sorts after 20250314. That makes
// NEWER an update for an installed BUILD, and no update for an installed NEWER.
constexpr std::string_view BUILD = "v1.4.0-nightly.20250314.2.1.g0123456789ab";
constexpr std::string_view NEWER = "v1.4.0-nightly.20250320.1.1.gfedcba987654";

// The tag keeps its leading "v" while the version is parsed from the same string, so one release
// lets tests check both the raw tag sent in a command and the version text shown without the "v".
core::release::Release page_release(std::string_view tag) {
  core::release::Release r;
  r.tag = std::string(tag);
  r.version = core::version::parse(tag);
  return r;
}

// Sets just the found release. Whether a card may offer it also depends on downloadable and on the
// app's status, which the tests set separately.
void page_found(AppEntry& e, std::string_view tag) {
  e.latest = proto::LatestRelease{proto::LatestRelease::Found{page_release(tag)}};
}

// With nullopt the entry counts as installed but its version stays unset. Pass a version wherever
// a test later dereferences installed->version.
void page_installed(AppEntry& e, std::optional<std::string_view> version) {
  core::status::Installed copy;
  copy.location = "/Applications/Lumetto Nightly.app";
  if (version) copy.version = core::version::parse(*version);
  e.installed = copy;
}

// Builds a status whose last check succeeded `ago` seconds before NOW: attempt and verification
// carry the same time, and no failure or retry time is set.
proto::NightlyStatus page_verified(std::int64_t ago) {
  proto::NightlyStatus s;
  s.last_verified = NOW - ago;
  s.last_attempt = NOW - ago;
  return s;
}

// A window whose nightly back end runs on its own script, the channel switched on.
struct DevWindow {
  // Member order matters here, because members are initialised in declaration order: the lambda
  // for main copies developer, and w is then built from main. Moving developer below main would
  // copy a pointer that has not been constructed yet.
  std::shared_ptr<Script> developer = std::make_shared<Script>();
  std::shared_ptr<Script> main = [this] {
    auto s = std::make_shared<Script>();
    s->developer = developer;
    return s;
  }();
  // The window receives only the main script and reaches the developer one through it. Tests keep
  // developer at hand to set its clock and read the commands it was sent.
  Window w{on(), main};

  // Static, so it can serve w's initialiser and also a plain Window built without a developer
  // script.
  static palevo_launcher_ui::settings::Settings on() {
    palevo_launcher_ui::settings::Settings s;
    s.nightly_enabled = true;
    return s;
  }
  // Accessibility output must be on before the first frame. Without it the frames carry no node
  // tree, and node_labelled would find nothing, which would also let checks for an absent label
  // pass for the wrong reason.
  DevWindow() {
    gui::access::set_enabled(w.frames.ctx, true);
    w.ui.nightly.channel = true;
  }
  // Returns a reference into the window's own entries, so changes show in the next frame. It stays
  // valid only as long as the entries container is not resized. An unknown id throws, which fails
  // the test instead of handing back a null.
  AppEntry& dev(std::string_view id) {
    for (auto& e : w.ui.nightly.entries)
      if (e.app->id == id) return e;
    throw std::runtime_error("no developer entry");
  }
  // One frame of the page in a ui `width` points wide, actions flushed after it.
  gui::FullOutput page(float width = 960.0F) {
    // Actions raised while drawing are collected between this call and flush_actions. The flush
    // must come after the drawing, or a click's command would not have reached the script by the
    // time the test looks for it.
    w.ui.begin_actions_frame(++w.frame_nr);
    auto out = w.frames.page([&](gui::Ui& ui) {
      ui.set_max_width(width);
      // Draws the page directly, with the same ui object, settings and nightly state that the
      // tests modify, so no navigation is needed to reach it.
      w.ui.rooms().nightly_page.ui(ui, w.ui, settings_of(w.ui), w.ui, w.ui.nightly);
    });
    w.ui.flush_actions();
    return out;
  }
};

// Finds the first node whose label equals the text exactly, so a test should arrange for a label
// to occur once on the page. The pointer refers into `out`: it dangles once that output is
// reassigned or destroyed, which is why clicks are followed by a d.page() whose result is dropped.
const gui::access::Node* node_labelled(const gui::FullOutput& out, std::string_view label) {
  if (!out.platform_output.accessibility_update) return nullptr;
  for (const auto& [id, node] : out.platform_output.accessibility_update->nodes)
    if (node.label && *node.label == label) return &node;
  return nullptr;
}

// Matches part of a text, unlike node_labelled, and reads the painted shapes, so it also works in
// a window where accessibility is off.
bool shows_text(const gui::FullOutput& out, std::string_view text) {
  for (const auto& layer : out.layers)
    for (const auto& s : layer.shapes)
      if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v); t && t->galley->text.find(text) != std::string::npos)
        return true;
  return false;
}

}  // namespace

// The column count is the width divided by 320, rounded down, and at least one. The shared point
// is not counted in that choice: at 639 two cards would each be (639 + 1) / 2 = 320 wide, yet one
// column is expected. The card width does count it: 960 gives three columns of (960 + 2) / 3,
// about 320.67 points. Below 320 the single card simply takes the width there is, down to 0.
TEST(NightlyCardGrid, ColumnsOfAtLeast320PointsOverlapByOne) {
  const struct {
    float width;
    std::size_t columns;
    float card;
  } cases[] = {{639, 1, 639}, {640, 2, 320.5F}, {960, 3, 962.0F / 3.0F}, {300, 1, 300}, {0, 1, 0}};
  for (const auto& c : cases) {
    const auto grid = nightly::card_grid(c.width);
    EXPECT_EQ(grid.columns, c.columns) << c.width;
    EXPECT_FLOAT_EQ(grid.card_width, c.card) << c.width;
    // n cards overlapping by one point cover the width exactly.
    if (c.width >= 320) {
      // Each neighbouring pair shares one point, so the sum is reduced by columns - 1. For 640
      // that is 320.5 * 2 - 1 = 640. Narrower widths are left out because their one card is
      // checked directly above.
      EXPECT_FLOAT_EQ(grid.card_width * grid.columns - (grid.columns - 1), c.width);
    }
  }
}

TEST(NightlyPage, HeadingAndActionsShareARowFrom320PointsOfHeading) {
  // The first argument is the whole width and the second the actions' width. The limit is
  // inclusive: 320 + 32 + 150 = 502 fits side by side, and a tenth of a point less does not.
  EXPECT_TRUE(nightly::heading_beside_actions(320 + 32 + 150, 150));
  EXPECT_FALSE(nightly::heading_beside_actions(319.9F + 32 + 150, 150));

  DevWindow d;
  // The actions' width as the page measures it: the wider label and the button's padding.
  const auto text_width = [&](std::string_view text) {
    // Measures with the context's current button font and padding instead of fixed numbers, so the
    // width below lands exactly on the threshold even if the style changes.
    const gui::FontId font = gui::style(d.w.frames.ctx)->font_of(gui::TextStyle::button());
    return gui::layout(d.w.frames.ctx, gui::LayoutJob::single_line(std::string(text), font, {}))->rect.width();
  };
  const float actions = std::max(text_width("Check for updates"), text_width("Turn off developer builds")) +
                        2.0F * gui::style(d.w.frames.ctx)->spacing.button_padding.x;
  for (const float heading : {320.0F, 319.0F}) {
    gui::FullOutput out;
    // The page is drawn twice and only the second output is read, so that sizes a frame takes over
    // from the one before are settled. The other window tests do the same.
    for (int i = 0; i < 2; ++i) out = d.page(heading + 32.0F + actions);
    const auto* check = node_labelled(out, "Check for updates");
    const auto* title = node_labelled(out, "Developer Builds");
    ASSERT_TRUE(check && check->bounds && title && title->bounds);
    // One point of heading width decides the layout. At 320 the button starts more than 320 points
    // right of the title and near its height; at 319 it moves to the title's left edge.
    if (heading == 320.0F) {
      EXPECT_LT(check->bounds->min.y, title->bounds->max.y + 60.0F) << "beside the heading";
      EXPECT_GT(check->bounds->min.x, title->bounds->min.x + 320.0F);
    } else {
      EXPECT_LE(check->bounds->min.x, title->bounds->min.x + 1.0F) << "below the heading";
    }
  }
}

TEST(NightlyCards, EachStateShowsItsLinesButtonsAndProgress) {
  enum class Setup { NotInstalledInstallable, NotInstalledFreshRefused, NotInstalledStale, NotInstalledBackingOff,
                     InstalledUpdatable, InstalledUpToDate, InstalledOff, DownloadingUpdate };
  // `candidate` is the kind of build line expected, or nullopt for none. Available and
  // UpdateAvailable appear when the build can be had now. A refused, stale or backing-off entry
  // still names the build as LastSeen but offers no Install. The order of `buttons` is checked as
  // well, and OpenStable comes last, whenever `stable` is true.
  const struct {
    Setup setup;
    bool active;
    bool stable;
    std::optional<CandidateKind> candidate;
    bool cannot_install;
    std::vector<CardButton> buttons;
    bool progress;
  } cases[] = {
      {Setup::NotInstalledInstallable, true, false, CandidateKind::Available, false, {CardButton::Install}, false},
      {Setup::NotInstalledFreshRefused, true, true, CandidateKind::LastSeen, true, {CardButton::OpenStable}, false},
      {Setup::NotInstalledFreshRefused, true, false, CandidateKind::LastSeen, true, {}, false},
      {Setup::NotInstalledStale, true, false, CandidateKind::LastSeen, false, {}, false},
      {Setup::NotInstalledBackingOff, true, false, CandidateKind::LastSeen, false, {}, false},
      {Setup::InstalledUpdatable, true, true, CandidateKind::UpdateAvailable, false,
       {CardButton::Open, CardButton::Update, CardButton::ShowInFolder, CardButton::Uninstall, CardButton::OpenStable}, false},
      {Setup::InstalledUpToDate, true, false, std::nullopt, false,
       {CardButton::Open, CardButton::ShowInFolder, CardButton::Uninstall}, false},
      {Setup::InstalledOff, false, false, std::nullopt, false,
       {CardButton::Open, CardButton::ShowInFolder, CardButton::Uninstall}, false},
      {Setup::DownloadingUpdate, true, false, CandidateKind::UpdateAvailable, false,
       {CardButton::Open, CardButton::ShowInFolder, CardButton::Uninstall}, true},
  };
  for (const auto& c : cases) {
    nightly::NightlyState state;
    AppEntry e(std::make_shared<const core::catalog::TovrinApp>(*core::catalog::builtin_app("lumetto")));
    // The common starting point is a newer build that was found, is downloadable and was verified
    // a minute ago. Each case in the switch then changes only what its name says, and the first
    // case needs no change.
    page_found(e, NEWER);
    e.downloadable = true;
    state.statuses["lumetto"] = page_verified(60);
    switch (c.setup) {
      case Setup::NotInstalledInstallable: break;
      case Setup::NotInstalledFreshRefused: e.downloadable = false; break;
      // 21,600 seconds after the last verification the build no longer counts as fresh, while the
      // 60 seconds of the starting point do.
      case Setup::NotInstalledStale: state.statuses["lumetto"] = page_verified(21'600); break;
      // The verification is still fresh here. A failure time that ends 60 seconds after NOW is
      // enough by itself to withhold Install.
      case Setup::NotInstalledBackingOff: state.statuses["lumetto"].failed_until = NOW + 60; break;
      case Setup::InstalledUpdatable: page_installed(e, BUILD); break;
      case Setup::InstalledUpToDate: page_installed(e, NEWER); break;
      // Same entry as InstalledUpdatable. The difference is c.active being false, which removes
      // both the candidate line and the Update button although a newer build is known.
      case Setup::InstalledOff: page_installed(e, BUILD); break;
      case Setup::DownloadingUpdate:
        page_installed(e, BUILD);
        // A running job takes away Update and adds progress, while Open, Show in folder and
        // Uninstall remain and the candidate line stays.
        e.job = proto::JobPhase{proto::JobPhase::Downloading{1'500'000, 52'428'800}};
        break;
    }
    const auto view = nightly::card_view(state, e, c.active, NOW, c.stable);
    // The case index for failure messages comes from pointer distance, which works only because
    // the loop binds c by reference. With a copy, the subtraction would mix unrelated addresses.
    const int at = static_cast<int>(&c - cases);
    EXPECT_EQ(view.candidate.has_value(), c.candidate.has_value()) << at;
    if (c.candidate && view.candidate) {
      EXPECT_EQ(view.candidate_kind, *c.candidate) << at;
      EXPECT_EQ(*view.candidate, "1.4.0-nightly.20250320.1.1.gfedcba987654") << at;
    }
    EXPECT_EQ(view.cannot_install, c.cannot_install) << at;
    EXPECT_EQ(view.buttons, c.buttons) << at;
    EXPECT_EQ(view.progress.has_value(), c.progress) << at;
    if (view.installed) {
      // Dereferencing the version is sound here because the setups that install a copy all pass
      // one.
      EXPECT_EQ(view.installed_version, std::string(e.installed->version->to_string())) << at;
    }
  }
}

TEST(NightlyCards, JobPhasesGiveTheirLabelsAndBars) {
  using P = proto::JobPhase;
  // Downloading holds the bytes received and the total. Units are powers of 1024 and the label
  // rounds: 1,500,000 / 1,048,576 is about 1.43 and shows as 1 MB, 700 bytes show as 1 KB, and
  // 1,610,612,736 is exactly 1.5 GB. A total of 0 means there is nothing to divide by, so both the
  // sizes and the fraction are dropped. Phases without a byte count have no fraction either.
  const struct {
    P phase;
    std::string label;
    std::optional<float> fraction;
  } cases[] = {
      {P{P::Downloading{1'500'000, 52'428'800}}, "Downloading 1 MB of 50 MB", 1'500'000.0F / 52'428'800.0F},
      {P{P::Downloading{700, 1'610'612'736}}, "Downloading 1 KB of 1.5 GB", 700.0F / 1'610'612'736.0F},
      {P{P::Downloading{512, 0}}, "Downloading\u2026", std::nullopt},
      {P{P::Reconnecting{5, 10}}, "Downloading\u2026", std::nullopt},
      {P{P::Verifying{}}, "Verifying\u2026", std::nullopt},
      {P{P::WaitingForDownload{}}, "Waiting for another download\u2026", std::nullopt},
      {P{P::WaitingForInstall{}}, "Waiting for other installs\u2026", std::nullopt},
      {P{P::Installing{}}, "Installing\u2026", std::nullopt},
      {P{P::Removing{}}, "Removing\u2026", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto p = nightly::job_progress(c.phase);
    EXPECT_EQ(p.label, c.label);
    // Must be an ASSERT: the comparison below dereferences p.fraction and may only run when both
    // sides agree that there is one.
    ASSERT_EQ(p.fraction.has_value(), c.fraction.has_value()) << c.label;
    if (c.fraction) {
      EXPECT_NEAR(*p.fraction, *c.fraction, 1e-6F);
    }
  }
}

TEST(NightlyCards, OnlyInstalledBuildsAndJobsKeepACardWhileTheChannelIsOff) {
  nightly::NightlyState state;
  // Insertion order fixes the indices that card_indices returns. The fourth app, at index 3, gets
  // no build, copy or job, so it must be missing from both lists.
  for (std::string_view id : {"lumetto", "cinvara", "scribbo", "glimmar"}) {
    state.entries.emplace_back(std::make_shared<const core::catalog::TovrinApp>(*core::catalog::builtin_app(id)));
  }
  page_found(state.entries[0], NEWER);                  // only a found build
  page_installed(state.entries[1], BUILD);              // installed
  state.entries[2].job = proto::JobPhase{proto::JobPhase::Installing{}};  // a job
  EXPECT_EQ(nightly::card_indices(state, true), (std::vector<std::size_t>{0, 1, 2}));
  // With the channel off, index 0 drops out because a found build alone is no longer an offer. The
  // installed copy and the running job stay, so the user can still manage them.
  EXPECT_EQ(nightly::card_indices(state, false), (std::vector<std::size_t>{1, 2}));
}

TEST(NightlyPage, CheckForUpdatesWaitsForEveryAppsNextCheck) {
  nightly::NightlyState state;
  // An empty state holds nothing back, so the first check is allowed.
  EXPECT_TRUE(nightly::check_allowed(state, NOW));
  // The limit is inclusive: a next check due exactly at NOW is already allowed.
  state.statuses["lumetto"].retry_at = NOW;
  EXPECT_TRUE(nightly::check_allowed(state, NOW));
  // One app with a later time blocks the button for the whole page, even though the other app is
  // due.
  state.statuses["cinvara"].retry_at = NOW + 1;
  EXPECT_FALSE(nightly::check_allowed(state, NOW));
  state.statuses.erase("cinvara");
  // With the blocking status erased the times would allow a check again, so the refusal that
  // follows comes from `checking` alone.
  state.checking = true;
  EXPECT_FALSE(nightly::check_allowed(state, NOW));
  // Without a nightly back end the clock reads 0, so any next check lies ahead.
  state.checking = false;
  EXPECT_FALSE(nightly::check_allowed(state, 0));
}

TEST(NightlyPage, CardButtonsQueueTheirCommandsAndUninstallAsksFirst) {
  DevWindow d;
  // The page judges freshness by the back end's clock. Without this line the status verified at
  // NOW - 60 would not be 60 seconds old, and the Install button depends on that.
  d.developer->now = NOW;
  AppEntry& lumetto = d.dev("lumetto");
  page_found(lumetto, NEWER);
  // The two apps are set up so that Install can come only from one card and Uninstall and Show in
  // folder only from the other, which keeps the lookups by label unambiguous.
  lumetto.downloadable = true;
  AppEntry& cinvara = d.dev("cinvara");
  page_installed(cinvara, BUILD);
  d.w.ui.nightly.statuses["lumetto"] = page_verified(60);
  gui::FullOutput out;
  for (int i = 0; i < 2; ++i) out = d.page();

  const auto* install = node_labelled(out, "Install");
  ASSERT_TRUE(install && install->bounds);
  d.w.frames.click(install->bounds->center());
  // The click is only queued as input; this frame handles it and flushes the command to the
  // script. Its output is dropped so that `out` and the nodes found in it stay intact.
  d.page();
  const auto sent = d.developer->sent_of<cmd::InstallDeveloperBuild>();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].app, "lumetto");
  // The command carries the release itself, with the tag as published, including the "v" that the
  // card leaves out.
  EXPECT_EQ(sent[0].release.tag, NEWER);

  // Drawn again because the page may have moved after the install click. The Uninstall and Show in
  // folder positions are both taken from this frame.
  out = d.page();
  const auto* uninstall = node_labelled(out, "Uninstall\u2026");
  ASSERT_TRUE(uninstall && uninstall->bounds);
  d.w.frames.click(uninstall->bounds->center());
  d.page();
  EXPECT_EQ(d.w.ui.dialog,
            (palevo_launcher_ui::app::Dialog{palevo_launcher_ui::app::Dialog::DeveloperUninstall{"cinvara"}}));
  EXPECT_EQ(d.developer->count<cmd::Uninstall>(), 0U) << "nothing is removed before the confirmation";

  const auto* show = node_labelled(out, "Show in folder");
  ASSERT_TRUE(show && show->bounds);
  d.w.frames.click(show->bounds->center());
  d.page();
  EXPECT_EQ(d.developer->sent_of<cmd::Reveal>(), (std::vector<cmd::Reveal>{{"cinvara"}}));
}

TEST(NightlyPage, OffAndUnavailablePanelsAndTheMissingBackEndLine) {
  {
    DevWindow d;
    // Only the setting is switched off; nightly.channel is still true from the constructor. The
    // page is therefore drawn, but in its off state.
    settings_of(d.w.ui).nightly_enabled = false;
    page_installed(d.dev("cinvara"), BUILD);
    page_found(d.dev("lumetto"), NEWER);
    d.w.ui.nightly.notices = {{"cinvara", "the disk is full"}};
    gui::FullOutput out;
    for (int i = 0; i < 2; ++i) out = d.page();
    EXPECT_TRUE(shows_text(out, "Developer builds are off."));
    EXPECT_FALSE(node_labelled(out, "Check for updates")) << "no page actions while off";
    EXPECT_TRUE(shows_text(out, "Cinvara developer build: the disk is full")) << "storage notices while off";
    EXPECT_TRUE(node_labelled(out, "Cinvara")) << "installed builds keep their card";
    EXPECT_FALSE(node_labelled(out, "Lumetto")) << "a found build alone has no card while off";
    const auto* settings = node_labelled(out, "Settings");
    ASSERT_TRUE(settings && settings->bounds);
    d.w.frames.click(settings->bounds->center());
    d.page();
    // Stops the test if no dialog opened, since the next line dereferences it.
    ASSERT_TRUE(d.w.ui.dialog);
    EXPECT_TRUE(std::holds_alternative<palevo_launcher_ui::app::Dialog::Settings>(d.w.ui.dialog->value));
  }
  {
    DevWindow d;
    // The setting stays on here. Availability alone selects this panel, which still lets the user
    // turn developer builds off.
    d.w.ui.nightly.available = false;
    gui::FullOutput out;
    for (int i = 0; i < 2; ++i) out = d.page();
    EXPECT_TRUE(shows_text(out, "Developer builds aren't available on this platform yet."));
    const auto* off = node_labelled(out, "Turn off developer builds");
    ASSERT_TRUE(off && off->bounds);
    d.w.frames.click(off->bounds->center());
    d.page();
    EXPECT_FALSE(d.w.ui.settings().nightly_enabled);
    // Turning off writes the setting but leaves the channel flag, so the user is not thrown off
    // the page by their own click.
    EXPECT_TRUE(d.w.ui.nightly.channel) << "the page stays shown";
  }
  {
    // No nightly back end: the line, and a clock of 0 that no status can be fresh at.
    Window w{DevWindow::on()};
    w.ui.nightly.channel = true;
    const auto out = w.frames.page(
        [&](gui::Ui& ui) { w.ui.rooms().nightly_page.ui(ui, w.ui, settings_of(w.ui), w.ui, w.ui.nightly); });
    EXPECT_TRUE(shows_text(out, "Developer build installation is unavailable on this platform."));
  }
}

TEST(NightlyPage, ActiveChannelShowsActionsNoPanelAndNoNotices) {
  DevWindow d;
  // The same notice as in the off case, so the pair of tests shows that notices belong to the off
  // state.
  d.w.ui.nightly.notices = {{"cinvara", "the disk is full"}};
  page_found(d.dev("lumetto"), NEWER);
  gui::FullOutput out;
  for (int i = 0; i < 2; ++i) out = d.page();
  EXPECT_FALSE(shows_text(out, "Developer builds are off."));
  EXPECT_FALSE(shows_text(out, "the disk is full"));
  EXPECT_TRUE(node_labelled(out, "Lumetto"));
  const auto* check = node_labelled(out, "Check for updates");
  ASSERT_TRUE(check && check->bounds);
  // No status is set in this window, so no next-check time holds the button back.
  d.w.frames.click(check->bounds->center());
  d.page();
  EXPECT_EQ(d.developer->sent_of<cmd::Check>(), (std::vector<cmd::Check>{{true}}));
}

TEST(NightlyPage, StatusesWithOddTimesAndUnknownAppsDrawWithoutFailing) {
  DevWindow d;
  page_found(d.dev("lumetto"), NEWER);
  // An installed version that has no nightly part must still draw.
  page_installed(d.dev("cinvara"), "2.0.0");
  d.w.ui.nightly.statuses["lumetto"].last_verified = NOW + 86'400 * 365;  // ahead of the clock
  // The smallest 64-bit value makes a plain `now - last_verified` overflow for a clock of zero or
  // more. The largest value below does the same to a sum with any positive number.
  d.w.ui.nightly.statuses["cinvara"].last_verified = std::numeric_limits<std::int64_t>::min();
  // This status belongs to no entry, so code that looks up an app for each status must cope with
  // finding none.
  d.w.ui.nightly.statuses["no-such-app"].retry_at = std::numeric_limits<std::int64_t>::max();
  d.w.ui.nightly.notices = {{"no-such-app", "gone"}};
  gui::FullOutput out;
  for (int i = 0; i < 2; ++i) out = d.page();
  EXPECT_TRUE(node_labelled(out, "Lumetto"));
  EXPECT_TRUE(shows_text(out, "Installed"));
}

TEST(NightlyCards, TheTitleIconIsTheDeveloperBuildIconElseTheColourIcon) {
  namespace icons = palevo_launcher_ui::icons;
  DevWindow d;
  const gui::Context& ctx = d.w.frames.ctx;
  // `developer` and `drawn` are separate because having an icon and having a card are separate:
  // the launcher has the first only, and vinelo has a card but falls back to its colour icon.
  const struct {
    std::string_view id;
    std::optional<std::string> developer;  // the developer-build icon's name, when the app has one
    std::optional<std::string> drawn;      // what the card draws
    std::string_view alt;
  } cases[] = {
      {"lumetto", "bytes://../../../assets/nightly-icons/lumetto.png", "bytes://../../../assets/nightly-icons/lumetto.png",
       "Lumetto \u00b7 Developer Build icon"},
      {"omnivo", "bytes://../../../assets/nightly-icons/omnivo.png", "bytes://../../../assets/nightly-icons/omnivo.png",
       "Omnivo \u00b7 Developer Build icon"},
      // The launcher has no card of its own, but its icon is carried all the same.
      {"palevo-launcher", "bytes://../../../assets/nightly-icons/palevo-launcher.png", std::nullopt, {}},
      // No developer-build icon: the colour icon stands in.
      {"vinelo", std::nullopt, icons::icon_uri("vinelo", "bundled"), "Vinelo \u00b7 Developer Build icon"},
      {"no-such-app", std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // A found build is what gives an app its card here. Rows without a `drawn` icon must be
    // skipped, because dev() throws for an id that has no entry.
    if (c.drawn && c.id != "no-such-app") page_found(d.dev(c.id), NEWER);
  }
  gui::FullOutput out;
  for (int i = 0; i < 2; ++i) out = d.page();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id));
    const auto image = icons::nightly_image(ctx, c.id);
    ASSERT_EQ(image.has_value(), c.developer.has_value());
    if (image) {
      EXPECT_EQ(image->uri, *c.developer);
      const auto loaded = gui::images::load(ctx, image->uri);
      ASSERT_TRUE(loaded) << loaded.error();
      // The stored picture is 128 by 128, while the card paints it at 48 by 48, as checked further
      // down.
      EXPECT_EQ((*loaded)->size, gui::Vec2(128, 128));
    }
    if (!c.drawn) continue;
    // Loading the uri the card used yields the same texture, so its id identifies the icon among
    // all painted rectangles. Comparing ids also tells the developer icon from the colour one,
    // which size alone could not.
    const auto texture = gui::images::load(ctx, *c.drawn);
    ASSERT_TRUE(texture) << texture.error();
    bool drawn = false;
    for (const auto& layer : out.layers)
      for (const auto& s : layer.shapes)
        if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v);
            r && r->brush && r->brush->texture == (*texture)->texture.id()) {
          drawn = true;
          EXPECT_EQ(r->rect.size(), gui::Vec2(48, 48));
        }
    EXPECT_TRUE(drawn);
    const auto* alt = node_labelled(out, c.alt);
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->role, gui::access::Role::Image);
  }
}

TEST(NightlyPage, TheWarningsMiddleSentenceIsBoldInEnglish) {
  DevWindow d;
  gui::FullOutput out;
  for (int i = 0; i < 2; ++i) out = d.page();
  // Stays empty if the warning is not found or has no bold section, so the final comparison fails
  // in that case instead of passing unnoticed.
  std::optional<std::string> bold;
  for (const auto& layer : out.layers) {
    for (const auto& shape : layer.shapes) {
      const auto* t = std::get_if<gui::shape::Text>(&shape.shape.v);
      // Skips texts laid out without a job, since the sections holding the fonts are read from it,
      // and picks the warning out by a phrase it contains.
      if (!t || !t->galley->job || t->galley->text.find("every night") == std::string::npos) continue;
      for (const auto& section : t->galley->job->sections) {
        if (section.format.font_id.family == palevo_launcher_ui::theme::family(palevo_launcher_ui::theme::BOLD)) {
          // Section bounds are byte offsets, which matches substr on a std::string. If several
          // sections were bold the last would be kept, so the exact comparison at the end also
          // catches bold spreading to a later sentence.
          bold = t->galley->text.substr(section.byte_begin, section.byte_end - section.byte_begin);
        }
      }
      // The bold sentence must start on its own line: a line break, not a space, separates it from
      // the sentence before.
      EXPECT_NE(t->galley->text.find("latest code.\nIt may"), std::string::npos) << t->galley->text;
    }
  }
  EXPECT_EQ(bold, std::optional<std::string>("It may have bugs, performance and stability issues, and unfinished work."));
}

}  // namespace nightly_page_test
