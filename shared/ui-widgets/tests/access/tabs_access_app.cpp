// A tab strip exported to the accessibility bus through the toolkit's bridge: five tabs in a strip
// too narrow for all of them, so the rest sit behind its "More tabs" control. The tab the caller
// adopts as chosen is noted in the output. Frames run until the assistive client given on the
// command line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/tabs/strip/run.hpp>

#include "serve_client.hpp"

namespace tabs_access_app {
// The enumerator's number is what the app writes to the output. Styles is 1, and the client waits
// for "app\tchosen\t1" after clicking that tab, so reordering the pages breaks both the client and
// the test.
enum class Page : std::uint8_t { Fonts, Styles, Glyphs, Licence, Notes };
inline std::uint64_t tab_item(Page p) { return static_cast<std::uint64_t>(p); }
}  // namespace tabs_access_app

// A specialization has to be declared in a namespace enclosing the template and before the strip
// is first instantiated with Page, which is why the app's namespace closes here and reopens below.
template <>
struct tovrin_ui_widgets::tabs::strip::TabKeyName<tabs_access_app::Page> {
  static constexpr std::string_view value = "tabs_access_app::Page";
};

namespace tabs_access_app {
namespace {

namespace strip = tovrin_ui_widgets::tabs::strip;
using Strip = strip::TabStrip<Page>;

// Key and text come from the same pair, so an index names one tab in both; the vector's order is
// the index order.
struct Pages final : tovrin_behavior::item_source::ItemSource<Page> {
  std::vector<std::pair<Page, std::string>> items{{Page::Fonts, "Fonts"},
                                                  {Page::Styles, "Styles"},
                                                  {Page::Glyphs, "Glyphs"},
                                                  {Page::Licence, "Licence"},
                                                  {Page::Notes, "Notes"}};
  std::size_t len() const override { return items.size(); }
  Page key(std::size_t i) const override { return items[i].first; }
  // A linear search that yields nullopt for a page not in the list; with duplicate keys the first
  // would win.
  std::optional<std::size_t> index_of(const Page& k) const override {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].first == k) return i;
    }
    return std::nullopt;
  }
  std::optional<tovrin_behavior::item_source::ItemText> text(std::size_t i) const override {
    return tovrin_behavior::item_source::ItemText::lent(items[i].second);
  }
};

}  // namespace
}  // namespace tabs_access_app

int tabs_access_app_main(int argc, char** argv) {
  using namespace tabs_access_app;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_tabs_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  // The client connects by this exact application name, so the two must change together.
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Tabs Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  const Pages pages;
  // Held outside the frame callback, so the choice survives from one frame to the next while the
  // strip is rebuilt each time.
  Page chosen = Page::Fonts;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            gui::UiBuilder b;
            // The 200 wide rectangle is what makes the tabs overflow; with room for all five the
            // client could find no "More tabs" button.
            b.max_rect = gui::Rect{{0, 0}, {200, 40}};
            gui::Ui narrow = ui.new_child(std::move(b));
            Strip s;
            s = std::move(s).id(gui::Id::make("tabs access.strip"));
            s.mode = strip::StripMode::Whole;
            s.chosen = chosen;
            const auto out = std::move(s).show_items(
                narrow, pages, [&](const Page& k, tovrin_ui_contract::contract::cx::item::ItemCx&) {
                  // The index is dereferenced unchecked, so k must be a key of pages.
                  return tovrin_ui_widgets::tabs::tab::Tab(
                      tovrin_ui_widgets::tabs::tab::CommonLabel::text(pages.items[*pages.index_of(k)].second));
                });
            for (const auto& e : out.response.events()) {
              const auto* changed = e.as<strip::StripEvent<Page>::SelectionChanged>();
              // Emptiness is tested before back() is called, and a repeat of the current page is
              // dropped, so a line is written only on a real change.
              if (changed == nullptr || changed->now.keys.empty() || changed->now.keys.back() == chosen) continue;
              // Adopted after the strip was shown, so the next frame is the first built with it. A
              // click on Styles takes chosen from 0 to 1 and writes 1; the temporary stream closes
              // at the end of its statement, which flushes the line for the polling client.
              chosen = changed->now.keys.back();
              // The client waits for this line before it ends.
              std::ofstream(argv[2], std::ios::app) << "app\tchosen\t" << static_cast<int>(chosen) << "\n";
            }
          });
        },
        std::move(events));
  });
}
