// Clicks on the parts a list row declares of its own, inside a list view: a part that chooses the
// row (its lead text) chooses it through the row's own click in the same pass, and reports a
// command click once; a control of the row (a trailing button) moves the lead and leaves the
// selection as it is; neither asks for the item menu that a click on the row asks for.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/list/row.hpp"
#include "tovrin_ui_widgets/list/view.hpp"

namespace view_row_parts_test {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;
using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;
using IconSource = tovrin_ui_contract::primitives::icon::IconSource;

struct Names final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  std::optional<view::ItemText> text(std::size_t i) const override { return view::ItemText::lent(names[i]); }
};

const gui::Id ID = gui::Id::make("view_row_parts_test").with("list");
constexpr std::uint16_t ACTION = 1;

struct Scene {
  tovrin_ui_testing::Harness h;
  Names items;
  std::function<void(ListT&)> set{};
  std::optional<ListT::Response> last{};

  Scene() {
    for (int i = 0; i < 8; ++i) items.names.push_back("item " + std::to_string(i));
  }

  ListT::Response frame(std::vector<gui::Event> events = {}) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            ListT list = ListT{}.id(ID);
            list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
            if (set) set(list);
            last = std::move(list).show_items(ui, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
              row::trailing::Button action;
              action.label = view::Label::text("Reveal");
              action.shows = row::IconSpec{.source = IconSource{IconSource::Named{"eye"}}};
              action.key = ACTION;
              action.action = true;
              return row::ListRow(view::Label::shared(items.names[k]))
                  .lead_text(view::Label::text("#"), view::Label::text("##"))
                  .trailing(std::move(action));
            });
          });
        },
        std::move(events));
    return *last;
  }

  const contract::collection::events::ShownRow<std::size_t>& shown(std::size_t k) const {
    for (const auto& r : last->out.shown) {
      if (r.key == k) return r;
    }
    ADD_FAILURE() << "row " << k << " is not shown";
    return last->out.shown.front();
  }
  // Points on row k: its lead text at the leading edge, its trailing button at the far end.
  gui::Pos2 lead(std::size_t k) const { return {shown(k).rect.min.x + 6.0F, shown(k).rect.center().y}; }
  gui::Pos2 action(std::size_t k) const { return {shown(k).rect.max.x - 16.0F, shown(k).rect.center().y}; }
  gui::Pos2 label(std::size_t k) const { return shown(k).rect.center(); }

  // A click, its events and those of the pass after it.
  std::vector<std::string> click(gui::Pos2 at, gui::Modifiers m = {}) {
    frame({gui::event::PointerMoved{at}});
    std::vector<std::string> out = said(frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, m},
                                               gui::event::PointerButton{at, gui::PointerButton::Primary, false, m}}));
    for (auto& w : said(frame())) out.push_back(std::move(w));
    return out;
  }

  static std::vector<std::string> said(const ListT::Response& r) {
    std::vector<std::string> out;
    for (const auto& e : r.events()) {
      if (const auto* c = e.as<Event::SelectionChanged>()) {
        std::string w = "sel";
        for (const auto k : c->now.keys) w += " " + std::to_string(k);
        out.push_back(w);
      } else if (const auto* l = e.as<Event::LeadMoved>()) {
        out.push_back("lead " + std::to_string(l->key));
      } else if (const auto* p = e.as<Event::PickedAgain>()) {
        out.push_back("again " + std::to_string(p->key));
      } else if (const auto* a = e.as<Event::Activated>()) {
        out.push_back("act " + std::to_string(a->key));
      } else if (const auto* m = e.as<Event::MenuRequested>()) {
        out.push_back("menu " + std::to_string(m->request.key));
      } else if (const auto* mc = e.as<Event::ModifiedClick>()) {
        out.push_back("modified " + std::to_string(mc->key));
      } else if (e.as<Event::PointerAt>() != nullptr) {
        out.push_back("pointer");
      } else if (const auto* rw = e.as<Event::Row>()) {
        if (std::holds_alternative<row::event::Trailing>(rw->event)) out.push_back("trailing " + std::to_string(rw->key));
        if (std::holds_alternative<row::event::Lead>(rw->event)) out.push_back("lead text " + std::to_string(rw->key));
      }
    }
    return out;
  }
};

gui::Modifiers command() { return gui::Modifiers::command_only(); }

// Each case on a fresh list with row 3 chosen, the click made once the rows are shown.
TEST(ListRowParts, ClicksOnARowsPartsChooseReportOrLeaveTheRow) {
  enum class Spot { Label, Lead, Action };
  struct Case {
    const char* name;
    Spot spot;
    std::size_t row;
    gui::Modifiers mods;
    std::function<void(ListT&)> set;
    std::vector<std::string> said;
  };
  const auto opens_menu = [](ListT& l) { l.props.click_opens_menu = true; };
  const Case cases[] = {
      {"the label chooses the row", Spot::Label, 1, {}, {}, {"lead 1", "sel 1"}},
      {"the lead text chooses it in the pass of the click", Spot::Lead, 1, {}, {}, {"lead 1", "lead text 1", "sel 1"}},
      {"the lead text of the chosen row chooses it once", Spot::Lead, 3, {}, {}, {"lead 3", "lead text 3", "sel 3"}},
      {"the row's button moves the lead and chooses nothing", Spot::Action, 1, {}, {}, {"lead 1", "pointer", "trailing 1"}},
      {"a click on the label asks for the item menu", Spot::Label, 1, {}, opens_menu, {"lead 1", "sel 1", "menu 1"}},
      {"a click on the lead text leaves the menu to the part", Spot::Lead, 1, {}, opens_menu,
       {"lead 1", "lead text 1", "sel 1"}},
      {"a click on the row's button asks for no menu", Spot::Action, 1, {}, opens_menu, {"lead 1", "pointer", "trailing 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    view::Selection<std::size_t> chosen;
    chosen.keys = {3};
    s.set = [&](ListT& l) {
      l.selection = contract::values::Bind<view::Selection<std::size_t>>::value(chosen);
      if (c.set) c.set(l);
    };
    s.frame();
    s.frame();
    const gui::Pos2 at = c.spot == Spot::Label ? s.label(c.row) : c.spot == Spot::Lead ? s.lead(c.row) : s.action(c.row);
    EXPECT_EQ(s.click(at, c.mods), c.said);
  }
}

// A command click on the lead text is read with the modifiers of its press, though its release
// reaches the pass after the press (as the harness delivers it) with none: it toggles the row into
// the selection, or with `modified_click` is reported once and chooses nothing.
TEST(ListRowParts, ACommandClickOnTheLeadTextIsReadWithThePressModifiers) {
  for (const bool modified : {false, true}) {
    SCOPED_TRACE(modified);
    Scene s;
    view::Selection<std::size_t> chosen;
    chosen.keys = {3};
    s.set = [&](ListT& l) {
      l.selection = contract::values::Bind<view::Selection<std::size_t>>::value(chosen);
      l.props.modified_click = modified;
    };
    s.frame();
    s.frame();
    const auto want = modified ? std::vector<std::string>{"lead 1", "lead text 1", "modified 1"}
                               : std::vector<std::string>{"sel 3 1", "lead 1", "lead text 1"};
    EXPECT_EQ(s.click(s.lead(1), command()), want);
  }
}

// A double click on a part that chooses the row activates it as on the row and chooses it once.
TEST(ListRowParts, ADoubleClickOnTheLeadTextActivatesTheRow) {
  Scene s;
  s.frame();
  s.frame();
  const gui::Pos2 at = s.lead(2);
  s.frame({gui::event::PointerMoved{at}});
  std::vector<std::string> words;
  for (int i = 0; i < 2; ++i) {
    for (auto& w : Scene::said(s.frame({gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}},
                                        gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}}))) {
      words.push_back(std::move(w));
    }
  }
  for (auto& w : Scene::said(s.frame())) words.push_back(std::move(w));
  EXPECT_EQ(words, (std::vector<std::string>{"lead 2", "lead 2", "act 2", "lead text 2", "sel 2"}));
}

}  // namespace
}  // namespace view_row_parts_test
