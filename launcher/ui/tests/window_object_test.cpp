/*
 * Builds launcher windows on a scripted back end that records the commands it gets, then checks
 * what construction sets up and what configure sends. Each window takes its stored settings, its
 * script and its seams for language and fonts; the tests then change settings through settings_of
 * and call configure by hand in place of a running frame loop. Configure compares with what it
 * sent before, so the tests count commands after repeated calls as well as after changes. The last
 * test swaps in a hosted catalog to see which apps a platform leaves out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/hosted_catalog.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <palevo_launcher_ui/i18n/lang.hpp>

#include "support/settings_hand.hpp"
#include "support/window_kit.hpp"

namespace window_object_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_ui::i18n::lang::Lang;
using palevo_launcher_ui::settings::Settings;
using Ids = std::vector<std::string>;

// Keeps the entries' order and duplicates, so comparing two results checks the sequence as well as
// the members. Each entry's app must be set.
Ids ids_of(const std::vector<palevo_launcher_ui::model::AppEntry>& entries) {
  Ids out;
  for (const auto& e : entries) out.emplace_back(e.app->id);
  return out;
}

// The availability goes on the nested developer script, not on the outer one, which stands for the
// ordinary back end.
std::shared_ptr<Script> with_developer(bool available) {
  auto script = std::make_shared<Script>();
  script->developer = std::make_shared<Script>();
  script->developer->nightly_available = available;
  return script;
}

}  // namespace

TEST(WindowConstruction, EntriesPlatformAndFramework) {
  Settings stored;
  stored.filter = palevo_launcher_ui::settings::Filter::Updates;  // migrated back to All
  Window w(stored, with_developer(true));
  const auto& ui = w.ui;
  Ids table;
  // The expected list is read from the catalog in use, so it follows changes to the app table.
  for (const auto& app : core::catalog::TovrinApp::all()) table.emplace_back(app.id);
  EXPECT_EQ(ids_of(ui.entries), table);
  // Community apps have no developer builds.
  Ids official = table;
  // Erasing keeps the order of the rest, so the developer list must be the full table with just
  // these two taken out.
  std::erase(official, "brontel");
  std::erase(official, "postiva");
  EXPECT_EQ(ids_of(ui.nightly.entries), official);
  EXPECT_EQ(ui.os, core::platform::Os::MacOs);
  EXPECT_EQ(ui.arch, core::platform::Arch::Arm64);
  EXPECT_EQ(ui.capabilities, w.script->capabilities);
  EXPECT_EQ(ui.settings().filter, palevo_launcher_ui::settings::Filter::All);
  EXPECT_TRUE(ui.nightly.backend);
  EXPECT_TRUE(ui.nightly.available);
  EXPECT_EQ(ui.community_link, palevo_launcher_ui::build_settings::DISCORD_WEB_INVITE);
  // An ASSERT, as the lines below dereference all three pointers.
  ASSERT_TRUE(ui.framework.host && ui.framework.i18n && ui.framework.theme);
  EXPECT_EQ(ui.framework.host->app_id, "palevo-launcher");
  EXPECT_EQ(ui.framework.host->app_name, "Palevo Launcher");
  EXPECT_EQ(ui.framework.theme->id.text(), "palevo-launcher");
  EXPECT_EQ(ui.framework.theme->name, "Palevo Launcher");
  EXPECT_FALSE(ui.framework.theme->pins.light.empty());
  // Light and dark pins must differ; the same set used for both would pass the check above.
  EXPECT_NE(ui.framework.theme->pins.light, ui.framework.theme->pins.dark);
  EXPECT_FALSE(ui.framework.applied_scale);
  // Nothing is sent before the first frame.
  EXPECT_TRUE(w.script->sent.empty());
}

TEST(WindowConstruction, DeveloperBuildsAvailability) {
  // The temporary window lives until the end of the full expression, so reading a member through
  // it is valid.
  EXPECT_FALSE(Window({}, with_developer(false)).ui.nightly.available);
  Window none;  // no nightly back end at all
  EXPECT_FALSE(none.ui.nightly.backend);
  // The flag stays true with no back end behind it, so it does not show by itself that developer
  // builds can be had; backend has to be checked too.
  EXPECT_TRUE(none.ui.nightly.available);
}

TEST(WindowConstruction, AMissingScriptFontKeepsEnglish) {
  const Lang japanese = *Lang::from_code("ja");
  Settings stored;
  stored.language = "ja";
  // Runs both outcomes. With the font, script_lang is Japanese and no_font_lang is empty; without
  // it the two swap, so the window still knows which language it could not show.
  for (bool font : {false, true}) {
    auto seams = launcher_ui_support::english_here();
    // Captures the loop variable by reference, which holds because the window is destroyed within
    // the same pass.
    seams.has_script_font = [&](Lang) { return font; };
    Window w(stored, {}, seams);
    EXPECT_EQ(w.ui.script_lang, font ? std::optional<Lang>(japanese) : std::nullopt) << font;
    EXPECT_EQ(w.ui.font_lang, w.ui.script_lang);
    EXPECT_EQ(w.ui.no_font_lang, font ? std::nullopt : std::optional<Lang>(japanese));
    EXPECT_EQ(w.ui.settings().language, "ja");  // the setting stays as chosen
  }
  // The system's language stands in for "auto".
  auto seams = launcher_ui_support::english_here();
  // The settings passed here are defaults, so Japanese can only come from this seam.
  seams.system_lang = [&] { return japanese; };
  EXPECT_EQ(Window({}, {}, seams).ui.script_lang, japanese);
}

TEST(WindowConfigure, SendsOptionsAndOrderOnlyWhenTheyChange) {
  Window w;
  // Chosen before the first configure, so the first order recorded is already the table's and the
  // later order change comes from sorting alone.
  settings_of(w.ui).view = palevo_launcher_ui::settings::ViewMode::Table;
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  ASSERT_EQ(w.script->count<cmd::Configure>(), 1u);
  ASSERT_EQ(w.script->count<cmd::SetDownloadOrder>(), 1u);
  // Copied, so it does not depend on how long the result of sent_of lives.
  const auto options = w.script->sent_of<cmd::Configure>()[0].options;
  EXPECT_FALSE(options.nightly_enabled);
  EXPECT_EQ(options.simultaneous_downloads, 1);
  EXPECT_EQ(w.script->sent_of<cmd::SetDownloadOrder>()[0].apps,
            palevo_launcher_ui::app::visible_ids(w.ui.apps(), settings_of(w.ui), w.ui.view()));

  // Going from 1 to 3 changes the options once: the first call sends a second Configure, the
  // repeat sends nothing, and the count stops at 2.
  settings_of(w.ui).simultaneous_downloads = 3;
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  ASSERT_EQ(w.script->count<cmd::Configure>(), 2u);
  EXPECT_EQ(w.script->sent_of<cmd::Configure>()[1].options.simultaneous_downloads, 3);
  // A pinned version is part of the options, so a third Configure goes out. It does not move any
  // app in the list, so the order is not sent again.
  settings_of(w.ui).versions["lumetto"] = core::protocol::Pinned{"v1.0.0"};
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  EXPECT_EQ(w.script->count<cmd::Configure>(), 3u);
  EXPECT_EQ(w.script->count<cmd::SetDownloadOrder>(), 1u);

  // The same apps in another order are sent again.
  settings_of(w.ui).sort = palevo_launcher_ui::settings::SortKey::Name;
  settings_of(w.ui).sort_descending = true;
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  ASSERT_EQ(w.script->count<cmd::SetDownloadOrder>(), 2u);
  const Ids reordered = w.script->sent_of<cmd::SetDownloadOrder>()[1].apps;
  EXPECT_EQ(reordered, palevo_launcher_ui::app::visible_ids(w.ui.apps(), settings_of(w.ui), w.ui.view()));
  // Names run from last to first, so the app whose name sorts last leads. This fixed id also
  // catches a visible_ids that ignored the sort, which the comparison above could not.
  EXPECT_EQ(reordered.front(), "vinelo");
  // The new order is now the one compared against, so an unchanged call stays silent again.
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  EXPECT_EQ(w.script->count<cmd::SetDownloadOrder>(), 2u);
}

// A hosted catalog that lists "palevo": it is left out on FreeBSD only. Its own suite, as the
// first activation holds for the whole process.
TEST(WindowOnFreeBsd, LeavesOutPalevo) {
  core::hosted_catalog::VerifiedCatalog catalog;
  // The first element fixes the pair type, and the bare braces after it convert to that type. The
  // ids are plain character pointers, which is why the repo name starts from a std::string.
  for (const auto& [id, kind] : {std::pair{"palevo", "official"}, {"lumetto", "official"}, {"brontel", "community"}}) {
    core::hosted_catalog::Record r;
    r.id = id;
    r.name = id;
    r.repo = std::string("wendmoor/") + id;
    r.kind = kind;
    r.publisher = "Wendmoor";
    catalog.records.push_back(r);
  }
  // Must come before the windows below, as they take their entries from the catalog when they are
  // built.
  core::hosted_catalog::VerifiedCatalog::activate(std::move(catalog), {});
  // Without this check the FreeBSD assertions could pass merely because the app was not in the
  // catalog at all.
  ASSERT_TRUE(core::catalog::TovrinApp::by_id("palevo"));

  auto freebsd = std::make_shared<Script>();
  freebsd->platform = core::platform::Platform{core::platform::Os::FreeBsd, core::platform::Arch::X64};
  freebsd->developer = std::make_shared<Script>();
  Window bsd({}, freebsd);
  auto has_palevo = [](const Ids& ids) { return std::ranges::find(ids, "palevo") != ids.end(); };
  EXPECT_FALSE(has_palevo(ids_of(bsd.ui.entries)));
  EXPECT_FALSE(has_palevo(ids_of(bsd.ui.nightly.entries)));
  // Exactly one entry fewer than the catalog, so palevo is the only app left out.
  EXPECT_EQ(ids_of(bsd.ui.entries).size() + 1, core::catalog::TovrinApp::all().size());
  // Marks every entry as detected, so that palevo's absence from the visible list cannot be put
  // down to detection still pending.
  for (auto& e : bsd.ui.entries) e.detected = true;
  EXPECT_FALSE(has_palevo(palevo_launcher_ui::app::visible_ids(bsd.ui.apps(), settings_of(bsd.ui), bsd.ui.view())));

  // The counterpart in the same process with the same catalog: on macOS palevo leads both lists,
  // so the platform alone makes the difference.
  Window mac({}, with_developer(true));
  EXPECT_EQ(ids_of(mac.ui.entries).front(), "palevo");
  EXPECT_EQ(ids_of(mac.ui.nightly.entries).front(), "palevo");
  EXPECT_TRUE(mac.ui.entry("palevo"));
}

}  // namespace window_object_test
