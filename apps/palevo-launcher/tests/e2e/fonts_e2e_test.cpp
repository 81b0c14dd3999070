// The Fonts page and the Fonts settings of the real launcher under a virtual X server, in a
// temporary HOME: the toolbar's "Fonts" shows the font manager's panel while a thread watches the
// installed fonts, Escape stays with the panel, the download switch reaches the shared font
// store's settings file, the panel speaks the window's language, and fonts whose glyphs would
// cost seconds of work, or collections of many faces at the budget, hold neither the Installed
// list nor the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include <httplib.h>
#include <palevo_launcher_ui/settings_record.hpp>

#include "access_states.hpp"
#include "http_peers.hpp"
#include "settings_file.hpp"
#include "program_fixture.hpp"
#include "tovrin_test_support/font_fixtures.hpp"
#include "tovrin_test_support/wait.hpp"

namespace fonts_e2e_test {

namespace {

using namespace std::chrono_literals;
using program_fixture::Controls;
using program_fixture::frame_stamps;
using program_fixture::frame_work;
using program_fixture::FrameStamp;
using program_fixture::FrameWork;
using tovrin_test_support::eventually;
using program_fixture::LINE;
using program_fixture::MOST_WORK_BETWEEN_FRAMES;
using program_fixture::moves_over;
using program_fixture::Place;

using access_states::Stated;
using access_states::stated;

class FontsPage : public program_fixture::Program {
 protected:
  // The names of the Browse tab's family cards a screen reader finds showing.
  std::set<std::string> cards() {
    const auto out = dir_ / "names.txt";
    std::filesystem::remove(out);
    client({tovrin_test_support::test_path("python3").string(), tovrin_test_support::test_path("access_act").string(),
            "Palevo Launcher", out.string(), "names", "list item", "Noto "});
    std::set<std::string> names;
    std::istringstream in(std::filesystem::exists(out) ? tovrin_test_support::read_file(out) : std::string());
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("name\t")) names.insert(line.substr(5, line.find(',') - 5));
    return names;
  }
  // Whether the launcher runs a thread of this name, as the kernel keeps it (15 bytes).
  bool has_thread(std::string name) const {
    name.resize(std::min<std::size_t>(name.size(), 15));
    if (pids_.empty()) return false;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pids_.front()) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
      std::ifstream in(task.path() / "comm");
      std::string comm;
      std::getline(in, comm);
      if (comm == name) return true;
    }
    return false;
  }
  std::optional<std::string> downloads_setting() {
    const auto file = dir_ / "home/.local/share/tovrin-fonts/settings.json";
    if (!std::filesystem::exists(file)) return std::nullopt;
    return tool({"jq", "-r", ".network // \"unset\"", file.string()});
  }
  // Kept in the build folder for a person to look at: a frame drawn since the input sent, as the
  // screen shows it.
  void screenshot(Controls& controls, const std::string& what) {
    ASSERT_TRUE(drawn(controls)) << controls.log();
    const auto folder = tovrin_test_support::test_path("binary_dir") / "fonts-screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(tool({"import", "-window", std::to_string(id_), (folder / (what + ".png")).string()}));
  }
  bool press(const std::string& key) { return tool({"xdotool", "key", "--window", std::to_string(id_), key}).has_value(); }
  // The Installed tab, through its assistive action, searched for `family`: its row shows.
  bool find_installed(Controls& controls, const std::string& family) {
    if (!assist("do", "page tab", "Installed, ").starts_with("done\t")) return false;
    // The tab's spinner turns while the scan reads a costly file: the page's controls stand still
    // meanwhile, and the window is not waited on to rest.
    if (!controls.placed("RadioButton:Font store")) return false;
    const auto search = controls.placed("TextInput:Search");
    if (!search || !click(*search) || !controls.taken_all()) return false;
    tool({"xdotool", "type", "--window", std::to_string(id_), family});
    // The family's row comes once the scan has read its file, which a costly file and a busy
    // machine put off for a while.
    const std::string row = "ListItem:" + family + ",";
    return controls.until(
        [&] {
          const auto at = controls.places().lower_bound(row);
          return at != controls.places().end() && at->first.starts_with(row);
        },
        180s);
  }
  // Where a screen reader finds the first showing node of the role whose name begins with `name`:
  // its centre and size in the window.
  std::optional<Place> box_of(const std::string& role, const std::string& name) {
    std::istringstream box(assist("box", role, name));
    std::string tag;
    std::string found;
    int x = 0, y = 0, w = 0, h = 0;
    if (!std::getline(box, tag, '\t') || tag != "box" || !std::getline(box, found, '\t') || !(box >> x >> y >> w >> h))
      return std::nullopt;
    return Place{role, x + w / 2, y + h / 2, std::nullopt, std::nullopt, w, h};
  }
  // Every node of the launcher with its place and states, once a node named `name` is on the bus.
  std::string states(const std::string& name) {
    const auto out = dir_ / "states.txt";
    std::filesystem::remove(out);
    client({tovrin_test_support::test_path("python3").string(),
            tovrin_test_support::test_path("access_states").string(), "Palevo Launcher", out.string(), name});
    return std::filesystem::exists(out) ? tovrin_test_support::read_file(out) : std::string("no states");
  }
  // The filter column's view, as the bus places it.
  std::optional<Stated> filters_view() {
    for (const Stated& n : stated(states("Filters")))
      if (n.name == "Filters") return n;
    return std::nullopt;
  }
  // The wheel over the filter column's lowest line takes the column to its end: over its middle it
  // would turn the language list, which scrolls on its own.
  void wheel_filters_to_end(Controls& controls, const Stated& view) {
    for (int i = 0; i < 6; ++i) {
      tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(view.x + view.w / 2),
            std::to_string(view.y + view.h - 12), "click", "--repeat", "5", "5"});
      ASSERT_TRUE(controls.rest()) << controls.log();
    }
  }
  // A walk down the family list, each card checked once while it shows whole.
  struct Walked {
    std::size_t checked = 0;
    std::string faults;  // a line each
  };
  // Walks the shown family list to its end with the wheel and reads, in the window's own pixels, each
  // card whose name begins with `prefix` once it shows whole: its sample's box stays inside the card,
  // the ground beside the box up to the card's edge is one colour, and so are the box's first and
  // last rows of pixels (the line is cut neither at the sides nor at the top or bottom). A fault's
  // shot is kept as "{shots}-fault-{step}".
  Walked walk_lines(Controls& controls, const std::string& prefix, const std::string& shots) {
    // The window's pixels as the screen showed them at this step, read once a step in this process.
    gui_sdl_test::Pixels shot;
    // Whether the screen shows one colour in a box of the shot, as far as the shot reaches; none for
    // a box outside it.
    const auto one_colour = [&](int x, int y, int w, int h) -> std::optional<bool> {
      const int x0 = std::max(x, 0);
      const int y0 = std::max(y, 0);
      const int x1 = std::min(x + w, shot.w);
      const int y1 = std::min(y + h, shot.h);
      if (x0 >= x1 || y0 >= y1) return std::nullopt;
      const std::uint32_t first = shot.at(x0, y0);
      for (int row = y0; row < y1; ++row) {
        for (int column = x0; column < x1; ++column)
          if (shot.at(column, row) != first) return false;
      }
      return true;
    };
    Walked out;
    std::set<std::string> checked;
    int unchanged = 0;
    // Clear of the list's ends too, where the view fades what it scrolls away.
    constexpr int FADE = 24;
    for (int step = 0; step < 120 && unchanged < 3; ++step) {
      if (!on_screen(controls)) {
        out.faults += "the window never rested at step " + std::to_string(step) + "\n";
        break;
      }
      const std::vector<Stated> nodes = stated(states("Sample"));
      auto pixels = gui_sdl_test::window_pixels(xvfb_->display(), id_);
      if (!pixels) {
        out.faults += "no shot at step " + std::to_string(step) + "\n";
        break;
      }
      shot = std::move(*pixels);
      // The list around the cards: those shown whole lie inside its box.
      std::optional<Stated> list;
      int tallest = 0;
      // The scroll bars: the family list's stands beside the cards' right edge.
      std::vector<Stated> bars;
      for (const Stated& n : nodes)
        if (n.role == "scroll bar" && n.showing && n.w > 0) bars.push_back(n);
      const std::size_t before = checked.size();
      for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        const Stated& card = nodes[i];
        if (card.role == "list") list = card;
        if (card.role != "list item" || !card.name.starts_with(prefix) || !card.showing || !list) continue;
        tallest = std::max(tallest, card.h);
        if (card.y < list->y + FADE || card.y + card.h > list->y + list->h - FADE) continue;
        const std::string family = card.name.substr(0, card.name.find(','));
        if (checked.contains(family)) continue;
        // The card's sample: a label of its own, below it in the tree.
        const auto sample = std::find_if(nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, nodes.end(),
                                         [&](const Stated& n) { return n.depth <= card.depth || n.name == "Sample"; });
        if (sample == nodes.end() || sample->depth <= card.depth) continue;
        checked.insert(family);
        if (sample->x < card.x || sample->x + sample->w > card.x + card.w) {
          out.faults += family + ": its sample's box leaves the card\n";
          continue;
        }
        // Both sides, a pixel clear of the box for a glyph's ink that overhangs its advance: a
        // right-to-left line ends at its left. A scroll bar over the card's right edge is left out.
        const int y = sample->y + 1;
        const int h = sample->h - 2;
        const int right_from = sample->x + sample->w + 2;
        const auto left = one_colour(card.x + 1, y, sample->x - 2 - (card.x + 1), h);
        int right_to = card.x + card.w - 4;
        int box_to = sample->x + sample->w;
        for (const Stated& bar : bars) {
          if (bar.x < sample->x + sample->w / 2 || bar.y >= sample->y + sample->h || bar.y + bar.h <= sample->y)
            continue;
          right_to = std::min(right_to, bar.x - 1);
          box_to = std::min(box_to, bar.x);
        }
        const auto right = one_colour(right_from, y, right_to - right_from, h);
        // The box's own first and last rows.
        const auto first = one_colour(sample->x, sample->y, box_to - sample->x, 1);
        const auto last = one_colour(sample->x, sample->y + sample->h - 1, box_to - sample->x, 1);
        const std::string at = " (card " + std::to_string(card.x) + "+" + std::to_string(card.w) + ", box " +
                               std::to_string(sample->x) + "+" + std::to_string(sample->w) + " at " +
                               std::to_string(sample->y) + "+" + std::to_string(sample->h) + ", shot " +
                               std::to_string(step) + ")\n";
        const std::size_t known = out.faults.size();
        if (!left.value_or(true) || !right.value_or(true))
          out.faults +=
              family + ": its line runs past its box at " + (!left.value_or(true) ? "the left" : "the right") + at;
        if (!first.value_or(true)) out.faults += family + ": its line is cut at the top of its box" + at;
        if (!last.value_or(true)) out.faults += family + ": its line is cut at the bottom of its box" + at;
        if (out.faults.size() != known) screenshot(controls, shots + "-fault-" + std::to_string(step));
      }
      // Three reads that found no new card: the list's end.
      unchanged = checked.size() == before ? unchanged + 1 : 0;
      if (!list) {
        out.faults += "no list of families\n";
        break;
      }
      // The wheel turns the list by less than the room a card shows whole in less a card, so that
      // every card shows whole at some step: as many lines as fit.
      const int lines = std::max(1, (list->h - 2 * FADE - tallest - 1) / LINE);
      tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(list->x + list->w / 2),
            std::to_string(list->y + list->h / 2), "click", "--delay", "20", "--repeat", std::to_string(lines), "5"});
      // The frames of the turn, so that the walk reads the list at rest.
      if (!controls.rest()) {
        out.faults += "the window never rested from the turn at step " + std::to_string(step) + "\n";
        break;
      }
    }
    screenshot(controls, shots + "-walked-to-the-end");
    out.checked = checked.size();
    return out;
  }
};


std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

TEST_F(FontsPage, ShowsThePanelWatchesWhileShownAndKeepsEscape) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto fonts = controls.settled("Fonts");
  ASSERT_TRUE(fonts) << controls.log();
  EXPECT_FALSE(has_thread("font-catalog-watch"));
  ASSERT_TRUE(click(*fonts));
  // The panel's tabs, in English.
  EXPECT_TRUE(controls.settled("Installed")) << controls.log();
  EXPECT_TRUE(eventually([&] { return has_thread("font-catalog-watch"); }, 5s));
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "fonts-page");

  // Escape with nothing above the page stays with the panel: the page keeps showing, and the
  // window rests from the key without the apps page's controls.
  controls.forget();
  ASSERT_TRUE(press("Escape"));
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_TRUE(controls.last("Installed")) << controls.log();
  EXPECT_FALSE(controls.seen("Search apps")) << controls.log();

  // Back to the apps: the watch ends at its next wake-up.
  const auto apps = controls.settled("Apps");
  ASSERT_TRUE(apps) << controls.log();
  ASSERT_TRUE(click(*apps));
  EXPECT_TRUE(controls.settled("Search apps")) << controls.log();
  EXPECT_TRUE(eventually([&] { return !has_thread("font-catalog-watch"); }, 6s)) << controls.log();

  // A font a user copies in while the page shows is picked up by the watch: the page keeps working.
  // The toolbar's own place: the panel's title shares the name.
  ASSERT_TRUE(click(*fonts));
  EXPECT_TRUE(eventually([&] { return has_thread("font-catalog-watch"); }, 5s));
  std::filesystem::create_directories(dir_ / "home/.local/share/fonts");
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                             dir_ / "home/.local/share/fonts/DejaVuSansMono.ttf");
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_TRUE(controls.settled("Installed")) << controls.log();
  EXPECT_TRUE(has_thread("font-catalog-watch"));
}

// The Browse tab knows the machine's own Noto families: none of them is offered as not installed,
// and the English the page starts with lists no family of another script (the Lao ones show in
// any language), in every category.
TEST_F(FontsPage, BrowseFindsEveryInstalledNotoFamilyAndEnglishListsOnlyLatinOnes) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  const auto english = controls.settled("English");
  ASSERT_TRUE(english) << controls.log();
  EXPECT_EQ(english->selected, true) << "the page starts with English";
  EXPECT_EQ(assist("do", "radio button", "All categories").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "browse-english");
  const auto search = controls.settled("TextInput:Search");
  ASSERT_TRUE(search && click(*search)) << controls.log();
  ASSERT_TRUE(controls.rest()) << controls.log();
  tool({"xdotool", "type", "--window", std::to_string(id_), "Lao"});
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "browse-english-lao");
  EXPECT_EQ(cards(), std::set<std::string>{}) << "under English";
  // Any language, in every category: the list has English in view, so the filters are cleared, by
  // the link the column shows at its end.
  const auto view = filters_view();
  ASSERT_TRUE(view);
  wheel_filters_to_end(controls, *view);
  EXPECT_EQ(assist("do", "link", "Clear filters").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "browse-any-language-lao");
  EXPECT_EQ(cards(), (std::set<std::string>{"Noto Looped Lao", "Noto Sans Lao", "Noto Serif Lao"})) << "in any language";
  EXPECT_EQ(assist("do", "list item", "Noto Looped Lao,").substr(0, 5), "done\t");
  EXPECT_TRUE(controls.settled("Dialog:Noto Looped Lao")) << controls.log();
  screenshot(controls, "details-looped-lao");
  ASSERT_TRUE(press("Escape"));
  ASSERT_TRUE(controls.rest()) << controls.log();

  // Every Noto family of the index is this machine's own.
  ASSERT_TRUE(click(*search));
  tool({"xdotool", "key", "--window", std::to_string(id_), "ctrl+a", "BackSpace"});
  tool({"xdotool", "type", "--window", std::to_string(id_), "Noto"});
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_FALSE(cards().empty()) << "Noto families in any language";
  EXPECT_EQ(assist("do", "radio button", "Not installed").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "browse-noto-not-installed");
  EXPECT_EQ(cards(), std::set<std::string>{}) << "none of them is offered for download";
}

TEST_F(FontsPage, TheDownloadSwitchWritesTheSharedStoresSettings) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(maximize(controls));
  ASSERT_NO_FATAL_FAILURE(open_settings(controls));

  const std::string name = "Allow font downloads";
  bool on = false;
  for (int attempt = 0; attempt < 3 && !on; ++attempt) {
    const auto box = revealed(controls, name);
    ASSERT_TRUE(box) << controls.log();
    if (box->checked != true) {
      ASSERT_TRUE(click(*box));
    }
    on = eventually([&] { return trimmed(downloads_setting().value_or("")) == "on"; }, 5s);
  }
  EXPECT_TRUE(on) << downloads_setting().value_or("no settings file");
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "settings-fonts");
  EXPECT_TRUE(controls.settled("Show font previews")) << controls.log();

  const auto box = revealed(controls, name);
  ASSERT_TRUE(box) << controls.log();
  ASSERT_TRUE(click(*box));
  EXPECT_TRUE(eventually([&] { return trimmed(downloads_setting().value_or("")) == "off"; }, 5s))
      << downloads_setting().value_or("no settings file");
}

// What a screen reader finds on the page and does there: a suite of its own, which CTest runs beside
// the page's other tests.
class FontsPageAccess : public FontsPage {};

// A screen reader walks the Fonts page's two tabs and a family's details sheet: every node a
// person can act on has a role and a name (the family list and its scroll bar, the sheet's scroll
// area and what stands behind it among them).
TEST_F(FontsPageAccess, EveryNodeWithAnActionOnThePageAndTheDetailsSheetIsNamed) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_EQ(faults(walk("Installed")), "") << "the Browse tab";

  // Inter's details: a family of many styles.
  ASSERT_TRUE(find_installed(controls, "Inter")) << controls.log();
  EXPECT_EQ(faults(walk("Font store")), "") << "the Installed tab";
  EXPECT_EQ(assist("do", "list item", "Inter,").substr(0, 5), "done\t") << controls.log();
  ASSERT_TRUE(controls.settled("Dialog:Inter")) << controls.log();
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_EQ(faults(walk("Inter")), "") << "the details sheet";
}

// The settings' Fonts page, scrolled to the font sources view: every node a person can act on there
// is named too.
TEST_F(FontsPageAccess, EveryNodeWithAnActionInTheFontSourcesViewIsNamed) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(maximize(controls));
  ASSERT_NO_FATAL_FAILURE(open_settings(controls));
  ASSERT_TRUE(revealed(controls, "Index address")) << controls.log();
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "settings-font-sources");
  EXPECT_EQ(faults(walk("Add a source")), "") << "the font sources view";
}

// What a screen reader's actions do is what a click does: the Installed tab's click shows the
// installed families, a family's click opens its details, and the sheet's "Install all" asks for
// consent while downloads are off, as the card's Install does.
TEST_F(FontsPageAccess, AssistiveActionsDoWhatAClickDoes) {
  ASSERT_NO_FATAL_FAILURE(offer_a_font_family_this_machine_lacks());
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_TRUE(controls.rest()) << controls.log();

  EXPECT_EQ(assist("do", "page tab", "Installed, ").substr(0, 5), "done\t");
  EXPECT_TRUE(controls.settled("RadioButton:Font store")) << "the Installed tab shows\n" << controls.log();
  controls.forget();
  EXPECT_EQ(assist("do", "page tab", "Browse, ").substr(0, 5), "done\t");
  EXPECT_TRUE(controls.settled("Not installed")) << "back on Browse\n" << controls.log();

  // The machine's own fonts fill the first cards; the families it lacks, shown alone, offer Install.
  EXPECT_EQ(assist("do", "radio button", "Not installed").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.rest()) << controls.log();
  // A family of the index that is not installed: its card offers Install, described by the family.
  const std::string install = assist("do", "push button", "Install");
  ASSERT_TRUE(install.starts_with("done\tInstall\tInstall ")) << install;
  EXPECT_TRUE(controls.settled("Button:Download")) << "the card's Install asks\n" << controls.log();
  EXPECT_EQ(assist("do", "push button", "Cancel").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.rest()) << controls.log();

  // Its row opens its details, whose "Install all" asks too.
  const std::size_t from = std::string("done\tInstall\tInstall ").size();
  const std::string family = install.substr(from, install.find('\t', from) - from);
  EXPECT_EQ(assist("do", "list item", family + ", ").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.settled("Dialog:" + family)) << family << "\n" << controls.log();
  controls.forget();
  EXPECT_EQ(assist("do", "push button", "Install all").substr(0, 5), "done\t");
  EXPECT_TRUE(controls.settled("Button:Download")) << "the sheet's Install all asks\n" << controls.log();
}

// What the page's views show and how they scroll, and how a closed sheet fades: a suite of its own,
// which CTest runs beside the page's other tests.
class FontsPageViews : public FontsPage {};

// A family of many styles in the window's own size (1120 × 760): its details sheet stays inside
// the window, below the title bar, and scrolls inside to the last style; the styles its files
// share are told apart.
TEST_F(FontsPageViews, TheDetailsSheetFitsTheWindowAndScrollsInside) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_EQ(controls.rested()->window, (std::pair<long, long>{1120, 760})) << controls.last_seen();
  const auto size = tool({"xdotool", "getwindowgeometry", std::to_string(id_)});
  ASSERT_TRUE(size && size->find("Geometry: 1120x760") != std::string::npos) << size.value_or("");
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_TRUE(find_installed(controls, "Inter")) << controls.log();
  EXPECT_EQ(assist("do", "list item", "Inter,").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.settled("Dialog:Inter")) << controls.log();
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "details-sheet-1120x760");

  const auto box_of = [&](const std::string& role, const std::string& name,
                          std::optional<int> limit = std::nullopt) -> std::optional<std::array<int, 4>> {
    std::istringstream in(assist("box", role, name, "click", limit));
    std::string tag;
    std::string found;
    std::array<int, 4> b{};
    if (!std::getline(in, tag, '\t') || tag != "box" || !std::getline(in, found, '\t')) return std::nullopt;
    if (!(in >> b[0] >> b[1] >> b[2] >> b[3])) return std::nullopt;
    return b;
  };
  const auto sheet = box_of("dialog", "Inter");
  ASSERT_TRUE(sheet);
  const auto minimize = controls.settled("Button:Minimize");
  ASSERT_TRUE(minimize);
  EXPECT_GT((*sheet)[1], minimize->y + 12) << "below the title bar and its buttons";
  EXPECT_LE((*sheet)[1] + (*sheet)[3], 760) << "the sheet ends inside the window";

  // The wheel over the sheet brings its last style into view inside it.
  const std::string last = "Black Italic";
  // The row is built only once it nears the view: each look waits a moment, not for it to come.
  const auto inside = [&] {
    const auto row = box_of("list item", last, 1);
    return row && (*row)[1] >= (*sheet)[1] && (*row)[1] + (*row)[3] <= (*sheet)[1] + (*sheet)[3];
  };
  const int x = (*sheet)[0] + (*sheet)[2] / 2;
  const int y = (*sheet)[1] + (*sheet)[3] / 2;
  for (int i = 0; i < 80 && !inside(); ++i) {
    tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(x), std::to_string(y), "click",
          "--repeat", "5", "5"});
    ASSERT_TRUE(controls.rest()) << controls.log();
  }
  screenshot(controls, "details-sheet-1120x760-end");
  EXPECT_TRUE(inside()) << "scrolled to its last style";
  // Inter's files share their style names (a static Thin, the Thin of each variable file): each of
  // those rows says what tells it apart, so no row reads "Thin" alone.
  std::set<std::string> thin;
  std::istringstream printed(controls.log());
  for (std::string line; std::getline(printed, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || j.value("role", "") != "ListItem") continue;
    if (const std::string name = j.value("name", ""); name == "Thin" || name.starts_with("Thin \u00B7 ")) thin.insert(name);
  }
  EXPECT_FALSE(thin.contains("Thin")) << testing::PrintToString(thin);
  EXPECT_GE(thin.size(), 2U) << testing::PrintToString(thin);
  EXPECT_TRUE(thin.contains("Thin \u00B7 Inter-Thin.otf")) << testing::PrintToString(thin);
  const auto still = box_of("dialog", "Inter");
  ASSERT_TRUE(still);
  EXPECT_EQ(*still, *sheet) << "the body scrolls, not the sheet";
}

// A family's details opened with a click and closed with Escape fade out to the end without any
// input: a pointer move afterwards finds nothing of them left on the screen to clear.
TEST_F(FontsPageViews, AClosedSheetFadesOutWithoutWaitingForThePointer) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_TRUE(find_installed(controls, "Inter")) << controls.log();
  std::istringstream box(assist("box", "list item", "Inter,"));
  std::string tag;
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(std::getline(box, tag, '\t') && tag == "box" && std::getline(box, name, '\t') && (box >> x >> y >> w >> h));
  // The layers the page paints without the sheet.
  ASSERT_TRUE(controls.rest()) << controls.log();
  const auto layers = [&] { return controls.rested()->layers; };
  const std::uint64_t page_layers = layers();
  ASSERT_TRUE(tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(x + w / 2),
                    std::to_string(y + h / 2), "click", "1"}));
  ASSERT_TRUE(controls.settled("Dialog:Inter")) << controls.log();
  ASSERT_TRUE(press("Escape"));
  // No input from here on: the window reports the pass where the close's fade ended, the key its
  // last input: a frame at rest that paints the page's layers alone. A frame of the fade may rest
  // too, asking for the next a moment later. The screen then shows the last frame: two captures
  // in turn alike (a caret's blink may part two).
  ASSERT_TRUE(controls.until([&] { return controls.rest(0ms) && layers() <= page_layers; }))
      << page_layers << " layers without the sheet\n"
      << controls.log();
  const auto folder = tovrin_test_support::test_path("binary_dir") / "fonts-screenshots";
  std::filesystem::create_directories(folder);
  const auto still = (folder / "sheet-closed-still.png").string();
  const auto again = (folder / "sheet-closed-again.png").string();
  const auto moved = (folder / "sheet-closed-moved.png").string();
  const auto differing = [&](const std::string& a, const std::string& b) {
    const auto n = tool({"sh", "-c", "compare -metric AE '" + a + "' '" + b + "' null: 2>&1 || true"});
    return n ? std::stod(*n) : -1.0;
  };
  ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), still}));
  const auto shown = tovrin_test_support::wait_until(
      [&] {
        if (!tool({"import", "-window", std::to_string(id_), again})) return -1.0;
        const double d = differing(still, again);
        std::filesystem::copy_file(again, still, std::filesystem::copy_options::overwrite_existing);
        return d;
      },
      [](double d) { return d == 0.0; });
  ASSERT_TRUE(shown) << "two captures in turn differ by " << shown.last << " pixels";
  const auto faded = *controls.rested();
  ASSERT_TRUE(tool({"xdotool", "mousemove_relative", "--", "1", "0"}));
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_LT(faded.taken.moves, controls.rested()->taken.moves) << "the fade ended before the pointer moved";
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), moved}));
  // A text field's caret may blink between the two; a sheet's remains would be thousands.
  EXPECT_LT(differing(still, moved), 200.0) << still << " against " << moved << "\n" << controls.log();
}

// The filter column in the window's own size holds more than its view shows. At its top, the
// controls below the view are on the bus but neither showing nor visible; scrolled to its end,
// "Category" and the controls above the view are not, and the last box is. Every node of the column
// reports showing and visible exactly when some of it lies in the column's view.
TEST_F(FontsPageViews, TheFilterColumnShowsOnlyWhatItsViewShows) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_TRUE(controls.rest()) << controls.log();

  const auto read = [&] { return states("Filters"); };
  // The column's nodes and its view; what contradicts the view, one line each. The column's nodes
  // follow its own in reading order, up to the first that stands right of it.
  struct Column {
    std::vector<Stated> nodes;
    Stated view;
    std::string wrong;
  };
  const auto column = [&](const std::string& written) {
    Column c;
    const std::vector<Stated> all = stated(written);
    const auto at = std::find_if(all.begin(), all.end(), [](const Stated& n) { return n.name == "Filters"; });
    if (at == all.end()) return c;
    c.view = *at;
    for (auto it = std::next(at); it != all.end() && it->x < c.view.x + c.view.w; ++it) {
      if (it->w <= 0 || it->h <= 0) continue;
      const bool in_view = it->x < c.view.x + c.view.w && it->x + it->w > c.view.x && it->y < c.view.y + c.view.h &&
                           it->y + it->h > c.view.y;
      if (it->showing != in_view || it->visible != in_view) {
        c.wrong += it->role + " " + it->name + " at " + std::to_string(it->y) + "+" + std::to_string(it->h) +
                   (it->showing ? " showing" : "") + (it->visible ? " visible" : "") + "\n";
      }
      c.nodes.push_back(*it);
    }
    return c;
  };
  const auto find = [](const Column& c, const std::string& name) -> std::optional<Stated> {
    const auto it = std::find_if(c.nodes.begin(), c.nodes.end(), [&](const Stated& n) { return n.name == name; });
    return it == c.nodes.end() ? std::nullopt : std::optional<Stated>(*it);
  };
  const std::string last = "Keep fonts in Tovrin apps only";

  const std::string top_read = read();
  const Column top = column(top_read);
  ASSERT_FALSE(top.nodes.empty()) << top_read;
  EXPECT_EQ(top.wrong, "") << "at the column's top, in view " << top.view.y << "+" << top.view.h;
  const auto keep = find(top, last);
  ASSERT_TRUE(keep) << top_read;
  EXPECT_FALSE(keep->showing) << "below the view at the top";
  const auto category = find(top, "Category");
  ASSERT_TRUE(category) << top_read;
  EXPECT_TRUE(category->showing);
  screenshot(controls, "filters-top");

  wheel_filters_to_end(controls, top.view);
  const std::string end_read = read();
  const Column end = column(end_read);
  EXPECT_EQ(end.wrong, "") << "at the column's end, in view " << end.view.y << "+" << end.view.h;
  const auto kept = find(end, last);
  ASSERT_TRUE(kept) << end_read;
  EXPECT_TRUE(kept->showing) << "scrolled into view";
  const auto heading = find(end, "Category");
  ASSERT_TRUE(heading) << end_read;
  EXPECT_FALSE(heading->showing) << "above the view at the end";
  screenshot(controls, "filters-end");
}

// Walks down the whole lists, each line looked at: a suite of their own, which CTest runs beside
// the page's other tests. The window keeps its own width and is as tall as a screen taller than the
// others lets it be, so that each step of the walk shows as many cards as it can.
class SampleLines : public FontsPage {
 protected:
  SampleLines() { screen_ = {1400, 1800}; }
  // The launcher with its window at its own width and the walk's height, once it rests at that size.
  Controls& tall_launcher(std::optional<Controls>& controls) {
    auto& child = open_launcher();
    controls.emplace(child, sent_, &reading_);
    const std::pair<long, long> size{1120, 1700};
    EXPECT_TRUE(
        tool({"xdotool", "windowsize", std::to_string(id_), std::to_string(size.first), std::to_string(size.second)}));
    EXPECT_TRUE(controls->until([&] { return controls->rest(0ms) && controls->rested()->window == size; }))
        << controls->last_seen();
    return *controls;
  }
};

// Every family of the built-in index in any language, walked down the Browse list: each card's
// sample line stays within its own box, so that a line too long for the card is cut there, with
// "…", and never runs on to the card's edge. Beside the box, up to the card's edge, the screen shows
// the card's plain ground: one colour. Nor does the box cut the line at its top or bottom: its first
// and last rows of pixels show the ground alone, whatever the script.
TEST_F(SampleLines, EveryBrowseLineStaysInsideItsBoxUpToTheCardsEdge) {
  std::optional<Controls> made;
  Controls& controls = tall_launcher(made);
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  EXPECT_EQ(assist("do", "radio button", "All categories").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.rest()) << controls.log();
  const auto view = filters_view();
  ASSERT_TRUE(view);
  wheel_filters_to_end(controls, *view);
  EXPECT_EQ(assist("do", "link", "Clear filters").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.rest()) << controls.log();
  const Walked walked = walk_lines(controls, "Noto ", "browse");
  EXPECT_EQ(walked.faults, "");
  // The index's families in any language, each walked past whole.
  EXPECT_GT(walked.checked, 150U) << walked.checked;
}

// The Installed list's walk, an entry of its own beside the Browse list's.
class InstalledSampleLines : public SampleLines {};

// The same for every family installed on the machine (serif faces with deep descenders, scripts
// whose marks reach far above or below the Latin letters among them), down the Installed list.
TEST_F(InstalledSampleLines, EveryInstalledLineStaysInsideItsBox) {
  std::optional<Controls> made;
  Controls& controls = tall_launcher(made);
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_EQ(assist("do", "page tab", "Installed, ").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.settled("RadioButton:Font store")) << controls.log();
  // The tab's count: "Installed, 229".
  std::size_t installed = 0;
  for (const Stated& n : stated(states("Sample")))
    if (n.role == "page tab" && n.name.starts_with("Installed, ")) installed = std::stoul(n.name.substr(11));
  ASSERT_GT(installed, 0U);
  const Walked walked = walk_lines(controls, "", "installed");
  EXPECT_EQ(walked.faults, "");
  // All but the first and the last, which never leave the list's ends, where the view fades them.
  EXPECT_GE(walked.checked + 2, installed) << walked.checked;
}

// The user's folder holding fonts that cost the scan and the window much work: a suite of their own,
// which CTest runs beside the page's other tests.
class CostlyFonts : public FontsPage {};

// With the fonts of seconds of work in the user's font folder (a composite chain, a collection of
// 256 offsets to one slow CFF face, a variable font whose "Black" applies thousands of tuples) and
// the faces whose open alone costs FreeType seconds or gigabytes (256 Font DICTs naming one Private
// DICT of 65,535 subroutines, a CFF2 store whose data offsets all name one data of 65,535 region
// indices, 65,535 `cmap` records naming one subtable of 65,536 groups), the Installed tab lists the
// other families, the two whose glyphs are past the work budget and the three never opened are not
// listed, the variable font's details open, and the window answers the toolbar. Without the bounds
// the scan takes minutes and the first card of the chain freezes the window: the waits here do not
// outlast that. The figures printed are this sanitized build's, a person's reading of them.
TEST_F(CostlyFonts, FontsOfSecondsOfWorkHoldNeitherTheInstalledListNorTheWindow) {
  const auto fonts_folder = dir_ / "home/.local/share/fonts";
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(fonts_folder, "--work"));
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(fonts_folder, "--costly-open"));
  std::filesystem::remove(fonts_folder / "shared-subrs-within.otf");  // a face within the bounds
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto fonts = controls.settled("Fonts");
  ASSERT_TRUE(fonts) << controls.log();
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(click(*fonts));
  ASSERT_TRUE(controls.settled("Installed")) << controls.log();
  ASSERT_TRUE(find_installed(controls, "DejaVu Sans")) << controls.log();
  const auto listed = std::chrono::steady_clock::now();
  screenshot(controls, "work-fonts-installed");
  // One search that the six families' names all answer. The list counts one family, the one
  // within the budget: the five past it are not listed.
  const auto field = controls.settled("TextInput:Search");
  ASSERT_TRUE(field && click(*field)) << controls.log();
  ASSERT_TRUE(controls.rest()) << controls.log();
  press("ctrl+a");
  tool({"xdotool", "type", "--window", std::to_string(id_), "Test"});
  EXPECT_EQ(assist("box", "label", "1 family").substr(0, 4), "box\t") << controls.log();
  ASSERT_FALSE(assist("box", "list item", "Many Tuples Test,").starts_with("missing")) << controls.log();
  for (const char* family : {"Chain Test,", "Slow Collection Test,", "Shared Subroutines Test,", "Shared Regions Test,",
                             "Many Encodings Test,"})
    EXPECT_TRUE(assist("box", "list item", family, "click", 0).starts_with("missing")) << family;
  const auto opened = std::chrono::steady_clock::now();
  EXPECT_EQ(assist("do", "list item", "Many Tuples Test,").substr(0, 5), "done\t");
  ASSERT_TRUE(controls.settled("Dialog:Many Tuples Test")) << controls.log();
  const auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(controls.rest()) << controls.log();
  screenshot(controls, "work-fonts-details");
  ASSERT_TRUE(press("Escape"));
  // The tab may still be looking, its spinner turning: the toolbar's button stands still.
  const auto apps = controls.placed("Apps");
  ASSERT_TRUE(apps) << controls.log();
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(click(*apps));
  ASSERT_TRUE(controls.settled("Fonts")) << controls.log();
  const auto answered = std::chrono::steady_clock::now();
  std::ifstream status("/proc/" + std::to_string(pids_.front()) + "/status");
  std::string resident;
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) resident = line;
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::printf("listed %lld ms after Fonts; details shown %lld ms after the press; Apps answered in %lld ms; %s\n",
              static_cast<long long>(ms(listed - pressed)), static_cast<long long>(ms(shown - opened)),
              static_cast<long long>(ms(answered - clicked)), resident.c_str());
}

// The family of many styles, the longest of the costly fonts' tests: an entry of its own.
class ManyStyles : public CostlyFonts {};

// A variable font of 512 named styles in the user's font folder, each style an instance of its own
// whose letters each carry 4,095 tuples (every glyph within the glyph work budget; made by the
// toolkit's font script): a click on its row opens its details, and for eight seconds of the
// window's own clock from the click, while the sheet opens and its style list is turned down with
// the pointer moving over the window all the while, the window's thread does no more than a frame's
// work between two frames. Measuring each style and loading its first glyphs on the window's thread
// held it for seconds.
TEST_F(ManyStyles, AFamilyOfManyStylesOpensItsDetailsWithoutHoldingTheWindow) {
  const auto fonts_folder = dir_ / "home/.local/share/fonts";
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(fonts_folder, "--many-styles"));
  switches_ = {"--frames"};
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_TRUE(find_installed(controls, "Many Styles Test")) << controls.log();
  const auto row = box_of("list item", "Many Styles Test,");
  ASSERT_TRUE(row) << controls.log();
  ASSERT_TRUE(controls.rest()) << controls.log();
  std::size_t read_to = controls.log().size();
  ASSERT_TRUE(click(*row));
  // Over the middle of the window, where the sheet opens; the wheel turns once it has.
  const auto size = tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(id_)});
  ASSERT_TRUE(size);
  const auto value = [&](const std::string& key) {
    const auto at = size->find(key + "=");
    return at == std::string::npos ? 0 : std::stoi(size->substr(at + key.size() + 1));
  };
  auto moving = private_bus::Child::start(moves_over(id_, value("WIDTH") / 2, value("HEIGHT") / 2, 600, 150));
  constexpr double SPAN = 8.0;
  std::vector<FrameStamp> stamps;
  const bool spanned = controls.until(
      [&] {
        frame_stamps(controls.log(), read_to, stamps);
        return stamps.size() >= 2 && stamps.back().time - stamps.front().time >= SPAN;
      },
      180s);
  // The moves are the mover's, not the fixture's: once it has ended, the pointer's place is known
  // again only after the next move.
  EXPECT_TRUE(controls.until([&] { return moving.exited(); }, 120s)) << "the pointer's moves ended";
  sent_.pointer.reset();
  screenshot(controls, "many-styles-details");
  ASSERT_TRUE(spanned) << stamps.size() << " frames, the last "
                       << (stamps.empty() ? 0.0 : stamps.back().time - stamps.front().time) << " s after the first";
  EXPECT_TRUE(controls.seen("Many Styles Test")) << "the details opened";
  const FrameWork work = frame_work(stamps, SPAN);
  std::printf(
      "%zu frames; the most work between two: %.0f ms, %.2f s after the click; the longest time without one: %.0f ms\n",
      stamps.size(), work.most * 1000.0, work.at, work.longest * 1000.0);
  EXPECT_LT(work.most, MOST_WORK_BETWEEN_FRAMES) << "from " << work.at << " s after the click";
}

// With twenty collections in the user's font folder, each of 256 faces that share tables whose
// sampled glyphs cost as much as the budget allows (made by the toolkit's font script), the
// Installed tab lists the other families while those files are read, and the window answers the
// toolbar. Without bounds on a face's and a file's work the tab said it was looking for most of a
// minute. The waits are for the row and the page, with bounds far above what it takes; the
// figures printed are this sanitized build's, a person's reading of them.
TEST_F(CostlyFonts, CollectionsOfFacesAtTheBudgetHoldNeitherTheInstalledListNorTheWindow) {
  const auto fonts_folder = dir_ / "home/.local/share/fonts";
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(fonts_folder, "--busy-collections"));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto fonts = controls.settled("Fonts");
  ASSERT_TRUE(fonts) << controls.log();
  const auto pressed = std::chrono::steady_clock::now();
  ASSERT_TRUE(click(*fonts));
  ASSERT_TRUE(controls.settled("Installed")) << controls.log();
  ASSERT_EQ(assist("do", "page tab", "Installed, ").substr(0, 5), "done\t");
  // The tab says it is still looking while the collections are read: its field is clicked meanwhile.
  const auto search = controls.placed("TextInput:Search");
  ASSERT_TRUE(search && click(*search)) << controls.log();
  ASSERT_TRUE(controls.placed("TextInput:Search")) << controls.log();
  tool({"xdotool", "type", "--window", std::to_string(id_), "DejaVu Sans"});
  std::string seen;
  const bool listed = controls.until(
      [&] {
        seen = assist("box", "list item", "DejaVu Sans,");
        return !seen.starts_with("missing");
      },
      60s);
  const auto found = std::chrono::steady_clock::now();
  screenshot(controls, "busy-collections-installed");
  ASSERT_TRUE(listed) << "the row of a family beside the collections: " << seen << "\n" << controls.log();
  // The tab may still be looking, its spinner turning: the toolbar's button stands still.
  const auto apps = controls.placed("Apps");
  ASSERT_TRUE(apps) << controls.log();
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(click(*apps));
  ASSERT_TRUE(controls.settled("Fonts")) << controls.log();
  const auto answered = std::chrono::steady_clock::now();
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::printf("DejaVu Sans listed %lld ms after Fonts; Apps answered in %lld ms\n",
              static_cast<long long>(ms(found - pressed)), static_cast<long long>(ms(answered - clicked)));
}

// The place of the last control of `role` whose name begins with `prefix` in the lines the window
// printed from `from` on: a row's and a tab's names go on with what they count.
std::optional<Place> last_beginning(const std::string& log, std::size_t from, const std::string& role,
                                    const std::string& prefix) {
  std::optional<Place> found;
  std::istringstream lines(log.substr(std::min(from, log.size())));
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("role", "") != role || !j.value("name", "").starts_with(prefix))
      continue;
    found =
        Place{role, static_cast<int>(std::lround(j.value("x", 0.0))), static_cast<int>(std::lround(j.value("y", 0.0)))};
  }
  return found;
}

// With two hundred collections in the user's font folder, each of 256 faces with a "head" of their
// own (so that no face's glyph tables stand for another's) whose sampled glyphs cost what the budget
// allows (made by the toolkit's font script), a family in a file filed after them is listed while
// the Installed tab still says it is looking: each collection spends its share of the first scan's
// work and is read in full after the other files, which takes the scan far longer than the row
// takes to come. Read in path order they held it for half a minute. The seconds from the page
// opening to the row are printed, a person's reading of this sanitized build; the family is listed
// when the window prints its row.
TEST_F(CostlyFonts, CollectionsOfFacesOfTheirOwnHoldNoFamilyFiledAfterThem) {
  const auto fonts_folder = dir_ / "home/.local/share/fonts";
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(fonts_folder, "--own-head-collections"));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto fonts = controls.settled("Fonts");
  ASSERT_TRUE(fonts) << controls.log();
  const std::size_t before = controls.log().size();
  ASSERT_TRUE(click(*fonts));
  std::optional<Place> tab;
  std::optional<Place> search;
  ASSERT_TRUE(controls.until(
      [&] {
        tab = last_beginning(controls.log(), before, "Tab", "Installed, ");
        search = controls.last("TextInput:Search");
        return tab && search;
      },
      20s))
      << controls.log();
  const auto opened = std::chrono::steady_clock::now();
  // The search field stands where the page put it on both tabs: no wait for it to settle, which
  // would count in the five seconds.
  ASSERT_TRUE(click(*tab) && click(*search));
  tool({"xdotool", "type", "--window", std::to_string(id_), "Filed After"});
  std::optional<Place> row;
  bool looking = false;
  controls.until(
      [&] {
        row = last_beginning(controls.log(), before, "ListItem", "Filed After Test,");
        looking = controls.last("Label:Looking for installed fonts…").has_value();
        return row.has_value();
      },
      120s);
  const auto listed = std::chrono::steady_clock::now() - opened;
  screenshot(controls, "own-head-collections-installed");
  const auto ms = [](auto d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  ASSERT_TRUE(row) << "no row for the family filed after the collections " << ms(listed)
                   << " ms after the page opened\n"
                   << controls.log();
  EXPECT_TRUE(looking) << "the family was listed only once the collections were read, " << ms(listed)
                       << " ms after the page opened\n"
                       << controls.log();
  std::printf("Filed After Test listed %lld ms after the Fonts page opened\n", ms(listed));
}

// The first child the list of this role and name reports showing, as the states client wrote them.
std::optional<Stated> first_showing(const std::vector<Stated>& nodes, const std::string& role,
                                    const std::string& name) {
  const auto list =
      std::find_if(nodes.begin(), nodes.end(), [&](const Stated& n) { return n.role == role && n.name == name; });
  if (list == nodes.end()) return std::nullopt;
  for (auto it = std::next(list); it != nodes.end() && it->depth > list->depth; ++it) {
    if (it->depth == list->depth + 1 && it->showing) return *it;
  }
  return std::nullopt;
}

// The wheel over the open "Script" list turns that list, drawn on top, and nothing below it: the
// language list under it keeps its place. Once the list is closed, the wheel turns the languages.
TEST_F(FontsPageViews, TheWheelOverTheOpenScriptListTurnsItAndNotTheLanguagesBeneath) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_TRUE(controls.rest()) << controls.log();
  const auto languages = [&] { return first_showing(stated(states("Filters")), "list", "Language"); };
  const auto before = languages();
  ASSERT_TRUE(before) << states("Filters");

  const auto script = controls.settled("ComboBox:Script");
  ASSERT_TRUE(script) << controls.log();
  ASSERT_TRUE(click(*script));
  ASSERT_TRUE(controls.rest()) << controls.log();
  const std::vector<Stated> open = stated(states("Filters"));
  const auto popup = std::find_if(open.begin(), open.end(),
                                  [](const Stated& n) { return n.role == "list box" && n.name == "Script"; });
  ASSERT_NE(popup, open.end()) << "the list opened";
  const auto top = first_showing(open, "list box", "Script");
  ASSERT_TRUE(top);
  // Over the popup, where the language list lies beneath it.
  const int x = popup->x + popup->w / 2;
  const int y = std::max(popup->y + popup->h / 2, before->y + 4);
  for (int i = 0; i < 3; ++i) {
    tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(x), std::to_string(y), "click",
          "--repeat", "4", "5"});
    ASSERT_TRUE(controls.rest()) << controls.log();
  }
  ASSERT_TRUE(controls.rest()) << controls.log();
  const std::vector<Stated> turned = stated(states("Filters"));
  const auto moved = first_showing(turned, "list box", "Script");
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->name, top->name) << "the open list turned";
  const auto beneath = first_showing(turned, "list", "Language");
  ASSERT_TRUE(beneath);
  EXPECT_EQ(beneath->name, before->name) << "the list beneath kept its place";
  screenshot(controls, "script-list-wheeled");

  // Closed, the same wheel over the languages turns them.
  ASSERT_TRUE(press("Escape"));
  ASSERT_TRUE(controls.rest()) << controls.log();
  tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(before->x + before->w / 2),
        std::to_string(before->y + 30), "click", "--repeat", "4", "5"});
  ASSERT_TRUE(controls.rest()) << controls.log();
  const auto after = languages();
  ASSERT_TRUE(after);
  EXPECT_NE(after->name, before->name);
}

// A font site on loopback with a certificate from the test's authority. A held file's answer stops
// halfway until the hold is let go, and then breaks off.
struct FontSite {
  http_peers::TestCa ca;
  http_peers::Server server{ca};
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::string> files;  // path → bytes
  std::string held;
  bool holding = false;
  bool halfway = false;

  FontSite() {
    server->Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const auto it = files.find(req.matches[1]);
      if (it == files.end()) {
        res.status = 404;
        return;
      }
      if (!holding || held != it->first) {
        res.set_content(it->second, "application/octet-stream");
        return;
      }
      res.set_content_provider(it->second.size(), "application/octet-stream",
                               [this, body = it->second](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t half = body.size() / 2;
                                 if (offset < half) return sink.write(body.data() + offset, half - offset);
                                 std::unique_lock lock(mutex);
                                 halfway = true;
                                 changed.notify_all();
                                 changed.wait(lock, [this] { return !holding; });
                                 return false;
                               });
    });
    server.start();
  }
  ~FontSite() {
    let_go();
    server.stop();
  }
  void hold(const std::string& path) {
    std::lock_guard lock(mutex);
    held = path;
    holding = true;
  }
  bool reached_half(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [this] { return halfway; });
  }
  void let_go() {
    {
      std::lock_guard lock(mutex);
      holding = false;
    }
    changed.notify_all();
  }
};

// The X server ends while a family's font file is halfway down, the site holding the rest, after an
// earlier family was installed: the launcher leaves with exit 0. The next start finds the store's
// record and its ledger of shared copies readable, the earlier family whole in both, and nothing of
// the interrupted one (no record, no file, no part of it); installed again, it comes down whole.
TEST_F(FontsPage, ADisplayLostDuringAFontInstallLosesNothingAndTheNextStartInstallsIt) {
  FontSite site;
  ASSERT_TRUE(site.ca.ok);
  const auto store = dir_ / "home/.local/share/tovrin-fonts";
  const std::string address = "https://fonts.example.test/index.json";
  std::filesystem::create_directories(store / "indexes");
  const auto digest = tool({"sh", "-c", "printf %s '" + address + "' | sha256sum"});
  ASSERT_TRUE(digest && digest->size() >= 16);
  // Downloads on, no preview service: every request of the Fonts page goes to the site.
  const nlohmann::json settings{
      {"network", "on"},
      {"user_sources", {{{"url", address}, {"added_at", 1700000000}, {"last_sha256", nullptr}}}},
      {"preview_service", nullptr},
      {"previews", false}};
  std::ofstream(store / "settings.json") << settings.dump();
  // Two families this machine lacks: Debian's DejaVu faces renamed, so that each one's faces carry
  // the family and PostScript names its index entry gives.
  struct Offered {
    std::string family;
    std::string postscript;
    std::string source;
    std::string bytes;
    std::string path() const { return "fonts/" + postscript + ".ttf"; }
  };
  Offered offered[] = {
      {"Tovrin Kept", "TovrinKept-Regular", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
      {"Tovrin Lacking", "TovrinLacking-Regular", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}};
  nlohmann::json families = nlohmann::json::array();
  for (auto& o : offered) {
    const auto renamed = dir_ / (o.postscript + ".ttf");
    ASSERT_TRUE(tool({tovrin_test_support::test_path("python3").string(), "-c",
                      "import sys\n"
                      "from fontTools.ttLib import TTFont\n"
                      "f = TTFont(sys.argv[1])\n"
                      "for r in f['name'].names:\n"
                      "    if r.nameID in (1, 16): r.string = sys.argv[3]\n"
                      "    elif r.nameID in (2, 17): r.string = 'Regular'\n"
                      "    elif r.nameID == 4: r.string = sys.argv[3] + ' Regular'\n"
                      "    elif r.nameID == 6: r.string = sys.argv[4]\n"
                      "f.save(sys.argv[2])\n",
                      o.source, renamed.string(), o.family, o.postscript}))
        << o.family;
    o.bytes = tovrin_test_support::read_file(renamed);
    const auto sha = tool({"sh", "-c", "sha256sum < '" + renamed.string() + "'"});
    ASSERT_TRUE(sha && sha->size() >= 64);
    families.push_back({{"family", o.family},
                        {"categories", {"SANS_SERIF"}},
                        {"languages", {0}},
                        {"scripts", {"Latn"}},
                        {"license", "OFL"},
                        {"license_path", "OFL.txt"},
                        {"files",
                         {{{"path", o.path()},
                           {"size", o.bytes.size()},
                           {"sha256", sha->substr(0, 64)},
                           {"weight", 400},
                           {"postscript", {o.postscript}}}}}});
    std::lock_guard lock(site.mutex);
    site.files[o.path()] = o.bytes;
  }
  {
    std::lock_guard lock(site.mutex);
    site.files["OFL.txt"] = "Open Font License\n";
  }
  const nlohmann::json doc{
      {"version", "1.2"},
      {"commit", std::string(40, '0')},
      {"source_info", {{"id", "lacking"}, {"name", "Lacking"}, {"file_urls", {site.server.url("/{path}")}}}},
      {"languages", {{{"id", "en_Latn"}, {"name", "English"}, {"script", "Latn"}}}},
      {"scripts", {{{"id", "Latn"}, {"name", "Latin"}}}},
      {"families", families}};
  std::ofstream(store / "indexes" / ("user-" + digest->substr(0, 16))) << doc.dump();
  switches_ = {"--font-ca-file", site.ca.ca_cert.string()};
  for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    env_.emplace_back(proxy, std::nullopt);

  // The store's record and ledger as the next start reads them: each family's name and its files.
  const auto listed = [&](const std::string& file) {
    std::map<std::string, std::set<std::string>> out;
    std::ifstream in(store / file);
    const auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("families")) return out;
    for (const auto& f : j["families"]) {
      auto& names = out[f.value("family", "")];
      // The record names a file; the ledger its store file and whether it is shared yet.
      for (const auto& each : f["files"])
        names.insert(each.contains("name") ? each.value("name", "")
                                           : each.value("store_file", "") + " " + each.value("state", ""));
    }
    return out;
  };
  const auto readable = [&](const std::string& file) {
    std::ifstream in(store / file);
    return in && !nlohmann::json::parse(in, nullptr, false).is_discarded();
  };
  // Every file under the store and the user's font folder whose name is the family's own.
  const auto files_named = [&](const std::string& stem) {
    std::vector<std::string> found;
    for (const auto& root : {store, dir_ / "home/.local/share/fonts"}) {
      std::error_code ec;
      for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename().string().find(stem) != std::string::npos) found.push_back(it->path().string());
      }
    }
    return found;
  };
  const Offered& kept = offered[0];
  const Offered& lacking = offered[1];
  // The family's card alone on the Browse tab, by its search, and its Install pressed through its
  // assistive action (downloads are on: nothing asks first): the family whose install started.
  const auto install = [&](Controls& controls, const Offered& family) -> std::string {
    const Offered& other = &family == &kept ? lacking : kept;
    const auto search = controls.settled("TextInput:Search");
    if (!search || !click(*search)) return "no search field";
    press("ctrl+a");
    tool({"xdotool", "type", "--window", std::to_string(id_), family.family});
    std::string seen;
    const bool alone = controls.until(
        [&] {
          const std::string asked = assist("box", "list item", family.family + ",", "click", 1);
          const std::string beside = assist("box", "list item", other.family + ",", "click", 1);
          seen = asked + beside;
          return !asked.starts_with("missing") && beside.starts_with("missing");
        },
        // Each read walks the whole tree of a sanitized window, slow on two loaded cores.
        60s);
    if (!alone) return "the search never showed " + family.family + " alone; the last read:\n" + seen;
    const std::string pressed = assist("do", "push button", "Install");
    if (!pressed.starts_with("done\tInstall\tInstall ")) return pressed;
    const std::size_t from = std::string("done\tInstall\tInstall ").size();
    return pressed.substr(from, pressed.find('\t', from) - from);
  };
  // Recorded, and its copy for all apps shared.
  const auto settled_in = [&](Controls& controls, const Offered& family) {
    return controls.until(
        [&] {
          const auto shared = listed("os-fonts.json");
          return listed("manifest.json").contains(family.family) && shared.contains(family.family) &&
                 shared.at(family.family).contains(family.postscript + ".ttf active");
        },
        60s);
  };

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  ASSERT_EQ(install(controls, kept), kept.family) << controls.log();
  ASSERT_TRUE(settled_in(controls, kept)) << controls.log();
  const auto record_before = listed("manifest.json");
  const auto ledger_before = listed("os-fonts.json");

  site.hold(lacking.path());
  ASSERT_EQ(install(controls, lacking), lacking.family) << controls.log();
  ASSERT_TRUE(site.reached_half(std::chrono::seconds(60))) << controls.log();

  xvfb_.reset();
  const std::string last = rest(child);
  ::kill(pids_.back(), SIGKILL);
  EXPECT_EQ(program_fixture::exit_code(child.wait()), 0) << controls.log() << last;
  EXPECT_NE(last.find("the connection to the display"), std::string::npos) << last;
  site.let_go();

  const std::string& lacking_stem = lacking.postscript;
  EXPECT_TRUE(readable("manifest.json"));
  EXPECT_TRUE(readable("os-fonts.json"));
  EXPECT_EQ(listed("manifest.json"), record_before);
  EXPECT_EQ(listed("os-fonts.json"), ledger_before);
  EXPECT_EQ(files_named(lacking_stem), std::vector<std::string>{});
  const std::string& kept_stem = kept.postscript;
  for (const auto& path : files_named(kept_stem)) EXPECT_EQ(tovrin_test_support::read_file(path), kept.bytes) << path;
  EXPECT_FALSE(files_named(kept_stem).empty());

  ASSERT_NO_FATAL_FAILURE(new_display());
  auto& again = open_launcher();
  Controls next(again, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(next));
  ASSERT_EQ(install(next, lacking), lacking.family) << next.log();
  ASSERT_TRUE(settled_in(next, lacking)) << next.log();
  EXPECT_EQ(listed("manifest.json").at(kept.family), record_before.at(kept.family));
  EXPECT_EQ(listed("os-fonts.json").at(kept.family), ledger_before.at(kept.family));
  for (const auto& path : files_named(lacking_stem))
    EXPECT_EQ(tovrin_test_support::read_file(path), lacking.bytes) << path;
  EXPECT_FALSE(files_named(lacking_stem).empty());
  // The Installed tab lists both: each searched for in turn.
  ASSERT_TRUE(find_installed(next, kept.family)) << next.log();
  const auto search = next.settled("TextInput:Search");
  ASSERT_TRUE(search && click(*search)) << next.log();
  press("ctrl+a");
  tool({"xdotool", "type", "--window", std::to_string(id_), lacking.family});
  EXPECT_TRUE(next.until(
      [&] { return !assist("box", "list item", lacking.family + ",", "click", 1).starts_with("missing"); }, 60s))
      << next.log();
  screenshot(next, "installed-after-lost-display");
}

// The family list shows where it stands with a bar at least as wide as the apps page's, drawn
// over its track, and a screen reader hears that bar as a scroll bar whose value follows the wheel.
TEST_F(FontsPageViews, TheFamilyListsBarIsDrawnAndHeardAndFollowsTheWheel) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  // The apps page's bar, the model.
  const auto bar_of = [](const std::vector<Stated>& nodes, const std::function<bool(const Stated&)>& beside) {
    std::optional<Stated> found;
    for (const Stated& n : nodes) {
      if (n.role == "scroll bar" && n.showing && n.w > 0 && n.h > 0 && beside(n) && (!found || n.h > found->h))
        found = n;
    }
    return found;
  };
  const auto apps = bar_of(stated(states("Show apps as cards")), [](const Stated&) { return true; });
  ASSERT_TRUE(apps) << "the apps page's scroll bar\n" << states("Show apps as cards");

  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  // The Installed tab: more families than the list shows.
  ASSERT_TRUE(assist("do", "page tab", "Installed, ").starts_with("done\t"));
  ASSERT_TRUE(controls.settled("RadioButton:Font store")) << controls.log();
  // The family list (the page's largest list) and the bar at its side.
  const auto list_and_bar =
      [&](const std::vector<Stated>& nodes) -> std::pair<std::optional<Stated>, std::optional<Stated>> {
    std::optional<Stated> list;
    for (const Stated& n : nodes) {
      if (n.role == "list" && n.showing && (!list || n.w * n.h > list->w * list->h)) list = n;
    }
    if (!list) return {};
    return {list, bar_of(nodes, [&](const Stated& n) {
              return n.x >= list->x + list->w - 20 && n.x < list->x + list->w + 20 && n.y < list->y + list->h &&
                     list->y < n.y + n.h;
            })};
  };
  std::optional<Stated> families, bar;
  ASSERT_TRUE(eventually(
      [&] {
        std::tie(families, bar) = list_and_bar(stated(states("Font store")));
        return bar && bar->value;
      },
      20s))
      << "no scroll bar with a value beside the family list\n"
      << states("Font store");
  EXPECT_GE(bar->w, apps->w) << "the list's bar is narrower than the apps page's";
  const double before = *bar->value;

  // Four notches down over the list.
  ASSERT_TRUE(
      tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(families->x + families->w / 2),
            std::to_string(families->y + families->h / 2), "click", "--repeat", "4", "5"}));
  std::optional<Stated> turned;
  EXPECT_TRUE(eventually(
      [&] {
        turned = list_and_bar(stated(states("Font store"))).second;
        return turned && turned->value && *turned->value > before;
      },
      20s))
      << "the bar's value stayed at " << before;
  // Its pixels are read: the window's resting frame.
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  screenshot(controls, "family-list-bar");

  // Drawn: the track's colour runs the bar's whole width, apart from the list's beside it.
  const auto folder = tovrin_test_support::test_path("binary_dir") / "fonts-screenshots";
  const std::string shot = (folder / "family-list-bar.png").string();
  const auto pixel = [&](int x, int y) {
    return tool({"convert", shot, "-format", "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"})
        .value_or("");
  };
  ASSERT_TRUE(turned);
  const int low = turned->y + turned->h - 3;
  const std::string track = pixel(turned->x + turned->w / 2, low);
  EXPECT_EQ(pixel(turned->x + 1, low), track);
  EXPECT_EQ(pixel(turned->x + turned->w - 2, low), track);
  EXPECT_NE(pixel(turned->x - 6, low), track) << "no track drawn under the bar";
  // The bar's middle column holds the thumb's colour besides the track's.
  const auto colours = tool({"convert", shot, "-crop",
                             "1x" + std::to_string(turned->h) + "+" + std::to_string(turned->x + turned->w / 2) + "+" +
                                 std::to_string(turned->y),
                             "+repage", "-unique-colors", "-format", "%w", "info:"});
  EXPECT_GE(std::stoi(colours.value_or("0")), 2) << "no thumb drawn over the track";
}

TEST_F(FontsPageAccess, InJapaneseThePanelSpeaksItsCatalog) {
  palevo_launcher_app::settings_file::RonFile file;
  palevo_launcher_ui::settings::Settings stored;
  stored.language = "ja";
  palevo_launcher_ui::settings::write_to(file, stored);
  ASSERT_TRUE(file.write(dir_ / "data/app.ron"));
  env_.emplace_back("PALEVO_LAUNCHER_LOCALE", "en");

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto fonts = controls.settled("フォント");
  ASSERT_TRUE(fonts) << controls.log();
  ASSERT_TRUE(click(*fonts));
  // The tab strip's "Installed" and "Browse" from the font manager's own Japanese catalog.
  EXPECT_TRUE(controls.settled("インストール済み")) << controls.log();
  screenshot(controls, "fonts-page-ja");
  EXPECT_FALSE(controls.seen("Installed")) << controls.log();
}

// An English window whose fonts lack the scripts pasted into the sample field: the machine is a font
// folder of the test's own, with Inter as the desktop's default faces and Debian's Noto face of each
// script copied in.
class SampleScripts : public FontsPage {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FontsPage::SetUp());
    std::filesystem::create_directories(fonts_);
    for (const std::filesystem::path from : {"/usr/share/fonts/opentype/inter/Inter-Regular.otf",
                                             "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Regular.ttf",
                                             "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                                             "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
                                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"})
      std::filesystem::copy_file(from, fonts_ / from.filename());
    std::string config = "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts_.string() + "</dir><cachedir>" +
                         (dir_ / "fontconfig-cache").string() + "</cachedir>";
    for (const char* generic : {"sans-serif", "monospace", "emoji"})
      config += std::string("<alias><family>") + generic + "</family><prefer><family>Inter</family></prefer></alias>";
    std::ofstream(dir_ / "fonts.conf") << config << "</fontconfig>\n";
    env_.emplace_back("FONTCONFIG_FILE", (dir_ / "fonts.conf").string());
    env_.emplace_back("PALEVO_LAUNCHER_LOCALE", "en");
    // The on-demand fonts say which file each script's face came from.
    env_.emplace_back("PALEVO_LAUNCHER_LOG", "warn,palevo_launcher=info,tovrin_ui_contract::fonts::on_demand=info");
  }

  // The sample field's text, as the window last printed it.
  static std::optional<std::string> field_text(const Controls& controls) {
    const std::string& log = controls.log();
    const auto at = log.rfind("\"name\":\"Sample text\",\"role\":\"TextInput\"");
    if (at == std::string::npos) return std::nullopt;
    const auto begin = log.rfind('\n', at);
    const auto line = log.substr(begin == std::string::npos ? 0 : begin + 1, log.find('\n', at) - begin - 1);
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("value")) return std::nullopt;
    return j["value"].get<std::string>();
  }
  // Pastes `text` over the focused field's: xdotool's typing of other scripts remaps keys under the
  // window and loses characters. The field holds it once the window printed it so and rested.
  void paste(Controls& controls, const std::string& text) {
    std::ofstream(dir_ / "clipboard.txt") << text;
    ASSERT_TRUE(tool(
        {"sh", "-c", "xclip -selection clipboard -i '" + (dir_ / "clipboard.txt").string() + "' >/dev/null 2>&1"}));
    ASSERT_TRUE(press("ctrl+a"));
    ASSERT_TRUE(press("ctrl+v"));
    ASSERT_TRUE(controls.until([&] { return field_text(controls) == text && controls.rest(0ms); }))
        << field_text(controls).value_or("(none)") << "\n"
        << controls.last_seen();
  }

  // The field's ink: the pixels inside its edge that stand apart from its ground, the colour most of
  // them have.
  struct Ink {
    int w = 0;
    int h = 0;
    std::vector<bool> on;
    bool at(int x, int y) const { return on[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x]; }
  };
  static Ink ink_of(const gui_sdl_test::Pixels& shot, const Place& field) {
    const int x0 = std::max(0, field.x - field.w / 2 + 4);
    const int y0 = std::max(0, field.y - field.h / 2 + 3);
    Ink ink{std::min(shot.w, field.x + field.w / 2 - 4) - x0, std::min(shot.h, field.y + field.h / 2 - 3) - y0, {}};
    if (ink.w <= 0 || ink.h <= 0) return {};
    std::map<std::uint32_t, int> counts;
    for (int y = 0; y < ink.h; ++y)
      for (int x = 0; x < ink.w; ++x) ++counts[shot.at(x0 + x, y0 + y)];
    const std::uint32_t ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                   return a.second < b.second;
                                 })->first;
    const auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    for (int y = 0; y < ink.h; ++y) {
      for (int x = 0; x < ink.w; ++x) {
        const std::uint32_t c = shot.at(x0 + x, y0 + y);
        int distance = 0;
        for (const int shift : {0, 8, 16}) distance += std::abs(channel(c, shift) - channel(ground, shift));
        ink.on.push_back(distance > 192);
      }
    }
    return ink;
  }
  // The first glyph from the left: the columns of ink up to the first clear one, cut to their rows.
  static Ink first_glyph(const Ink& ink) {
    const auto column_inked = [&](int x) {
      for (int y = 0; y < ink.h; ++y)
        if (ink.at(x, y)) return true;
      return false;
    };
    int x0 = 0;
    while (x0 < ink.w && !column_inked(x0)) ++x0;
    int x1 = x0;
    while (x1 < ink.w && column_inked(x1)) ++x1;
    int y0 = ink.h, y1 = 0;
    for (int y = 0; y < ink.h; ++y)
      for (int x = x0; x < x1; ++x)
        if (ink.at(x, y)) y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
    Ink glyph{x1 - x0, std::max(0, y1 - y0), {}};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) glyph.on.push_back(ink.at(x, y));
    return glyph;
  }
  // Whether the box a missing character draws stands anywhere in the ink: glyphs stand on whole
  // pixels, so the box's every pixel but a few of its edge's shading matches.
  static bool holds(const Ink& ink, const Ink& box) {
    for (int oy = 0; oy + box.h <= ink.h; ++oy) {
      for (int ox = 0; ox + box.w <= ink.w; ++ox) {
        int wrong = 0;
        for (int y = 0; y < box.h && wrong * 20 <= box.w * box.h; ++y)
          for (int x = 0; x < box.w; ++x) wrong += ink.at(ox + x, oy + y) != box.at(x, y) ? 1 : 0;
        if (wrong * 20 <= box.w * box.h) return true;
      }
    }
    return false;
  }
  // Waits until the window draws the field without the box: the face for the script is found and
  // checked off the window's thread, and drawn once both have answered.
  bool drawn_without(Controls& controls, const Place& field, const Ink& box) {
    return controls.until(
        [&] {
          const auto shot = gui_sdl_test::window_pixels(xvfb_->display(), id_);
          return shot && !holds(ink_of(*shot, field), box);
        },
        60s);
  }

  std::filesystem::path fonts_ = dir_ / "fonts";
};

// Georgian, Arabic, Thai, Korean and Japanese pasted into the sample field are drawn with the faces
// of the machine that have them, which the window's own fonts lack: no box stands where a missing
// character would draw one (Mongolian's, whose script no face of the folder has, shows which).
TEST_F(SampleScripts, TheSampleFieldDrawsEveryScriptAFaceOfTheMachineHas) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  const auto field = controls.settled("TextInput:Sample text");
  ASSERT_TRUE(field) << controls.log();
  ASSERT_TRUE(click(*field));
  ASSERT_NO_FATAL_FAILURE(paste(controls, "\u1820\u1820\u1820"));
  ASSERT_TRUE(on_screen(controls)) << controls.last_seen();
  const auto shot = gui_sdl_test::window_pixels(xvfb_->display(), id_);
  ASSERT_TRUE(shot);
  const Ink box = first_glyph(ink_of(*shot, *field));
  ASSERT_GE(box.w, 4);
  ASSERT_GE(box.h, 6);
  ASSERT_TRUE(holds(ink_of(*shot, *field), box));

  const struct {
    std::string_view script;
    std::string text;
    std::string_view file;
  } samples[] = {
      {"Georgian", "ქართული", "NotoSansGeorgian-Regular.ttf"}, {"Arabic", "مرحبا", "NotoSansArabic-Regular.ttf"},
      {"Thai", "ภาษาไทย", "NotoSansThai-Regular.ttf"},         {"Korean", "한국어", "NotoSansCJK-Regular.ttc"},
      {"Japanese", "漢字テキスト", "NotoSansCJK-Regular.ttc"},
  };
  for (const auto& sample : samples) {
    ASSERT_NO_FATAL_FAILURE(paste(controls, sample.text));
    if (!drawn_without(controls, *field, box)) {
      ADD_FAILURE() << sample.script << " is drawn with boxes";
      screenshot(controls, "sample-field-boxes-" + std::string(sample.script));
    }
    const std::string registered = "UI font fallback: registered " + (fonts_ / sample.file).string();
    EXPECT_NE(controls.log().find(registered), std::string::npos) << sample.script << "\n" << controls.log();
  }

  ASSERT_NO_FATAL_FAILURE(paste(controls, "Ab Жж ქა مر กข 한 日本テキスト"));
  EXPECT_TRUE(drawn_without(controls, *field, box));
  screenshot(controls, "sample-field-scripts");
}

}  // namespace fonts_e2e_test
