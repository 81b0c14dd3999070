// The paint phase: a veiled component keeps one veil above everything it painted, state layers
// skip transparent colours, the focus ring follows the focused part's hit shape (and a field
// surface rings no component), the veil colour halves every channel, and a child under a veiled
// host is told so through its environment.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/run.hpp>
#include <tovrin_ui_contract/contract/steps/paint.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace paint_steps_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace paint = tovrin_ui_contract::contract::steps::paint;
namespace look = tovrin_ui_contract::style::look;
using tovrin_ui_contract::style::focus_ring::FocusRing;

constexpr gui::Color32 SURFACE{0, 200, 0, 255};
constexpr gui::Color32 OWN{200, 0, 0, 255};
constexpr gui::Color32 OVER{0, 0, 200, 255};
// ring_kind finds rect and circle rings by this stroke colour, so it must differ from the other
// colours used here.
constexpr gui::Color32 RING{250, 250, 0, 255};
constexpr gui::Rect AT{{10, 10}, {60, 30}};
// The own paint a point inside the rectangle, the paint-over its top-left quarter.
constexpr gui::Rect own_rect(gui::Rect r) { return {{r.min.x + 1, r.min.y + 1}, {r.max.x - 1, r.max.y - 1}}; }
// For AT the centre is {35,20}, so the paint-over runs from {12,12} to {35,20}. The paint hooks
// and the expected constants use the same functions, so the rectangles can be compared exactly.
constexpr gui::Rect over_rect(gui::Rect r) { return {{r.min.x + 2, r.min.y + 2}, r.center()}; }
constexpr gui::Rect OWN_AT = own_rect(AT);
constexpr gui::Rect OVER_AT = over_rect(AT);


struct PaintStyle final : look::StyleOf<PaintStyle> {
  look::SurfaceLook surface_look{};
  FocusRing ring{2.0F, RING, 1.0F};
  // Both accessors return pointers into this object, so the results are valid only as long as the
  // style lives.
  const look::SurfaceLook* surface() const override { return &surface_look; }
  const FocusRing* focus() const override { return &ring; }
};
struct PaintKey {
  // The key has no fields, so two keys are equal whatever component they come from: the look does
  // not vary between instances.
  friend bool operator==(PaintKey, PaintKey) = default;
};

PaintStyle make_style() {
  PaintStyle s;
  // The first four states share one colour, so the surface looks the same whether or not the
  // component is hovered or pressed. The last entry, the on side, stays empty.
  s.surface_look.fill = look::StateColors{SURFACE, SURFACE, SURFACE, SURFACE, {}, {}};
  return s;
}

// A leaf that paints one rectangle in each hook; its type asks for a veil while disabled.
struct Painted : contract::Component<Painted> {
  static constexpr contract::TypeFacts FACTS{.type_name = "paint_steps_test::Painted",
                                             .role = gui::access::Role::Window,
                                             .flags = contract::Flags{}.with(contract::Flag::Veiled)};
  using Style = PaintStyle;
  using StyleKey = PaintKey;
  static tovrin_ui_contract::style::cache::Styled<PaintStyle> style(const PaintKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {make_style(), false};
  }
  bool own = true;
  bool over = true;
  std::optional<contract::FadeToken>* seen = nullptr;

  void paint(paint::PaintUi& p, contract::Cx<Painted>& cx) const {
    if (seen != nullptr) *seen = p.fade();
    if (own) p.ui().painter().add(gui::Shape::rect_filled(own_rect(cx.rect()), {}, OWN));
  }
  void paint_over(paint::PaintUi& p, contract::Cx<Painted>& cx) const {
    if (over) p.ui().painter().add(gui::Shape::rect_filled(over_rect(cx.rect()), {}, OVER));
  }
};

// The shapes of the layer that holds the component's own paint, named by their rectangles (a
// disabled ui fades colours): "full" the surface or the veil, "own", "over", "empty" a blank.
std::vector<std::string> shapes_named(const gui::FullOutput& out) {
  std::vector<std::string> kinds;
  // A layer counts if it holds the own paint, and other layers are skipped whole. With own set to
  // false the list would come back empty, so the cases of the veil test keep it true.
  for (const auto& layer : out.layers) {
    bool ours = false;
    for (const auto& c : layer.shapes) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v); r != nullptr && r->rect == OWN_AT) ours = true;
    }
    if (!ours) continue;
    for (const auto& c : layer.shapes) {
      const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v);
      // A blank still takes a place in the list; in the veil test it marks where the first veil
      // was.
      if (std::holds_alternative<gui::shape::Noop>(c.shape.v)) {
        kinds.push_back("empty");
      } else if (r != nullptr && r->rect == AT) {
        kinds.push_back("full");
      } else if (r != nullptr && r->rect == OWN_AT) {
        kinds.push_back("own");
      } else if (r != nullptr && r->rect == OVER_AT) {
        kinds.push_back("over");
      }
    }
  }
  return kinds;
}

TEST(PaintSteps, VeilCoversWhatTheComponentPaintedOnce) {
  struct Case {
    std::string name;
    bool enabled;
    bool own;
    bool over;
    std::vector<std::string> want;
  };
  // The second case reads: surface, own paint, the blank where the first veil was, paint-over, and
  // one veil above both groups. If the first veil stayed as well, the own paint would be faded
  // twice. In the third case nothing is painted over, so the first veil is already the topmost
  // shape and stays.
  const std::vector<Case> cases{
      {"enabled: no veil", true, true, true, {"full", "own", "over"}},
      {"both groups: the second veil replaces the first", false, true, true, {"full", "own", "empty", "over", "full"}},
      {"nothing over: the first veil stays", false, true, false, {"full", "own", "full"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    gui::FullOutput out;
    for (int i = 0; i < 2; ++i) {
      out = h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
          ui.add_enabled_ui(c.enabled, [&](gui::Ui& inner) {
            Painted p;
            p.own = c.own;
            p.over = c.over;
            (void)std::move(p).show_at(inner, AT);
          });
        });
      });
    }
    EXPECT_EQ(shapes_named(out), c.want);
  }
}

TEST(PaintSteps, ChildUnderAVeiledHostIsToldItsLayer) {
  tovrin_ui_testing::Harness h;
  std::optional<contract::FadeToken> seen;
  std::optional<gui::LayerId> named;
  bool plain_host_names_none = false;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      // In a disabled ui the Veiled type opens its veil group before the paint hook runs, which is
      // why the token copied there is Pending.
      ui.add_enabled_ui(false, [&](gui::Ui& inner) {
        Painted p;
        p.seen = &seen;
        (void)std::move(p).show_at(inner, gui::Rect{{10, 10}, {60, 30}});
      });
      // The same view over a core in each fade state.
      contract::CxCore& core = contract::run::blank_core(ui.ctx(), 7);
      const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      core.fade = contract::FadeToken{ui.layer_id(), 0, {}, contract::VeilState::Pending};
      paint::PaintUi veiled(ui, env, core, nullptr, {});
      const auto child = veiled.child_env();
      const auto* under = child.inherited().values.find<paint::UnderVeil>();
      // under points into the env held by child, so the layer is copied out while child is alive.
      if (under != nullptr) named = under->layer;
      // The default token means no veil, and the child env must then hold no UnderVeil value.
      core.fade = contract::FadeToken{};
      paint::PaintUi plain(ui, env, core, nullptr, {});
      const auto plain_child = plain.child_env();
      plain_host_names_none = plain_child.inherited().values.find<paint::UnderVeil>() == nullptr;
    });
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->state, contract::VeilState::Pending) << "the paint hook sees the open veil group";
  ASSERT_TRUE(named);
  EXPECT_TRUE(plain_host_names_none);
}

// A veiled child on its host's veiled layer adds no veil; on another layer it adds its own.
TEST(PaintSteps, FadeStateFollowsUnderVeil) {
  tovrin_ui_testing::Harness h;
  std::vector<contract::VeilState> states;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      contract::CxCore& core = contract::run::blank_core(ui.ctx(), 7);
      core.veiled = true;
      auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      states.push_back(paint::fade(ui, env, core).state);
      // The host's veil lies on the layer the child paints on, so the state is Covered: a second
      // veil would fade the child twice.
      env.local_mut().inherited_mut().values.set(paint::UnderVeil{ui.layer_id()});
      states.push_back(paint::fade(ui, env, core).state);
      // The host's veil is on another layer than the child's paint, so it does not cover the
      // child, which goes back to Pending and brings its own.
      env.local_mut().inherited_mut().values.set(paint::UnderVeil{gui::LayerId{gui::Order::Foreground, gui::Id::make("popup")}});
      states.push_back(paint::fade(ui, env, core).state);
      // The UnderVeil value is still in the env here; a core that is not veiled gives None all the
      // same.
      core.veiled = false;
      states.push_back(paint::fade(ui, env, core).state);
    });
  });
  using contract::VeilState;
  EXPECT_EQ(states, (std::vector<VeilState>{VeilState::Pending, VeilState::Covered, VeilState::Pending, VeilState::None}));
}

TEST(PaintSteps, VeilColourHalvesEveryChannel) {
  // Halves are rounded up: 255 gives 128 and not 127, and in the next check 1 gives 1 and 3 gives
  // 2. Alpha is treated like the colour channels.
  EXPECT_EQ(paint::veil_color({255, 255, 255, 255}), (gui::Color32{128, 128, 128, 128}));
  EXPECT_EQ(paint::veil_color({0, 1, 2, 3}), (gui::Color32{0, 1, 1, 2}));
}

struct RingCase {
  std::string name;
  std::uint32_t flags;
  bool part_focused;
  tovrin_behavior::hit::HitShape part_shape;
  std::optional<tovrin_ui_contract::style::surface::SurfaceKind> surface_kind;
  std::string want;  // "none", "rect", "circle", "polygon"
};

// Answers with the first match in layer and shape order. Rects and circles count by a stroke in
// the RING colour, while a path counts by its kind alone, so the ui under test must draw no other
// path.
std::string ring_kind(const gui::FullOutput& out) {
  for (const auto& layer : out.layers) {
    for (const auto& c : layer.shapes) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v); r != nullptr && r->stroke.color == RING) {
        return "rect";
      }
      if (const auto* r = std::get_if<gui::shape::Circle>(&c.shape.v); r != nullptr && r->stroke.color == RING) {
        return "circle";
      }
      if (const auto* r = std::get_if<gui::shape::Path>(&c.shape.v); r != nullptr) {
        (void)r;
        return "polygon";
      }
    }
  }
  return "none";
}

TEST(PaintSteps, FocusRingTable) {
  using H = tovrin_behavior::hit::HitShape;
  using tovrin_ui_contract::style::surface::SurfaceKind;
  constexpr std::uint32_t FOCUSED = 0x200;
  // This bit goes into state_flags, and focus.visible is derived from it further down, so the flag
  // word and the focus record agree.
  constexpr std::uint32_t VISIBLE = 0x400;
  const H rect{H::Rect{{{10, 10}, {30, 30}}}};
  const H circle{H::Circle{{20, 20}, 10}};
  const H polygon{H::Polygon{{{10, 10}, {30, 10}, {20, 30}}}};
  // A ring needs visible focus, so the first row has none. A field surface suppresses the
  // component's ring but not a part's: the third and fourth rows differ in part_focused alone. The
  // last two rows share the part's rectangle and differ in the declared shape, which picks the
  // kind of ring.
  const std::vector<RingCase> cases{
      {"focused by pointer: no ring", FOCUSED, false, rect, std::nullopt, "none"},
      {"visible focus rings the component", FOCUSED | VISIBLE, false, rect, std::nullopt, "rect"},
      {"a field surface rings no component", FOCUSED | VISIBLE, false, rect, SurfaceKind::Field, "none"},
      {"its focused parts still ring", FOCUSED | VISIBLE, true, rect, SurfaceKind::Field, "rect"},
      {"a round part gets a round ring", FOCUSED | VISIBLE, true, circle, std::nullopt, "circle"},
      {"a polygon part follows its points", FOCUSED | VISIBLE, true, polygon, std::nullopt, "polygon"},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        contract::CxCore& core = contract::run::blank_core(ui.ctx(), 7);
        core.rect = {{5, 5}, {40, 40}};
        core.state_flags = c.flags;
        const tovrin_behavior::part::PartRef knob{tovrin_behavior::part::PartKey{"knob"}, std::nullopt};
        core.focus.focused = true;
        core.focus.visible = (c.flags & VISIBLE) != 0;
        // The stamp is read from the runtime's write counter, so the focus record filled by hand
        // carries the current count.
        core.focus.stamp = tovrin_ui_contract::runtime::focus::WRITES.load();
        // A focused part is named in the focus record and has its rectangle in part_results; its
        // hit shape comes from the declaration below.
        if (c.part_focused) {
          core.focus.part = knob;
          tovrin_ui_contract::runtime::sensing::PartResult r;
          r.rect = {{10, 10}, {30, 30}};
          core.part_results.emplace(knob, r);
        }
        // The knob is declared in all rows, also when it is not focused, so the second row shows
        // that a merely declared part does not draw the ring away from the component.
        std::vector<tovrin_ui_contract::runtime::sensing::PartDecl> decls(1);
        decls[0].key = knob.key;
        decls[0].shape = c.part_shape;
        PaintStyle style = make_style();
        style.surface_look.kind = c.surface_kind;
        const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
        paint::paint_focus_ring(ui, env, core, style, decls);
      });
    });
    EXPECT_EQ(ring_kind(out), c.want);
  }
}

TEST(PaintSteps, StateLayersSkipTransparentColours) {
  tovrin_ui_testing::Harness h;
  std::size_t painted_rest = 0;
  std::size_t painted_hovered = 0;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      contract::CxCore& core = contract::run::blank_core(ui.ctx(), 7);
      const tovrin_behavior::part::PartRef row{tovrin_behavior::part::PartKey{"row"}, std::nullopt};
      core.layer_parts.push_back(row);
      tovrin_ui_contract::runtime::sensing::PartResult r;
      r.rect = {{0, 0}, {50, 10}};
      core.part_results.emplace(row, r);
      const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      // next_shape is read before and after the call, and the difference is the number of shapes
      // the call added. The second call takes a fresh starting value, so the first one's shapes do
      // not count.
      const std::size_t before = paint::next_shape(ui);
      paint::paint_part_layers(ui, env, core);
      painted_rest = paint::next_shape(ui) - before;
      // The entry exists since the emplace above, so this changes lit alone and keeps the
      // rectangle.
      core.part_results[row].lit = true;
      const std::size_t again = paint::next_shape(ui);
      paint::paint_part_layers(ui, env, core);
      painted_hovered = paint::next_shape(ui) - again;
    });
  });
  EXPECT_EQ(painted_rest, 0U) << "the rest colour of a state layer is transparent";
  EXPECT_EQ(painted_hovered, 1U);
}

// The surface follows the amounts the state step animated: from rest toward hover and press, and
// across to the on side.
TEST(PaintSteps, SurfaceFollowsTheAnimatedAmounts) {
  constexpr gui::Color32 REST{10, 10, 10, 255};
  constexpr gui::Color32 HOVER{20, 20, 20, 255};
  constexpr gui::Color32 PRESS{30, 30, 30, 255};
  constexpr gui::Color32 ON{40, 40, 40, 255};
  PaintStyle style = make_style();
  // Rest, hover and press get greys of their own. The four colours of the on side are all ON, so
  // hover and press on that side cannot blur the last case.
  style.surface_look.fill = look::StateColors{REST, HOVER, PRESS, REST, {}, std::array{ON, ON, ON, ON}};
  struct Case {
    std::array<float, 3> amounts;
    gui::Color32 fill;
  };
  // The amounts are hover, press and on, taken at their end points 0 and 1, where the mix must
  // equal a pure colour. The third case has hover and press both at 1 and gives PRESS, so press is
  // mixed over hover and not averaged with it.
  const Case cases[] = {{{0, 0, 0}, REST}, {{1, 0, 0}, HOVER}, {{1, 1, 0}, PRESS}, {{0, 0, 1}, ON}};
  for (const Case& c : cases) {
    tovrin_ui_testing::Harness h;
    const gui::FullOutput out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        contract::CxCore& core = contract::run::blank_core(ui.ctx(), 7);
        // All three rectangles are set to AT, so the fill can be found by that rectangle below.
        core.rect = core.paint_rect = core.content_rect = AT;
        core.steps.hover = c.amounts[0];
        core.steps.press = c.amounts[1];
        core.steps.on = c.amounts[2];
        paint::paint_surface(ui, tovrin_ui_contract::runtime::env::Env::of(ui), core, style);
      });
    });
    std::optional<gui::Color32> fill;
    for (const auto& shape : out.flat_shapes()) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&shape.shape.v); r != nullptr && r->rect == AT) fill = r->fill;
    }
    ASSERT_TRUE(fill) << c.amounts[0] << c.amounts[1] << c.amounts[2];
    EXPECT_EQ(*fill, c.fill) << c.amounts[0] << c.amounts[1] << c.amounts[2];
  }
}

TEST(PaintSteps, SelectableTextNeedsTheDeclaredItem) {
  tovrin_ui_testing::Harness h;
  std::vector<bool> got;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      contract::CxCore& core = contract::run::blank_core(ui.ctx(), 7);
      using tovrin_behavior::part::PartKey;
      using tovrin_behavior::part::PartRef;
      // A declared entry matches on key and item together: {cell, 3} admits item 3, but neither
      // item 4 nor the cell without an item. The title is declared without an item and matches in
      // that form.
      const std::vector<PartRef> declared{{PartKey{"cell"}, 3}, {PartKey{"title"}, std::nullopt}};
      const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
      const paint::PaintUi p(ui, env, core, nullptr, declared);
      got = {p.is_selectable({PartKey{"cell"}, 3}), p.is_selectable({PartKey{"cell"}, 4}),
             p.is_selectable({PartKey{"cell"}, std::nullopt}), p.is_selectable({PartKey{"title"}, std::nullopt})};
    });
  });
  EXPECT_EQ(got, (std::vector<bool>{true, false, false, true}));
}

// Rendered: an enabled component beside the same component disabled, veiled once over its own
// paint and its paint-over.
TEST(PaintSteps, VeiledComponentRendered) {
  // The picture is 140 by 40. The enabled component takes x 10 to 60 and the disabled one the same
  // rectangle moved by 70, x 80 to 130, so both fit without touching.
  auto surface = gui::headless::Surface::create(140, 40);
  ASSERT_TRUE(surface) << surface.error();
  tovrin_ui_testing::Harness h;
  gui::ColorImage image;
  for (int i = 0; i < 2; ++i) {
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        (void)Painted{}.show_at(ui, AT);
        ui.add_enabled_ui(false, [&](gui::Ui& inner) {
          (void)Painted{}.show_at(inner, gui::Rect{{AT.min.x + 70, AT.min.y}, {AT.max.x + 70, AT.max.y}});
        });
      });
    });
    // The image is overwritten in each round, so the second frame is the one compared with the
    // golden picture.
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  golden::expect_matches_golden(image, "paint_veil");
}

}  // namespace
}  // namespace paint_steps_test
