// Components a host paints inside its own paint step: passive faces at the host's parts (state from
// the part, nothing for an undeclared part, one memory identity per part), live children that keep
// their input, the natural width of a face, and boxed pieces of content the host measures and paints.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/steps/paint.hpp>
#include <tovrin_ui_contract/contract/steps/paint_children.hpp>
#include <tovrin_ui_contract/contract/steps/stamp.hpp>
#include <tovrin_ui_contract/runtime/access.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "leaves.hpp"

namespace paint_children_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace paint = contract::steps::paint;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;
using tovrin_ui_testing::Harness;

constexpr PartKey FACE{"face"};
constexpr PartKey TINTED{"tinted"};
// Host::parts does not declare this key, which lets the tests check that a face stamped at an
// undeclared part paints nothing and gets no accessibility node.
constexpr PartKey MISSING{"missing"};
const gui::Id HOST = gui::Id::make("paint_children_test.host");

// What a face or child saw when it painted.
struct Painted {
  std::string name;
  gui::Id id;
  gui::Rect rect;
  tovrin_theme::stateful::State mode = tovrin_theme::stateful::State::Rest;
  tovrin_ui_contract::style::paint::Ink ink = tovrin_ui_contract::style::paint::Ink::Normal;
  bool passive = false;
  bool under_veil = false;
};

// A swatch of a given width that notes how it was painted.
struct Swatch : contract::Component<Swatch> {
  static constexpr contract::TypeFacts FACTS{.type_name = "paint_children_test::Swatch",
                                             .role = gui::access::Role::Button};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
  std::string name;
  float width = 20.0F;
  // Borrowed from whoever collects the records. It may stay null for a swatch that is only
  // measured, but paint needs it set.
  std::vector<Painted>* seen = nullptr;

  Sense sense() const { return Sense::CLICK; }
  gui::Vec2 measure(contract::MeasureCx<Swatch>&) const { return {width, 10.0F}; }
  void paint(paint::PaintUi& p, contract::Cx<Swatch>& cx) const {
    // The env is tested before it is read. An UnderVeil value in it means that a host above has
    // told this component of a veil.
    const bool veiled = p.env() && p.env().inherited().values.find<paint::UnderVeil>() != nullptr;
    seen->push_back({name, cx.id(), cx.rect(), cx.motion().mode, p.ink(), cx.stamped(), veiled});
  }
  contract::Response finish(contract::Cx<Swatch>&& cx) && { return std::move(cx).response(); }
};

Swatch swatch(std::string name, std::vector<Painted>* seen, float width = 20.0F) {
  Swatch s;
  // The label makes its own copy of the name, so this must run before the name is moved into the
  // swatch by the next statement; in the other order the label would read a moved-from string.
  s.common_mut().label = contract::props::Label::shared(std::make_shared<const std::string>(name));
  s.name = std::move(name);
  s.seen = seen;
  s.width = width;
  return s;
}

// A boxed piece that a host measures at its height and paints once.
struct Block final : contract::HostedPiece<struct Host> {
  float height = 0.0F;
  std::vector<std::pair<PartRef, gui::Rect>>* painted = nullptr;
  explicit Block(float h, std::vector<std::pair<PartRef, gui::Rect>>* p) : height(h), painted(p) {}
  // Host::measure uses the height alone, so the fixed width of 30 has no effect on the host's
  // size.
  gui::Vec2 measure(contract::MeasureCx<Host>&, const PartRef&) const override { return {30.0F, height}; }
  // Callable on an rvalue only, so painting uses the piece up. It notes the part and the rectangle
  // that the host chose and draws nothing.
  void paint(paint::PaintUi&, const PartRef& part, gui::Rect rect) && override { painted->emplace_back(part, rect); }
};

// A host with two face parts and a live child; it measures one face's width into its own.
struct Host : contract::Component<Host> {
  static constexpr contract::TypeFacts FACTS{.type_name = "paint_children_test::Host", .role = gui::access::Role::Window};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }
  std::vector<Painted>* seen = nullptr;
  // Where paint leaves the child's response, because paint itself returns nothing and finish gives
  // back the host's own response. It must be set before the host is shown.
  std::optional<contract::Response>* child_out = nullptr;
  std::vector<contract::BoxedPiece<Host>> pieces{};
  std::vector<std::pair<PartRef, gui::Rect>>* painted = nullptr;

  Sense sense() const { return Sense::HOVER; }
  gui::Vec2 measure(contract::MeasureCx<Host>& m) const {
    // The height is 40 for the faces and the child plus the height of the pieces: with blocks of 7
    // and 5 it is 52.
    float h = 40.0F;
    for (std::size_t i = 0; i < pieces.size(); ++i) h += pieces[i]->measure(m, PartRef{PartKey("content"), i}).y;
    // stamp_width measures a face without painting it, so the swatch needs no list to note itself
    // in. The face's 57 plus the host's own 100 gives a width of 157.
    return {m.stamp_width(1, swatch("measured", nullptr, 57.0F)) + 100.0F, h};
  }
  void parts(contract::cx::PartsCx& p, contract::Cx<Host>&) const {
    // For a host at {10,10} the face part covers {10,10} to {30,30} and the tinted part {40,10} to
    // {60,30}, so a test can hover one and leave the other at rest. Both parts sense clicks, while
    // the host senses hover alone.
    const gui::Rect r = p.rect();
    (void)p.part(FACE, {r.min, {r.min.x + 20, r.min.y + 20}}).sense(Sense::CLICK);
    (void)p.part(TINTED, {{r.min.x + 30, r.min.y}, {r.min.x + 50, r.min.y + 20}}).sense(Sense::CLICK);
  }
  void paint(paint::PaintUi& p, contract::Cx<Host>&) {
    stamp(p, PartRef{FACE, std::nullopt}, swatch("face", seen));
    stamp_with(p, PartRef{TINTED, std::nullopt}, swatch("tinted", seen), tovrin_ui_contract::style::paint::Ink::OnStrong);
    // The part was not declared, so there is no rectangle to paint at and the stamp is skipped.
    stamp(p, PartRef{MISSING, std::nullopt}, swatch("missing", seen));
    // The child gets its rectangle directly and not from a part: for a host at {10,10} it is
    // {70,10} to {100,30}, clear of both face parts. Its key 9 is joined to the host's id.
    const gui::Rect r = p.rect();
    *child_out = p.child_with(9, {{r.min.x + 60, r.min.y}, {r.min.x + 90, r.min.y + 20}},
                              swatch("child", seen));
    // Starts below the 40 that measure sets aside and steps by a fixed 5, whatever height a piece
    // reported.
    float top = r.min.y + 40.0F;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      std::move(*pieces[i]).paint(p, PartRef{PartKey("content"), i}, {{r.min.x, top}, {r.max.x, top + 5.0F}});
      top += 5.0F;
    }
    // The pieces are spent after their rvalue paint, so they are dropped here and cannot be
    // painted a second time.
    pieces.clear();
  }
  contract::Response finish(contract::Cx<Host>&& cx) && { return std::move(cx).response(); }
};

struct Frame {
  std::vector<Painted> seen;
  std::optional<contract::Response> child;
  gui::Rect host;
  std::vector<std::pair<PartRef, gui::Rect>> painted;
};

Frame frame(Harness& h, std::vector<gui::Event> events = {}, bool pieces = false) {
  Frame f;
  h.advance(0.05);
  h.frame(
      [&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          // Clearing at the start keeps the records of the last run alone, should the closure run
          // more than once in a frame.
          f.seen.clear();
          f.painted.clear();
          Host host;
          host.seen = &f.seen;
          host.child_out = &f.child;
          host.painted = &f.painted;
          if (pieces) {
            host.pieces.push_back(std::make_unique<Block>(7.0F, &f.painted));
            host.pieces.push_back(std::make_unique<Block>(5.0F, &f.painted));
          }
          // The fixed id ties the frames of one harness together, so parts and faces keep their
          // identities from call to call. The rectangle is given here, so a check of measure has
          // to use show instead, as the last test does.
          f.host = std::move(host).id(HOST).show_at(ui, {{10, 10}, {210, 70}}).rect();
        });
      },
      std::move(events));
  return f;
}

// Gives the first record of that name, or null if nothing of that name painted. The pointer
// reaches into the frame's list, so the frame must outlive it.
const Painted* named(const Frame& f, const std::string& name) {
  for (const Painted& p : f.seen) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
gui::Event button(float x, float y, bool down) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}};
}

// While assistive technology listens, each face stands for its part: a sub-node of the host with
// the face's role and name; an undeclared part has none.
TEST(PaintChildren, AFaceReportsItselfAsItsPartsSubNode) {
  Harness h;
  h.set_accessibility(true);
  (void)frame(h);
  (void)frame(h, {move(500, 500)});
  ASSERT_TRUE(h.tree_update());
  const auto node_of = [&](PartKey key) {
    return h.tree_update()->find(
        gui::access::node_id(tovrin_ui_contract::runtime::access::part_node(HOST, PartRef{key, std::nullopt})));
  };
  const gui::access::Node* face = node_of(FACE);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role, gui::access::Role::Button);
  EXPECT_EQ(face->label, "face");
  const gui::access::Node* tinted = node_of(TINTED);
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(tinted->label, "tinted");
  EXPECT_EQ(node_of(MISSING), nullptr);
}

TEST(PaintChildren, FacesPaintAtDeclaredPartsInThePartsStateAndInk) {
  Harness h;
  (void)frame(h);
  // The pointer is far outside the host, which ends at {210,70}, so no part is hovered. The
  // records of the frame before this one are dropped.
  const Frame rest = frame(h, {move(500, 500)});
  const Painted* face = named(rest, "face");
  const Painted* tinted = named(rest, "tinted");
  ASSERT_NE(face, nullptr);
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(named(rest, "missing"), nullptr) << "a part the host did not declare paints nothing";
  EXPECT_TRUE(face->passive);
  EXPECT_EQ(face->rect, (gui::Rect{{10, 10}, {30, 30}}));
  EXPECT_EQ(face->mode, tovrin_theme::stateful::State::Rest);
  EXPECT_EQ(face->ink, tovrin_ui_contract::style::paint::Ink::Normal) << "the painter's ink";
  EXPECT_EQ(tinted->ink, tovrin_ui_contract::style::paint::Ink::OnStrong) << "the given ink";
  EXPECT_NE(face->id, tinted->id) << "one identity per part";

  // {15,15} lies inside the face part and left of the tinted part, which starts at x 40, so one
  // face must change and the other must not.
  const Frame hovered = frame(h, {move(15, 15)});
  ASSERT_NE(named(hovered, "face"), nullptr);
  EXPECT_EQ(named(hovered, "face")->mode, tovrin_theme::stateful::State::Hovered) << "hovered as its part is";
  EXPECT_EQ(named(hovered, "tinted")->mode, tovrin_theme::stateful::State::Rest);
  // face still points into the rest frame, which lives to the end of the test, so this compares
  // identities across two frames.
  EXPECT_EQ(named(hovered, "face")->id, face->id) << "the same part keeps its identity";
  const Frame pressed = frame(h, {button(15, 15, true)});
  EXPECT_EQ(named(pressed, "face")->mode, tovrin_theme::stateful::State::Pressed);
}

TEST(PaintChildren, ALiveChildKeepsItsInputAndIsKeyedUnderTheHost) {
  Harness h;
  (void)frame(h);
  (void)frame(h, {move(80, 15)});
  (void)frame(h, {button(80, 15, true)});
  // The click is spread over three frames: move onto the child, press, release. {80,15} is inside
  // the child's rectangle, and the response of the release frame carries the click.
  const Frame released = frame(h, {button(80, 15, false)});
  ASSERT_TRUE(released.child);
  EXPECT_TRUE(released.child->clicked) << "the child's own click reaches the caller";
  EXPECT_EQ(released.child->id(), HOST.with(std::uint64_t{9}));
  const Painted* child = named(released, "child");
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(child->passive);
  EXPECT_EQ(child->rect, (gui::Rect{{70, 10}, {100, 30}}));
  EXPECT_FALSE(child->under_veil) << "an enabled host adds no veil to hand on";
}

TEST(PaintChildren, AFacesNaturalWidthAndHostedPiecesServeTheHost) {
  Harness h;
  (void)frame(h, {}, true);
  const Frame f = frame(h, {}, true);
  (void)f;
  std::optional<gui::Vec2> size;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      std::vector<std::pair<PartRef, gui::Rect>> painted;
      std::vector<Painted> seen;
      std::optional<contract::Response> child;
      Host host;
      host.seen = &seen;
      host.child_out = &child;
      host.painted = &painted;
      host.pieces.push_back(std::make_unique<Block>(7.0F, &painted));
      host.pieces.push_back(std::make_unique<Block>(5.0F, &painted));
      // The size is stored before the ASSERT below, which on failure leaves this lambda alone and
      // not the whole test.
      size = std::move(host).id(HOST).show(ui).rect().size();
      ASSERT_EQ(painted.size(), 2U);
      EXPECT_EQ(painted[1].first, (PartRef{PartKey("content"), 1}));
    });
  });
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, (gui::Vec2{157.0F, 52.0F})) << "the face's 57 and the pieces' 7 and 5";
}

}  // namespace
}  // namespace paint_children_test
