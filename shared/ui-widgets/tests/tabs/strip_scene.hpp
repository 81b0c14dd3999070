#pragma once
// A tab strip shown in headless frames over a small key enum: its item function counts the tabs it
// builds, and the scene clicks, presses keys and wheels over the tabs it showed.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/event.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../display/display_fixture.hpp"
#include "tovrin_ui_widgets/tabs/strip/run.hpp"

namespace strip_scene {

enum class Page : std::uint8_t { A, B, C, D, E, F, G, H };
inline std::uint64_t tab_item(Page p) { return static_cast<std::uint64_t>(p); }

}  // namespace strip_scene

template <>
struct tovrin_ui_widgets::tabs::strip::TabKeyName<strip_scene::Page> {
  static constexpr std::string_view value = "strip_scene::Page";
};

namespace strip_scene {

using namespace tovrin_ui_widgets::tabs::strip;
using Strip = TabStrip<Page>;
using Event = StripEvent<Page>;
using Output = TabStripOutput<Page>;
using tovrin_ui_widgets::tabs::tab::Tab;

struct Pages final : tovrin_behavior::item_source::ItemSource<Page> {
  std::vector<std::pair<Page, std::string>> items;
  std::size_t len() const override { return items.size(); }
  Page key(std::size_t i) const override { return items[i].first; }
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

// The first `n` pages, with titles of different widths.
inline Pages pages(std::size_t n) {
  static const char* const TITLES[] = {"Alpha", "Be", "Gamma ray", "Delta", "Epsilon tau", "Zeta", "Eta omicron", "Theta"};
  Pages p;
  for (std::size_t i = 0; i < n && i < 8; ++i) p.items.emplace_back(static_cast<Page>(i), TITLES[i]);
  return p;
}

inline const gui::Id ID = gui::Id::make("strip_scene").with("strip");

struct Scene : display_fixture::Fixture {
  Pages source = pages(3);
  display_fixture::Setting setting{.size = display_fixture::Size::Comfortable, .width = 400.0F};
  StripMode mode = StripMode::Whole;
  std::optional<Page> chosen = Page::A;
  std::function<void(Strip&)> set{};
  std::function<void(Tab&, Page)> dress{};
  std::function<void(const gui::Context&)> before{};  // runs at the start of each frame
  int builds = 0;               // every call of the item function, measuring ones too
  std::vector<Page> built{};    // this frame's calls
  std::optional<Output> last{};
  gui::FullOutput full{};  // the last frame's output

  explicit Scene(std::optional<tovrin_host::target::Os> os = std::nullopt) : display_fixture::Fixture(os) {
    h.set_accessibility(true);
  }

  // Borrowed from the source, which outlives the frame.
  std::string_view title(Page p) const {
    const auto at = source.index_of(p);
    return at ? std::string_view(source.items[*at].second) : std::string_view();
  }

  Output& frame(std::vector<gui::Event> events = {}) {
    built.clear();
    full = h.frame(
        [&](const gui::Context& ctx) {
          if (before) before(ctx);
          gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
            display_fixture::in_setting(ui, setting, [&](gui::Ui& column) {
              Strip s;
              s = std::move(s).id(ID);
              s.mode = mode;
              s.chosen = chosen;
              if (set) set(s);
              last = std::move(s).show_items(column, source, [&](const Page& k, tovrin_ui_contract::contract::cx::item::ItemCx&) {
                ++builds;
                built.push_back(k);
                Tab t(tovrin_ui_widgets::tabs::tab::CommonLabel::text(title(k)));
                t = std::move(t).count(tovrin_ui_widgets::tabs::tab::CommonLabel::text("12"));
                if (dress) dress(t, k);
                return t;
              });
            });
          });
        },
        std::move(events));
    return *last;
  }

  // Adopts the last selection the strip reported as the chosen tab, as its caller does.
  void adopt() {
    for (const Event& e : last->response.events()) {
      if (const auto* c = e.as<Event::SelectionChanged>(); c != nullptr && !c->now.keys.empty()) chosen = c->now.keys.back();
    }
  }

  gui::Pos2 centre(Page p) const {
    for (const auto& [key, rect] : last->tabs) {
      if (key == p) return rect.center();
    }
    ADD_FAILURE() << "tab not shown";
    return {};
  }

  // A press and its release at `at`; the release's frame and the next one join their events.
  Output click(gui::Pos2 at, gui::PointerButton button = gui::PointerButton::Primary, gui::Modifiers m = {}) {
    Output out = frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, button, true, m},
                        gui::event::PointerButton{at, button, false, m}});
    Output next = frame();
    for (auto& e : next.response.out.events) out.response.out.events.push_back(std::move(e));
    for (auto& k : next.closed) out.closed.push_back(k);
    if (next.menu) out.menu = next.menu;
    return out;
  }
  Output key(gui::Key k, gui::Modifiers m = {}) {
    return frame({gui::event::Key{k, std::nullopt, true, false, m}, gui::event::Key{k, std::nullopt, false, false, m}});
  }
};

// What a response reports, as short words: "sel B", "current C", "act A", "again A".
inline std::vector<std::string> said(const Output& out) {
  const auto name = [](Page p) { return std::string(1, static_cast<char>('A' + static_cast<int>(p))); };
  std::vector<std::string> words;
  for (const Event& e : out.response.events()) {
    if (const auto* c = e.as<Event::SelectionChanged>()) {
      std::string w = "sel";
      for (const Page k : c->now.keys) w += " " + name(k);
      words.push_back(w);
    } else if (const auto* cc = e.as<Event::CurrentChanged>()) {
      words.push_back("current " + name(cc->key));
    } else if (const auto* a = e.as<Event::Activated>()) {
      words.push_back("act " + name(a->key));
    } else if (const auto* p = e.as<Event::PickedAgain>()) {
      words.push_back("again " + name(p->key));
    }
  }
  return words;
}

}  // namespace strip_scene
