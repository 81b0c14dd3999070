// What a collection's rows see and when they are measured: the environment every row starts from,
// rows measured ahead with the facts they are shown with, and changes of a row's height within
// half a pixel, which rerun no pass.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "items_picker.hpp"
#include "tovrin_ui_contract/contract/items/engine_impl.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace items_row_env_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace items = contract::items;
namespace env = tovrin_ui_contract::runtime::env;
using items_picker::Picker;
using items_picker::PickerEvent;
using items_picker::PickerRow;
using Response = contract::collection::events::CollectionResponse<std::size_t, PickerEvent>;

const gui::Id ID = gui::Id::make("items_row_env_test").with("picker");
const gui::Rect AT{{10, 10}, {210, 410}};

// What a row read from its environment while it was measured.
struct Seen {
  env::Presentation presentation{};
  std::optional<tovrin_ui_contract::runtime::theme::SurfaceKind> surface{};
  bool slot_d = false;
  bool slot_e = false;
  bool key_settled = false;  // the scope's key is the one its values give
  std::optional<gui::Id> scroll_owner{};
  std::optional<gui::Id> fallback_owner{};
  bool measuring = false;
};

Seen seen_in(const env::Env& e) {
  Seen s;
  s.presentation = e->presentation;
  s.surface = e->surface_kind;
  s.slot_d = e->layer.slot_d.has_value();
  s.slot_e = e->layer.slot_e.has_value();
  env::Scoped again = *e;
  again.recompute_key();
  s.key_settled = again.key == e->key;
  s.scroll_owner = e->room.scroll_owner;
  s.fallback_owner = e->room.fallback_owner;
  return s;
}

// The environment the picker runs in: medium controls with style salt 3, a panel's surface, and both
// settings rows never inherit.
env::Env outer_env(const gui::Ui& ui) {
  env::Env e = env::Env::of(ui);
  env::Scoped& s = e.local_mut();
  s.presentation = {contract::props::ControlSize::Medium, 3};
  s.surface_kind = tovrin_ui_contract::runtime::theme::SurfaceKind::Panel;
  s.layer.slot_d = std::pair<std::uintptr_t, std::uint32_t>{1, 2};
  s.layer.slot_e = std::array<std::uintptr_t, 2>{3, 4};
  s.recompute_key();
  return e;
}

// Every row starts from the collection's environment with the collection's own control size and
// style salt where it sets them, its surface kind unless that is one that never passes to rows (a scrim,
// an outline), the two settings rows never inherit cleared, and a key re-derived from what it holds; the
// same whether the row is measured ahead or shown.
TEST(ItemsRowEnv, EveryRowStartsFromTheCollectionsEnvironmentWithItsOwnSettings) {
  using tovrin_ui_contract::runtime::theme::SurfaceKind;
  struct Case {
    const char* name;
    std::optional<contract::props::ControlSize> control_size;
    std::optional<std::uint8_t> style_salt;
    std::optional<SurfaceKind> surface;
    env::Presentation presentation;
    SurfaceKind seen_surface;
  };
  using contract::props::ControlSize;
  const Case cases[] = {
      {"nothing of its own", {}, {}, {}, {ControlSize::Medium, 3}, SurfaceKind::Panel},
      {"its own control size", ControlSize::Small, {}, {}, {ControlSize::Small, 3}, SurfaceKind::Panel},
      {"its own style salt", {}, 7, {}, {ControlSize::Medium, 7}, SurfaceKind::Panel},
      {"its own surface kind", {}, {}, SurfaceKind::Raised, {ControlSize::Medium, 3}, SurfaceKind::Raised},
      {"a scrim passes no surface to rows", {}, {}, SurfaceKind::Scrim, {ControlSize::Medium, 3}, SurfaceKind::Panel},
      {"nor does an outline", {}, {}, SurfaceKind::Outline, {ControlSize::Medium, 3}, SurfaceKind::Panel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    items_picker::Numbers source;
    source.n = 5;
    std::vector<Seen> seen;
    for (int pass = 0; pass < 2; ++pass) {
      seen.clear();
      h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
          env::Env::run_in(ui, outer_env(ui), [&](gui::Ui& in) {
            Picker picker = Picker{}.id(ID);
            if (c.control_size) picker = std::move(picker).control_size(*c.control_size);
            if (c.style_salt) picker = std::move(picker).style_salt(*c.style_salt);
            std::optional<Picker> slot(std::move(picker));
            slot->lays_out = true;
            slot->props.max_rows = 10;
            slot->surface_kind = c.surface;
            (void)items::show_collection(
                slot, in, source,
                [&](const std::size_t&, contract::cx::item::ItemCx&) {
                  PickerRow r;
                  r.by_env = [&](const env::Env& e) {
                    seen.push_back(seen_in(e));
                    seen.back().measuring = tovrin_ui_contract::runtime::measure::active(ctx);
                    return gui::Vec2{0.0F, 20.0F};
                  };
                  return r;
                },
                contract::Placement::at(AT));
          });
        });
      });
    }
    bool ahead = false;
    bool shown = false;
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
      (s.measuring ? ahead : shown) = true;
      EXPECT_EQ(s.presentation, c.presentation);
      EXPECT_EQ(s.surface, c.seen_surface);
      EXPECT_FALSE(s.slot_d);
      EXPECT_FALSE(s.slot_e);
      EXPECT_TRUE(s.key_settled);
      EXPECT_EQ(s.scroll_owner, std::optional<gui::Id>(ID)) << "the collection scrolls its rows";
      EXPECT_EQ(s.fallback_owner, std::optional<gui::Id>(ID));
    }
    EXPECT_TRUE(ahead) << "measured ahead";
    EXPECT_TRUE(shown) << "shown";
  }
}

// A picker of 20 auto rows in a view of 200 × 400, over a selection the test holds.
struct Rows {
  tovrin_ui_testing::Harness h{};
  items_picker::Numbers source{};
  items::Selection<std::size_t> selection{};
  std::function<void(Picker&)> set{};
  // The row's height from its facts; 20 by default.
  std::function<float(std::size_t, const contract::cx::item::RowFacts&)> height{};
  std::optional<Response> out{};
  int passes = 0;  // of the last frame
  double scroll_y = 0.0;  // the offset the collection kept at the end of the last frame

  void frame(std::vector<gui::Event> events = {}) {
    passes = 0;
    h.frame(
        [&](const gui::Context& ctx) {
          ++passes;
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            std::optional<Picker> slot(Picker{}.id(ID));
            slot->lays_out = true;
            slot->selection = contract::values::Bind<items::Selection<std::size_t>>::value(selection);
            if (set) set(*slot);
            out = items::show_collection(
                slot, ui, source,
                [&](const std::size_t& k, contract::cx::item::ItemCx& item) {
                  PickerRow r;
                  r.key = k;
                  r.size = {0.0F, height ? height(k, item.facts) : 20.0F};
                  return r;
                },
                contract::Placement::at(AT));
            tovrin_ui_contract::runtime::memory::MemoryStage kept(ctx, ID, ID, true);
            scroll_y = kept.slot<tovrin_ui_contract::runtime::memory::KEPT, items::Scrolled>(ID).y;
          });
        },
        std::move(events));
  }
  gui::Rect shown(std::size_t key) const {
    for (const auto& s : out->out.shown) {
      if (s.key == key) return s.rect;
    }
    return gui::Rect::nothing();
  }
};

// A row whose height depends on its facts is measured ahead with them: it shows at its height
// at once and the rows after it follow it.
TEST(ItemsRowEnv, RowsMeasuredAheadCarryTheFactsTheyAreShownWith) {
  struct Case {
    const char* name;
    bool stripes;
    std::function<float(std::size_t, const contract::cx::item::RowFacts&)> height;
    std::vector<std::size_t> tall;  // keys
  };
  const Case cases[] = {
      {"selected rows are taller", false,
       [](std::size_t, const contract::cx::item::RowFacts& f) { return f.selected ? 40.0F : 20.0F; }, {102}},
      {"striped rows are taller", true,
       [](std::size_t, const contract::cx::item::RowFacts& f) { return f.striped ? 40.0F : 20.0F; },
       {101, 103, 105, 107, 109}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows;
    rows.source.n = 10;
    rows.selection.keys = {102};
    rows.height = c.height;
    rows.set = [&](Picker& p) {
      p.props.no_own_scroll = true;
      p.stripes = c.stripes;
    };
    rows.frame();
    rows.frame();
    float top = AT.min.y;
    for (std::size_t k = 100; k < 110; ++k) {
      SCOPED_TRACE(k);
      const bool tall = std::find(c.tall.begin(), c.tall.end(), k) != c.tall.end();
      const gui::Rect r = rows.shown(k);
      EXPECT_FLOAT_EQ(r.height(), tall ? 40.0F : 20.0F);
      EXPECT_FLOAT_EQ(r.min.y, top);
      top = r.max.y;
    }
    EXPECT_EQ(rows.passes, 1) << "a steady pass";
  }
}

// A row above the one the view follows that grows by less than half a pixel reruns no pass: the
// view keeps its offset. Growing by more reruns the pass once and moves the offset by the growth,
// to keep the followed row in place.
TEST(ItemsRowEnv, AHeightChangeWithinHalfAPixelRerunsNothing) {
  struct Case {
    float change;
    int passes;
    double moved;
  };
  const Case cases[] = {{0.3F, 1, 0.0}, {0.45F, 1, 0.0}, {2.0F, 2, 2.0}, {30.0F, 2, 30.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a row " << c.change << " points taller");
    {
      Rows rows;
      rows.source.n = 50;
      float grown = 0.0F;
      rows.height = [&](std::size_t k, const contract::cx::item::RowFacts&) { return k == 102 ? 20.0F + grown : 20.0F; };
      rows.set = [](Picker& p) { p.props.max_rows = 5; };
      rows.frame();
      rows.frame();
      const gui::Pos2 inside{AT.center().x, AT.min.y + 20.0F};
      rows.frame({gui::event::PointerMoved{inside}, gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, -50.0F}}});
      rows.frame();
      rows.frame();
      ASSERT_EQ(rows.out->visible.first, 2U) << "row 102 is cut by the view's top";
      const double before = rows.scroll_y;
      const float followed = rows.shown(103).min.y;
      grown = c.change;
      rows.frame();
      EXPECT_EQ(rows.passes, c.passes);
      EXPECT_NEAR(rows.scroll_y - before, c.moved, 1e-3);
      EXPECT_NEAR(rows.shown(103).min.y - followed, c.change - c.moved, 1e-3) << "the followed row moves by what the offset does not";
    }
  }
}

}  // namespace
}  // namespace items_row_env_test
