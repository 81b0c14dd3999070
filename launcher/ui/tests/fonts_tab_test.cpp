// The window's holder of the font manager against a scripted store: the panel's remembered
// options seeded and written back, the catalog watch, and the Fonts settings page's caches and
// preview server editor.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gui/context.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_manager/panel/app.hpp>
#include <tovrin_font_manager/store.hpp>
#include <tovrin_host/services.hpp>
#include <tovrin_test_support/wait.hpp>

#include "fonts/tab.hpp"
#include "support/font_store_kit.hpp"

namespace fonts_tab_test {

namespace {

namespace fonts = palevo_launcher_ui::fonts;
namespace store = tovrin_font_manager::store;
namespace panel_app = tovrin_font_manager::panel::app;
using fonts::Source;
using palevo_launcher_ui::settings::FontSettings;
using font_store_kit::CountingSections;
using font_store_kit::DEFAULT_SERVER;
using font_store_kit::no_font_folders;
using font_store_kit::ScriptedStore;
using font_store_kit::StoreState;

// A tab over a scripted store. The store is handed over as const, but it shares its StoreState
// with the test, which can thus change answers, set a refusal or read the call counts after the
// tab is built. The state is declared before the tab because the tab's initializer uses it.
struct Tab {
  explicit Tab(fonts::WatchStarter starter = {})
      : state(std::make_shared<StoreState>()),
        tab(no_font_folders(), std::make_shared<const ScriptedStore>(state), std::move(starter)) {}
  std::shared_ptr<StoreState> state;
  fonts::FontsTab tab;
};

}  // namespace

// ---- the panel's remembered options ----

TEST(PanelSeed, TheSectionTakesTheLaunchersOptionsInThePanelsWords) {
  struct Case {
    const char* preset;
    std::uint16_t size;
    const char* seeded_preset;
    double seeded_size;
  };
  // Preset names match in lower case only: "Alphabet" and the empty name fall back to Sentence,
  // while "alphabet" is taken. Sizes are clamped to 8 to 200 points, so 0 seeds 8 and 65535 seeds
  // 200.
  const Case cases[] = {
      {"Alphabet", 36, "Sentence", 36.0}, {"", 36, "Sentence", 36.0},    {"numerals", 36, "Numerals", 36.0},
      {"alphabet", 36, "Alphabet", 36.0}, {"sentence", 0, "Sentence", 8.0}, {"sentence", 65535, "Sentence", 200.0},
  };
  for (const Case& c : cases) {
    // A new tab for each case, since a tab seeds its panel once and would ignore the later
    // settings.
    Tab t;
    CountingSections sections;
    const FontSettings settings{.sample = "Zwölf Boxkämpfer", .preset = c.preset, .size = c.size,
                                .hide_download_note = true};
    (void)t.tab.panel_mut(sections, settings);
    const auto table = sections.read(panel_app::PanelOptions::KEY);
    ASSERT_TRUE(table) << c.preset;
    // The count fixes the section to the four options checked below; a new remembered option has
    // to be added here too.
    EXPECT_EQ(table->size(), 4U);
    EXPECT_EQ((*table)["preset"].value<std::string>(), c.seeded_preset) << c.preset;
    EXPECT_EQ((*table)["size"].value<double>(), c.seeded_size) << c.size;
    EXPECT_EQ((*table)["sample"].value<std::string>(), "Zwölf Boxkämpfer");
    EXPECT_EQ((*table)["hide_download_note"].value<bool>(), true);
  }
}

TEST(PanelSeed, IsBuiltOnceAndSeedsOnce) {
  Tab t;
  CountingSections sections;
  fonts::FontsPanel& first = t.tab.panel_mut(sections, FontSettings{});
  // A later change of the launcher's options does not reach a panel already built.
  fonts::FontsPanel& second = t.tab.panel_mut(sections, FontSettings{.preset = "numerals"});
  // Equal addresses show that the second call returned the same panel and did not build another in
  // its place.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(sections.writes, 1);
  EXPECT_EQ((*sections.read(panel_app::PanelOptions::KEY))["preset"].value<std::string>(), "Sentence");
}

// The store's cached indexes, which user sources can make large, are read by a job of the panel's
// first preparation: building the panel and drawing it never waits for them.
TEST(PanelSeed, TheCachedIndexesAreReadOffTheUiThreadAndComeLater) {
  // A store whose index read blocks until the test releases it, so that the state before the index
  // arrives can be checked without relying on timing. It also notes which thread did the reading;
  // that field is mutable because indexes() is const.
  struct Slow : ScriptedStore {
    using ScriptedStore::ScriptedStore;
    store::Result<tovrin_font_store::index::Index> indexes() const override {
      reader = std::this_thread::get_id();
      // Blocks while the value is false, and returns at once if the release came before the read.
      released->wait(false);
      if (damaged) return std::unexpected(store::StoreError{"The font index file is damaged."});
      tovrin_font_store::index::Index index;
      index.languages.push_back({.id = "de_Latn", .name = "German", .script = "Latn"});
      return index;
    }
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    bool damaged = false;
    mutable std::thread::id reader;
  };
  for (const bool damaged : {false, true}) {
    auto store = std::make_shared<Slow>(std::make_shared<StoreState>());
    store->damaged = damaged;
    fonts::FontsTab tab(no_font_folders(), store);
    tovrin_host::MemorySections sections;
    // The store is still blocked here, so a panel that read the index while being built would hang
    // the test at this line.
    fonts::FontsPanel& panel = tab.panel_mut(sections, FontSettings{});
    // Asked for before the index came, as the page does on its first visit: applied when it comes.
    panel.use_default_filters("de-CH");
    panel.prepare(nullptr, true);
    // While the job is pending there is no catalogue yet, in the damaged case as well as the good
    // one; reading_index() is what tells waiting from failure.
    EXPECT_FALSE(panel.catalogue().has_value());
    EXPECT_TRUE(panel.reading_index());
    // The value has to change before the notification, because a woken waiter looks at it again
    // and goes back to sleep if it is still false. The checks above are EXPECTs, so a failing one
    // still gets here and does not leave the reader blocked.
    store->released->store(true);
    store->released->notify_all();
    ASSERT_TRUE(tovrin_test_support::wait_until(
        [&] {
          panel.prepare(nullptr, true);
          return panel.reading_index();
        },
        [](bool reading) { return !reading; }, std::chrono::seconds(5), std::chrono::milliseconds(1)));
    // Read only after the wait above has seen the job end, as the reading thread writes this
    // field.
    EXPECT_NE(store->reader, std::this_thread::get_id());
    if (damaged) {
      ASSERT_FALSE(panel.catalogue().has_value());
      EXPECT_EQ(panel.catalogue().error(), "The font index file is damaged.");
    } else {
      ASSERT_TRUE(panel.catalogue().has_value());
      // The query holds a position in the index's language list, not an id. "de-CH" finds
      // "de_Latn", the single entry, at position 0, so the region does not have to match.
      EXPECT_EQ(panel.query().language, std::optional<std::size_t>(0));
    }
  }
}

TEST(PanelWriteBack, OnlyAChangedPanelRewritesTheSettings) {
  struct Case {
    float size;
    std::uint16_t stored;
  };
  // Sizes go to the nearest whole point and are kept within 8 to 200. A half goes up, 36.5 to 37,
  // unlike the ties to even of the download sizes. 7.4 would round to 7 and is raised to 8. The
  // limits must apply before the value is narrowed: -3 and 1.0e9 do not fit the stored 16-bit
  // field.
  const Case sizes[] = {{7.4F, 8}, {200.6F, 200}, {36.5F, 37}, {36.4F, 36}, {-3.0F, 8}, {1.0e9F, 200}};
  for (const Case& c : sizes) {
    // The starting 12 differs from every expected result, so each case counts as a change.
    FontSettings settings{.sample = "", .preset = "sentence", .size = 12};
    panel_app::PanelOptions options;
    options.size = c.size;
    EXPECT_TRUE(fonts::write_back(options, settings)) << c.size;
    EXPECT_EQ(settings.size, c.stored) << c.size;
  }

  FontSettings settings{.sample = "Hamburgefonstiv", .preset = "numerals", .size = 48, .hide_download_note = true};
  const FontSettings before = settings;
  panel_app::PanelOptions same;
  same.sample = "Hamburgefonstiv";
  same.preset = panel_app::Preset::Numerals;
  // The comparison is made on the rounded value: 48.2 becomes the stored 48, so this panel counts
  // as unchanged and the settings are not rewritten.
  same.size = 48.2F;
  same.hide_download_note = true;
  EXPECT_FALSE(fonts::write_back(same, settings));
  EXPECT_EQ(settings, before);

  same.preset = panel_app::Preset::Alphabet;
  EXPECT_TRUE(fonts::write_back(same, settings));
  // Presets are stored in lower case, the spelling that seeding accepts; the section's "Alphabet"
  // would come back as Sentence.
  EXPECT_EQ(settings.preset, "alphabet");
  EXPECT_EQ(settings.size, 48);

  // No nearest whole point: the stored size stays.
  same.size = std::nanf("");
  same.sample = "other";
  // The true comes from the new sample. The NaN size is passed over without blocking the other
  // options.
  EXPECT_TRUE(fonts::write_back(same, settings));
  EXPECT_EQ(settings.size, 48);
  EXPECT_EQ(settings.sample, "other");
}

// ---- the catalog watch ----

TEST(CatalogWatch, StartsOnceAndStopsWithTheTab) {
  // The starter stands in for the real watch thread. It keeps the stop flag and the repaint
  // callback in variables that outlive the tab, so both can be examined after the tab is
  // destroyed.
  int starts = 0;
  fonts::StopFlag flag;
  std::function<void()> callback;
  auto starter = [&](const std::shared_ptr<fonts::Catalog>&, std::chrono::milliseconds interval,
                     std::function<void()> repaint) {
    ++starts;
    EXPECT_EQ(interval, std::chrono::milliseconds(2000));
    callback = std::move(repaint);
    flag = std::make_shared<std::atomic<bool>>(false);
    return flag;
  };
  gui::Context ctx;
  {
    Tab t(starter);
    t.tab.watch_catalog(ctx);
    t.tab.watch_catalog(ctx);
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(flag);
    EXPECT_FALSE(flag->load());
    // The watch thread's call: safe while the window lives, and after it is gone.
    ASSERT_TRUE(callback);
    callback();
  }
  // Destroying the tab raises the stop flag, which is how a watch learns that it should end.
  EXPECT_TRUE(flag->load());
  // A watch thread may notice the flag late and still call once more, so the callback must not
  // reach into the tab, which is gone by now.
  callback();
}

TEST(CatalogWatch, ASecondWatchStartsOnlyAfterTheFirstWasStopped) {
  std::vector<fonts::StopFlag> flags;
  // On the first start the list is empty and the loop checks nothing; on the second it holds the
  // first watch's flag, which stop_watch() must already have raised.
  auto starter = [&](const std::shared_ptr<fonts::Catalog>&, std::chrono::milliseconds, std::function<void()>) {
    // The first one is told to stop before the next starts.
    for (const auto& f : flags) EXPECT_TRUE(f->load());
    flags.push_back(std::make_shared<std::atomic<bool>>(false));
    return flags.back();
  };
  gui::Context ctx;
  Tab t(starter);
  t.tab.watch_catalog(ctx);
  t.tab.stop_watch();
  t.tab.watch_catalog(ctx);
  ASSERT_EQ(flags.size(), 2U);
  EXPECT_TRUE(flags[0]->load());
  EXPECT_FALSE(flags[1]->load());
}

TEST(CatalogWatch, AThreadThatCannotStartIsNotTriedAgain) {
  int starts = 0;
  auto starter = [&](const std::shared_ptr<fonts::Catalog>&, std::chrono::milliseconds,
                     std::function<void()>) -> fonts::StopFlag {
    ++starts;
    // The same exception std::thread throws when the system cannot create a thread. The tab has to
    // catch it, or it would leave watch_catalog() and end the test.
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  gui::Context ctx;
  Tab t(starter);
  t.tab.watch_catalog(ctx);
  t.tab.watch_catalog(ctx);
  EXPECT_EQ(starts, 1);
  ASSERT_TRUE(t.tab.watch);
  // After the failure the tab holds a watch whose flag is already raised. Its presence keeps the
  // second call from starting another, in contrast to stop_watch(), after which a new start is
  // allowed.
  EXPECT_TRUE(t.tab.watch->flag()->load());
}

// The real watch over a real font folder: a font of a Debian package copied in is found by one
// rescan, and the window is asked to repaint.
TEST(CatalogWatch, AFontCopiedIntoTheUsersFolderIsFoundAndRepaints) {
  const std::filesystem::path font = "/usr/share/fonts/truetype/hack/Hack-Regular.ttf";
  ASSERT_TRUE(std::filesystem::exists(font)) << "fonts-hack";
  // The process id keeps test runs going on at the same time out of each other's folder; the
  // removal that follows clears what an earlier process with the same id left.
  const auto root = std::filesystem::temp_directory_path() / ("fonts-tab-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "home/.local/share/fonts");
  tovrin_font_catalog::env::FontEnv env;
  env.root = root;
  env.home = root / "home";
  env.platform = tovrin_font_catalog::env::Platform::Unix;
  // Without the system's font service, which the watch's thread could still be using as the test ends.
  auto catalog = tovrin_font_catalog::catalog::Catalog::with_font_service(
      std::make_shared<tovrin_font_catalog::catalog::Catalog>(std::move(env)), false);
  (void)catalog->ensure();
  const auto listed = [&] {
    return std::ranges::count_if(catalog->scanned_faces(), [](const auto& face) { return face.family == "Hack"; });
  };
  // Counted after the first scan and before the copy, so that the check below rests on the
  // difference and not on an absolute number.
  const auto before = listed();

  // Atomic because the watch's thread counts while the test's thread reads.
  std::atomic<int> repaints{0};
  // Wraps the real watch with the tab's own interval and callback, and adds only the count.
  auto counting = [&](const std::shared_ptr<fonts::Catalog>& c, std::chrono::milliseconds interval,
                      std::function<void()> repaint) {
    return fonts::Catalog::watch(c, interval, [&repaints, repaint = std::move(repaint)] {
      ++repaints;
      repaint();
    });
  };
  auto state = std::make_shared<StoreState>();
  {
    fonts::FontsTab tab(catalog, std::make_shared<const ScriptedStore>(state), counting);
    gui::Context ctx;
    tab.watch_catalog(ctx);
    std::filesystem::copy_file(font, root / "home/.local/share/fonts/Hack-Regular.ttf");
    // The tab asks for rounds two seconds apart, so ten seconds leave room for several.
    EXPECT_TRUE(tovrin_test_support::wait_until([&] { return repaints.load(); }, [](int n) { return n > 0; },
                                                std::chrono::seconds(10)));
    // The copy must cost one repaint, not one for each round that sees the new file.
    EXPECT_EQ(repaints.load(), 1);
    EXPECT_EQ(listed(), before + 1);
    // Nothing changed since: what each round of the watch asks finds nothing to rescan, and the
    // catalog stays at the revision the repaint showed.
    const std::uint64_t revision = catalog->revision();
    EXPECT_FALSE(catalog->installed_fonts_changed());
    EXPECT_EQ(catalog->revision(), revision);
    EXPECT_EQ(repaints.load(), 1);
  }
  std::filesystem::remove_all(root);
}

// ---- the download switch ----

TEST(DownloadSwitch, ReadAtMostEveryThreeSecondsAndAfterAChange) {
  // Times are in seconds. The read at 10.0 is still good at 12.9, 2.9 seconds later, and is
  // replaced at 13.0, when it is exactly three seconds old.
  Tab t;
  t.tab.refresh_downloads(10.0);
  EXPECT_EQ(t.tab.downloads_allowed, false);
  // Changed outside the launcher: shown once the cache is three seconds old.
  t.state->downloads = true;
  t.tab.refresh_downloads(12.9);
  EXPECT_EQ(t.tab.downloads_allowed, false);
  t.tab.refresh_downloads(13.0);
  EXPECT_EQ(t.tab.downloads_allowed, true);
  EXPECT_EQ(t.state->downloads_reads, 2);
  // A clock that went back reads again.
  t.tab.refresh_downloads(5.0);
  EXPECT_EQ(t.state->downloads_reads, 3);

  EXPECT_EQ(t.tab.set_downloads(false), std::nullopt);
  EXPECT_FALSE(t.state->downloads);
  // A successful change empties the cache and does not fill in the requested value, so that the
  // next refresh shows what the store really holds.
  EXPECT_EQ(t.tab.downloads_allowed, std::nullopt);
  EXPECT_EQ(t.tab.downloads_read_at, 0.0);
  t.tab.refresh_downloads(5.1);
  EXPECT_EQ(t.tab.downloads_allowed, false);
}

TEST(DownloadSwitch, AFailedChangeIsToastedAndTheStoreShownAgain) {
  Tab t;
  t.tab.refresh_downloads(1.0);
  t.state->refusal = "The font store is busy in another app.";
  EXPECT_EQ(t.tab.set_downloads(true),
            "Couldn't change the font download setting: The font store is busy in another app.");
  EXPECT_EQ(t.tab.downloads_allowed, std::nullopt);
  // Only 0.1 seconds after the first read, so age cannot be the reason to read again: it is the
  // emptied value. The store still says false, and that is shown, not the true that was asked for.
  t.tab.refresh_downloads(1.1);
  EXPECT_EQ(t.tab.downloads_allowed, false);
}

TEST(DownloadSwitch, GoesThroughThePanelOnceItIsBuilt) {
  Tab t;
  tovrin_host::MemorySections sections;
  fonts::FontsPanel& panel = t.tab.panel_mut(sections, FontSettings{});
  t.state->refusal = "No room left on the disk.";
  EXPECT_EQ(t.tab.set_downloads(true), "Couldn't change the font download setting: No room left on the disk.");
  // The panel keeps the failure for its own notice.
  ASSERT_TRUE(panel.problem());
  // The panel keeps the store's bare message, while set_downloads() returns it with the launcher's
  // sentence in front.
  EXPECT_EQ(panel.problem()->error, "No room left on the disk.");
}

// ---- the preview server editor ----

TEST(PreviewField, CommitCallsTheStoreOnlyForAnotherAddress) {
  struct Case {
    const char* what;
    std::optional<std::string> user;
    bool has_default;
    std::string typed;
    // The addresses the store is expected to be given, in order; nullopt is a request to remove
    // the user's own address.
    std::vector<std::optional<std::string>> calls;
    std::string shown_after;
  };
  // The typed text is trimmed, then compared with the user's address without regard to trailing
  // slashes. In the first case nothing differs, so no call is made and the field stays as typed.
  // Typing the default is a change while the user has no address of their own. Clearing makes a
  // call only if there is one to remove. In the last case the store gets the slashes, and the
  // field then shows the address as the store gives it back.
  const Case cases[] = {
      {"the store's address with slashes", "https://mine.example/p", true, "https://mine.example/p//", {}, "https://mine.example/p//"},
      {"the default while the store has none", std::nullopt, true, DEFAULT_SERVER, {std::string(DEFAULT_SERVER)}, DEFAULT_SERVER},
      {"cleared while the user's is in force", "https://mine.example/p", true, "  ", {std::nullopt}, ""},
      {"cleared with only the default", std::nullopt, true, "", {}, ""},
      {"cleared with no address at all", std::nullopt, false, "", {}, ""},
      {"a new one, trimmed, slashes kept", "https://mine.example/p", true, " https://new.example/// ",
       {std::string("https://new.example///")}, "https://new.example"},
  };
  for (const Case& c : cases) {
    Tab t;
    t.state->user_address = c.user;
    t.state->has_default = c.has_default;
    // The field does not exist until the first read, so this has to come before the text is set.
    t.tab.read_preview(1.0);
    t.tab.preview_field->text = c.typed;
    t.tab.commit_preview(2.0);
    EXPECT_EQ(t.state->service_calls, c.calls) << c.what;
    EXPECT_EQ(t.tab.preview_field->text, c.shown_after) << c.what;
    EXPECT_EQ(t.tab.preview_field->message, std::nullopt) << c.what;
    // A call is followed by a fresh read stamped with the commit's time, which restarts the
    // refresh interval.
    if (!c.calls.empty()) {
      EXPECT_EQ(t.tab.preview_field->read_at, 2.0) << c.what;
    }
  }
}

TEST(PreviewField, ClearingTheUsersAddressFallsBackToTheDefault) {
  Tab t;
  t.state->user_address = "https://mine.example/p";
  t.tab.read_preview(0.0);
  EXPECT_EQ(t.tab.preview_field->source, Source::User);
  EXPECT_EQ(t.tab.preview_field->text, "https://mine.example/p");
  t.tab.preview_field->text.clear();
  t.tab.commit_preview(1.0);
  EXPECT_EQ(t.state->user_address, std::nullopt);
  EXPECT_EQ(t.tab.preview_field->source, Source::Default);
  // A default in force is told by the source alone; its address is not put in the field, which
  // stays empty for the user's own.
  EXPECT_EQ(t.tab.preview_field->text, "");
}

TEST(PreviewField, ARefusedAddressKeepsTheTypedTextAndHoldsTheMessage) {
  Tab t;
  t.tab.read_preview(0.0);
  t.state->refusal = "The preview server must be an https address.";
  t.tab.preview_field->text = "http://plain.example";
  t.tab.commit_preview(1.0);
  EXPECT_EQ(t.tab.preview_field->message, "Couldn't use this server: The preview server must be an https address.");
  EXPECT_EQ(t.tab.preview_field->text, "http://plain.example");
  EXPECT_EQ(t.state->user_address, std::nullopt);
  // The message holds the field against the refresh.
  t.tab.refresh_preview(10.0, false);
  // Ten seconds after the read the refresh would be due. If it ran, it would replace the rejected
  // text before the user could correct it.
  EXPECT_EQ(t.tab.preview_field->text, "http://plain.example");
  EXPECT_TRUE(t.tab.preview_field->message);
}

TEST(PreviewField, RefreshWaitsWhileFocusedOrAMessageShows) {
  Tab t;
  t.tab.refresh_preview(0.0, false);
  EXPECT_EQ(t.tab.preview_field->source, Source::Default);
  EXPECT_EQ(t.tab.preview_field->text, "");
  // Changed outside: seen within three seconds, unless the user is typing.
  t.state->user_address = "https://elsewhere.example";
  t.state->previews = false;
  t.tab.refresh_preview(2.9, false);
  EXPECT_EQ(t.tab.preview_field->text, "");
  // The read from 0.0 is 3.5 seconds old and due, but focus holds it back. The skipped refresh
  // must not renew the read time, or the unfocused one at the same moment would find nothing due.
  t.tab.refresh_preview(3.5, true);
  EXPECT_EQ(t.tab.preview_field->text, "");
  t.tab.refresh_preview(3.5, false);
  EXPECT_EQ(t.tab.preview_field->text, "https://elsewhere.example");
  EXPECT_FALSE(t.tab.preview_field->enabled);
  EXPECT_EQ(t.tab.preview_field->source, Source::User);

  t.tab.preview_field->message = "Couldn't change the font previews setting: busy";
  const int reads = t.state->source_reads;
  t.tab.refresh_preview(30.0, false);
  // The count of source reads shows that the store was not even asked, though 30.0 is long past
  // the interval.
  EXPECT_EQ(t.state->source_reads, reads);
}

TEST(PreviewField, PreviewSwitchFailureIsShownUnderTheField) {
  Tab t;
  t.tab.read_preview(0.0);
  t.tab.set_previews(false);
  EXPECT_FALSE(t.tab.preview_field->enabled);
  EXPECT_FALSE(t.state->previews);
  t.state->refusal = "The font store is busy in another app.";
  t.tab.set_previews(true);
  // The switch stays at what the store holds, off, and does not take the refused value. The
  // failure uses the same message as a refused address, so it holds back the refresh too.
  EXPECT_FALSE(t.tab.preview_field->enabled);
  EXPECT_EQ(t.tab.preview_field->message,
            "Couldn't change the font previews setting: The font store is busy in another app.");
}

TEST(PreviewField, AnAddressFromTheEnvironmentIsShown) {
  Tab t;
  t.state->environment_address = "https://env.example/previews";
  t.tab.read_preview(0.0);
  EXPECT_EQ(t.tab.preview_field->source, Source::Environment);
  // Unlike the default, an address from the environment is written into the field.
  EXPECT_EQ(t.tab.preview_field->text, "https://env.example/previews");
}

TEST(PreviewField, NoStoreLosesNothing) {
  fonts::FontsTab tab(no_font_folders(), std::make_shared<const store::NoStore>());
  tab.read_preview(0.0);
  EXPECT_EQ(tab.preview_field->source, Source::None);
  tab.preview_field->text = "https://mine.example";
  tab.commit_preview(1.0);
  ASSERT_TRUE(tab.preview_field->message);
  // Just the beginning is compared, as the rest is the store's own wording.
  EXPECT_TRUE(tab.preview_field->message->starts_with("Couldn't use this server: "));
  EXPECT_EQ(tab.preview_field->text, "https://mine.example");
  // Here a value means failure: set_downloads() returns the message to show, and nullopt when the
  // change was made.
  EXPECT_TRUE(tab.set_downloads(true).has_value());
}

}  // namespace fonts_tab_test
