// The collection engine's key steps over a record, driven by hand-made intents: navigation moves
// and cycling, Space by activation kind and mode, Command-Space, Enter on a disabled lead, the delete
// keys, accessibility requests (only enabled items the source holds), type-ahead with folding and its
// one-second buffer, and a lead that left the source.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_behavior/nav/step.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/items/input_impl.hpp"
#include "tovrin_ui_contract/contract/items/request.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace items_keys_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace items = contract::items;
namespace input = items::input;
using contract::collection::props::CollectionProps;
using tovrin_behavior::intent::Intent;

struct NoRowEvent {};
using Rec = items::ItemsRecord<std::size_t, NoRowEvent>;
using Event = Rec::Event;

const gui::Id ID = gui::Id::make("items_keys_test");

struct Named final : items::ItemSource<std::size_t> {
  std::vector<std::string> names{"alpha", "bravo", "Émile", "beta", "echo", "bêta"};
  std::set<std::size_t> disabled{};
  std::set<std::size_t> parents{};  // rows with children
  std::set<std::size_t> opened{};
  std::size_t len() const override { return names.size(); }
  std::set<std::size_t> stops{};  // section stops
  bool has_children(std::size_t i) const override { return parents.contains(i); }
  bool section_stop(std::size_t i) const override { return stops.contains(i); }
  bool open(std::size_t i) const override { return opened.contains(i); }
  std::size_t key(std::size_t i) const override { return 100 + i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k < 100 || k - 100 >= names.size()) return std::nullopt;
    return k - 100;
  }
  bool enabled(std::size_t i) const override { return !disabled.contains(i); }
  std::optional<tovrin_behavior::item_source::ItemText> text(std::size_t i) const override {
    return tovrin_behavior::item_source::ItemText::lent(names[i]);
  }
};

// Runs the key steps once in a frame with `intents`; `r` is set up by `set` first.
struct Keys {
  tovrin_ui_testing::Harness h;
  Named rows;
  CollectionProps props;
  Rec r;
  std::shared_ptr<tovrin_behavior::item_layout::SpanLayout> layout;

  Keys() {
    r.items = &rows;
    layout = std::make_shared<tovrin_behavior::item_layout::SpanLayout>(
        tovrin_behavior::item_layout::SpanLayout::sized(rows, rows.len(), 100.0F, 20.0F));
    r.layout = layout;
  }

  std::vector<std::string> run(std::vector<Intent> intents, bool enter = false) {
    r.events.clear();
    h.frame([&](const gui::Context& ctx) {
      tovrin_ui_contract::runtime::memory::MemoryStage stage(ctx, ID, ID, false);
      contract::CxCore core{ctx};
      core.stage = &stage;
      core.content_rect = {{0, 0}, {100, 100}};
      for (auto& i : intents) core.intents.items.emplace_back(std::move(i), false);
      if (enter) core.activation.kind = contract::Activation::Kind::Keyboard;
      input::keys(r, props, core, ID, 100.0F, true);
      std::move(stage).write_back();
    });
    std::vector<std::string> out;
    for (const auto& e : r.events) {
      if (const auto* c = e.as<Event::SelectionChanged>()) {
        std::string w = "sel";
        for (const auto k : c->now.keys) w += " " + std::to_string(k);
        out.push_back(w);
      } else if (const auto* l = e.as<Event::LeadMoved>()) {
        out.push_back("lead " + std::to_string(l->key));
      } else if (const auto* a = e.as<Event::Activated>()) {
        out.push_back("act " + std::to_string(a->key));
      } else if (const auto* d = e.as<Event::DisabledActivated>()) {
        out.push_back("disabled " + std::to_string(d->key));
      } else if (const auto* k = e.as<Event::KeyTriggered>()) {
        out.push_back("key " + std::to_string(k->key));
      } else if (const auto* o = e.as<Event::OpenChanged>()) {
        out.push_back((o->open ? "open " : "close ") + std::to_string(o->key));
      } else if (const auto* del = e.as<Event::DeletePressed>()) {
        std::string w = "delete";
        for (const auto key : del->keys) w += " " + std::to_string(key);
        out.push_back(w);
      }
    }
    return out;
  }
  void lead_at(std::size_t i) {
    r.lead = 100 + i;
    r.lead_index = i;
  }
};

// Moves from a lead in multiple mode over six rows (row 4 disabled): a plain move chooses the new
// lead, Shift extends the range from the anchor, Command moves the lead alone; Down on the last
// row does nothing; in a tree Right opens a closed row and Left closes an open one. With
// `tab_cycles` Tab and Shift-Tab walk to the next enabled row, wrapping; without it they do nothing.
TEST(ItemsKeys, NavigationAndCyclingByMove) {
  using tovrin_behavior::intent::MoveMods;
  using tovrin_behavior::intent::NavMove;
  const auto move = [](NavMove m, MoveMods mods = {}) { return Intent{Intent::Move{m, mods}}; };
  const auto tab = [](bool next) { return Intent{Intent::SwitchTab{next}}; };
  struct Case {
    const char* name;
    std::size_t lead;
    Intent intent;
    bool tree, cycles;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases{
      {"down chooses the next row", 1, move(NavMove::Down), false, false, {"lead 102", "sel 102"}},
      {"down skips the disabled row", 3, move(NavMove::Down), false, false, {"lead 105", "sel 105"}},
      {"shift extends from the anchor", 1, move(NavMove::Down, {1, 0}), false, false, {"lead 102", "sel 101 102"}},
      {"command moves the lead alone", 1, move(NavMove::Down, {0, 1}), false, false, {"lead 102"}},
      {"down on the last row does nothing", 5, move(NavMove::Down), false, false, {}},
      {"right opens a closed row", 1, move(NavMove::Right), true, false, {"open 101"}},
      {"left closes an open row", 2, move(NavMove::Left), true, false, {"close 102"}},
      {"tab walks on", 2, tab(true), false, true, {"lead 103", "sel 103"}},
      {"tab skips the disabled row and wraps", 3, tab(true), false, true, {"lead 105", "sel 105"}},
      {"tab from the last row wraps to the first", 5, tab(true), false, true, {"lead 100", "sel 100"}},
      {"shift-tab from the first row wraps to the last", 0, tab(false), false, true, {"lead 105", "sel 105"}},
      {"tab without cycling does nothing", 2, tab(true), false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys k;
    k.props.selection_mode = CollectionProps::SELECT_MULTIPLE;
    k.props.tab_cycles = c.cycles;
    k.rows.disabled = {4};
    k.rows.parents = {1, 2};
    k.rows.opened = {2};
    if (c.tree) k.layout->nav_shape = tovrin_behavior::nav::step::NavShape::Kind::Tree;
    k.lead_at(c.lead);
    k.r.selection.keys = {100 + c.lead};
    k.r.selection.anchor = 100 + c.lead;
    EXPECT_EQ(k.run({c.intent}), c.said);
  }
}

TEST(ItemsKeys, SpaceByActivationKindAndMode) {
  using P = CollectionProps;
  using A = contract::collection::props::SpaceAction;
  struct Case {
    const char* name;
    contract::collection::props::Selection mode;
    A kind;
    std::vector<std::string> first, second;
  };
  const std::vector<Case> cases{
      {"single chooses", P::SELECT_SINGLE, A::Choose, {"sel 101"}, {}},
      {"multiple toggles", P::SELECT_MULTIPLE, A::Choose, {"sel 101"}, {"sel"}},
      {"none activates", P::SELECT_NONE, A::Choose, {"act 101"}, {"act 101"}},
      {"a report reports the key only", P::SELECT_MULTIPLE, A::Report, {"key 101"}, {"key 101"}},
      {"nothing does nothing", P::SELECT_MULTIPLE, A::Nothing, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys k;
    k.props.selection_mode = c.mode;
    k.props.activation_kind = c.kind;
    k.lead_at(1);
    EXPECT_EQ(k.run({Intent{Intent::Space{}}}), c.first);
    EXPECT_EQ(k.run({Intent{Intent::Space{}}}), c.second);
  }
  Keys k;
  k.props.selection_mode = P::SELECT_SINGLE;
  k.lead_at(2);
  EXPECT_EQ(k.run({Intent{Intent::ControlSpace{}}}), (std::vector<std::string>{"sel 102"})) << "Command-Space toggles";
}

TEST(ItemsKeys, EnterActivatesAnEnabledLeadOnly) {
  Keys k;
  k.rows.disabled = {3};
  k.lead_at(3);
  EXPECT_EQ(k.run({Intent{Intent::Confirm{}}}), (std::vector<std::string>{"disabled 103"}));
  EXPECT_TRUE(k.r.selection.keys.empty());
  k.lead_at(2);
  EXPECT_EQ(k.run({}, true), (std::vector<std::string>{"sel 102", "act 102"}));
  k.props.enter_keeps_selection = true;
  k.lead_at(4);
  EXPECT_EQ(k.run({Intent{Intent::Confirm{}}}), (std::vector<std::string>{"act 104"}));
}

TEST(ItemsKeys, DeleteKeysNameTheRowsActedOn) {
  Keys k;
  k.props.selection_mode = CollectionProps::SELECT_MULTIPLE;
  k.props.delete_keys = true;
  k.r.selection.keys = {104, 101};
  k.lead_at(4);
  EXPECT_EQ(k.run({Intent{Intent::Delete{true}}, Intent{Intent::Delete{false}}}),
            (std::vector<std::string>{"delete 101 104"}));
  k.lead_at(2);
  EXPECT_EQ(k.run({Intent{Intent::Delete{}}}), (std::vector<std::string>{"delete 102"})) << "an unchosen lead alone";
  // With hover delete: the chosen keys, else the current item.
  k.props.hover_delete = true;
  k.r.selection.keys.clear();
  k.props.current = std::make_shared<const tovrin_ui_contract::runtime::AnyBox>(
      tovrin_ui_contract::runtime::AnyBox::of(std::size_t{105}));
  EXPECT_EQ(k.run({Intent{Intent::Delete{}}}), (std::vector<std::string>{"delete 105"}));
  k.props.delete_keys = false;
  EXPECT_TRUE(k.run({Intent{Intent::Delete{}}}).empty());
}

Intent access(std::uint64_t key, std::uint8_t action, std::string_view part = "item_node") {
  tovrin_behavior::intent::AccessRequest a;
  a.part = tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey(part), key};
  a.action = action;
  return Intent{Intent::Access{a}};
}

TEST(ItemsKeys, AccessRequestsActOnlyOnEnabledItemsTheSourceHolds) {
  Keys k;
  k.props.selection_mode = CollectionProps::SELECT_MULTIPLE;
  k.rows.disabled = {4};
  EXPECT_TRUE(k.run({access(104, 0)}).empty()) << "a disabled item";
  EXPECT_TRUE(k.run({access(900, 0)}).empty()) << "an item the source does not hold";
  EXPECT_TRUE(k.run({access(102, 0, "other_part")}).empty());
  EXPECT_FALSE(k.r.lead);
  const auto clicked = k.run({access(102, 0)});
  EXPECT_EQ(clicked, (std::vector<std::string>{"lead 102", "sel 102"}));
  k.props.access_click_activates = true;
  EXPECT_EQ(k.run({access(103, 0)}), (std::vector<std::string>{"lead 103", "sel 103", "act 103"}));
}

std::string lead(const std::vector<std::string>& said) {
  for (const auto& s : said) {
    if (s.starts_with("lead")) return s;
  }
  return "none";
}

TEST(ItemsKeys, TypeAheadFoldsAndStartsOverAfterASecond) {
  Keys k;
  k.props.selection_mode = CollectionProps::SELECT_SINGLE;
  k.lead_at(0);
  const auto typed = [&](std::string t) { return lead(k.run({Intent{Intent::Text{tovrin_behavior::intent::SharedText(t)}}})); };
  // "b" then "b": the repeated letter walks on from the lead.
  EXPECT_EQ(typed("b"), "lead 101");
  k.h.advance(0.3);
  EXPECT_EQ(typed("b"), "lead 103");
  k.h.advance(0.3);
  EXPECT_EQ(typed("b"), "lead 105") << "bêta folds to a b";
  // A pause over a second starts over; "be" then finds beta from the lead on, wrapping.
  k.h.advance(1.5);
  k.lead_at(0);
  EXPECT_EQ(typed("B"), "lead 101");
  k.h.advance(0.2);
  EXPECT_EQ(typed("e"), "lead 103");
  // Accents and case fold: "em" finds Émile.
  k.h.advance(1.5);
  EXPECT_EQ(typed("em"), "lead 102");
  // Disabled items are skipped.
  k.rows.disabled = {4};
  k.h.advance(1.5);
  k.lead_at(0);
  EXPECT_EQ(typed("ec"), "none");
}

// A rename asked for an item by another part of the window starts only for an item the source
// holds that is no section stop and that `rename_permission` accepts; every request is taken, so
// a refused one never comes back.
TEST(ItemsKeys, ARenameRequestStartsOnlyForAnItemThatMayBeRenamed) {
  namespace request = items::request;
  struct Case {
    const char* name;
    std::size_t key;
    bool renamable;
    std::string begun;  // the key whose rename began, "none" when none did
  };
  const Case cases[] = {
      {"an item that may be renamed", 101, true, "101"},
      {"a section stop", 102, true, "none"},
      {"one the permission refuses", 103, true, "none"},
      {"an item the source does not hold", 900, true, "none"},
      {"a collection that does not rename", 101, false, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keys k;
    k.rows.stops = {2};
    k.props.renamable = c.renamable;
    k.props.rename_permission =
        std::make_shared<const std::function<bool(std::uint64_t)>>([](std::uint64_t key) { return key != 103; });
    k.h.frame([&](const gui::Context& ctx) { request::ask_rename<std::size_t>(ctx, ID, c.key); });
    k.run({});
    EXPECT_EQ(k.r.renaming.active ? std::to_string(k.r.renaming.key) : std::string("none"), c.begun);
    bool pending = true;
    k.h.frame([&](const gui::Context& ctx) { pending = request::peek_rename<std::size_t>(ctx, ID).has_value(); });
    EXPECT_FALSE(pending) << "the request was taken";
  }
}

TEST(ItemsKeys, ALeadThatLeftTheSourceMakesAStepDoNothing) {
  Keys k;
  k.props.selection_mode = CollectionProps::SELECT_MULTIPLE;
  k.r.lead = 999;
  k.r.lead_index = 80;  // past the source
  EXPECT_TRUE(k.run({Intent{Intent::Space{}}, Intent{Intent::Confirm{}}, Intent{Intent::ContextMenu{}}}).empty());
}

// A collection that leaves scrolling to an enclosing area hands it the row a key move must show,
// in the same run; one that scrolls itself keeps the reveal.
TEST(ItemsKeys, AKeyMoveRevealsTheRowThroughTheEnclosingOwner) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    Keys k;
    k.r.scrolls = false;
    k.lead_at(2);
    std::optional<gui::Rect> handed;
    k.h.frame([&](const gui::Context& ctx) {
      contract::CxCore core{ctx};
      core.intents.items.emplace_back(Intent{Intent::Move{tovrin_behavior::intent::NavMove::Down, {}}}, false);
      input::keys(k.r, k.props, core, ID, 100.0F, true);
      input::hand_reveal(k.r, core, {{{10, 50}, {210, 90}}, rtl});
      handed = core.steps.queued_reveal;
    });
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->min.y, 50.0F + 60.0F);
    EXPECT_EQ(handed->max.y, 50.0F + 80.0F);
    EXPECT_EQ(handed->min.x, rtl ? 110.0F : 10.0F);
    EXPECT_FALSE(k.r.outer_reveal);
  }
  Keys k;
  k.lead_at(2);
  k.run({Intent{Intent::Move{tovrin_behavior::intent::NavMove::Down, {}}}});
  EXPECT_EQ(k.r.reveal_index, std::optional<std::size_t>(3));
  EXPECT_FALSE(k.r.outer_reveal);
}

TEST(ItemsKeys, APageIsTheRowsInViewLessOne) {
  Keys k;
  EXPECT_EQ(input::page_size(k.r, 100.0F), 4U);
  EXPECT_EQ(input::page_size(k.r, 10.0F), 1U);
  EXPECT_EQ(input::page_size(k.r, std::numeric_limits<float>::infinity()), 1U);
  EXPECT_EQ(input::page_size(k.r, 3.0e38F), 1000000000U);
  EXPECT_EQ(input::page_size(k.r, std::numeric_limits<float>::quiet_NaN()), 1U);
}

}  // namespace
}  // namespace items_keys_test
