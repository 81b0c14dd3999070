// Buttons painted as passive faces inside a host: only at parts the host declared, with their own
// labels; and a sheet of icon buttons and links rendered.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/button.hpp>
#include <tovrin_ui_widgets/buttons/icon_button.hpp>
#include <tovrin_ui_widgets/buttons/link.hpp>

#include "golden.hpp"

#include "../sheet_harness.hpp"

namespace faces_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::primitives::icon::IconSpec;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_widgets::buttons::button::Button;
using tovrin_ui_widgets::buttons::icon_button::IconButton;
using tovrin_ui_widgets::buttons::link::Link;

IconSpec named(const char* name) {
  IconSpec s;
  s.source.v = tovrin_ui_contract::primitives::icon::source::Named{name};
  return s;
}

struct HostStyle final : tovrin_ui_contract::style::look::StyleOf<HostStyle> {};
// The key has no fields, so any two compare equal. That is enough because style reads neither the
// key nor the context it is given.
struct HostKey {
  friend bool operator==(HostKey, HostKey) = default;
};

// A host with two parts, "go" and "more"; it paints a button at "go", an icon button at "more"
// and a link at "gone", a part it never declares.
struct Host : contract::Component<Host> {
  static constexpr contract::TypeFacts FACTS{.type_name = "faces_test::Host",
                                             .role = gui::access::Role::Group};
  using Style = HostStyle;
  using StyleKey = HostKey;
  static tovrin_ui_contract::style::cache::Styled<HostStyle> style(const HostKey&,
                                                                   const tovrin_ui_contract::style::cx::StyleCx&) {
    return {HostStyle{}, false};
  }
  gui::Vec2 measure(contract::MeasureCx<Host>&) const { return {240, 40}; }
  // Lays the parts out from the host's rectangle. Shown at (10, 10) to (250, 50), "go" covers x 10
  // to 110 and "more" x 120 to 160, both over the full height; go_fill relies on the first of
  // these.
  void parts(contract::cx::PartsCx& p, contract::Cx<Host>&) const {
    const gui::Rect r = p.rect();
    using tovrin_behavior::sense::Sense;
    (void)p.part(tovrin_behavior::part::PartKey("go"), {r.min, {r.min.x + 100, r.max.y}}).sense(Sense::HOVER | Sense::CLICK);
    (void)p.part(tovrin_behavior::part::PartKey("more"), {{r.min.x + 110, r.min.y}, {r.min.x + 150, r.max.y}})
        .sense(Sense::HOVER | Sense::CLICK);
  }
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Host>&) const {
    // Builds a reference to a part by its key, with no second value, as these parts are declared
    // by key alone.
    const auto at = [](const char* key) { return tovrin_behavior::part::PartRef{tovrin_behavior::part::PartKey(key), std::nullopt}; };
    // This variant has to stay the same as the one resolved in the hover test, which compares the
    // painted fill with it.
    stamp(p, at("go"), Button(Label::text("Go")).variant(Variant{Variant::Look{Emphasis::Solid, Tone::Accent}}));
    stamp_with(p, at("more"), IconButton(named("folder")).label(Label::text("More")), tovrin_ui_contract::style::paint::Ink::Normal);
    stamp(p, at("gone"), Link(Label::text("Never shown")));
  }
  // Consumes the context: the method can be called on an expiring host only, and the response is
  // moved out of the context it is handed.
  contract::Response finish(contract::Cx<Host>&& cx) && { return std::move(cx).response(); }
};

struct Fixture {
  Fixture() : h(sheet_harness::linux_spec()) { sheet_harness::prepare(h); }
  // Advances the clock before the frame, so dt is the time that passes between the previous frame
  // and this one. The default of 0.3 s is long beside the sixtieth of a second that the hover test
  // passes.
  gui::FullOutput frame(std::vector<gui::Event> events = {}, double dt = 0.3) {
    h.advance(dt);
    return h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { (void)Host{}.id(gui::Id::make("faces_test.host")).show_at(ui, {{10, 10}, {250, 50}}); });
        },
        std::move(events));
  }
  tovrin_ui_testing::Harness h;
};

// Gathers the laid-out text of the frame in paint order. Text shapes without a galley are skipped,
// since their text is reached through it.
std::vector<std::string> texts(const gui::FullOutput& out) {
  std::vector<std::string> v;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t != nullptr && t->galley) v.push_back(t->galley->text);
  }
  return v;
}
TEST(ButtonFaces, PaintOnlyAtDeclaredPartsWithTheirOwnLabels) {
  Fixture f;
  (void)f.frame();
  // The list is exact, so it also shows that "More", the label of the icon button, is not painted
  // as text: that face shows its icon alone.
  EXPECT_EQ(texts(f.frame()), (std::vector<std::string>{"Go"})) << "the face's own label, no link at an undeclared part";
}

// The fill of the face at "go": the solid button's surface over the part's rectangle.
std::optional<gui::Color32> go_fill(const gui::FullOutput& out) {
  std::optional<gui::Color32> fill;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v);
        r != nullptr && r->rect == gui::Rect{{10, 10}, {110, 50}} && r->fill.a != 0) {
      // The loop goes on after a match, so the last rectangle wins; it was painted later and lies
      // on top.
      fill = r->fill;
    }
  }
  return fill;
}

// A face takes its hover amount from the host's part result: the whole amount while the part is
// lit, none once it is not, and its fill is the variant's fill resolved at that amount.
TEST(ButtonFaces, AFaceHoverFillFollowsTheHostPartsHoverAmount) {
  Fixture f;
  (void)f.frame({gui::event::PointerMoved{{200, 200}}});
  // The pointer was moved to (200, 200), outside the host, in the frame before, so this frame
  // shows the fill at rest.
  const std::optional<gui::Color32> rest = go_fill(f.frame());
  // The point (60, 30) lies inside "go". Only a sixtieth of a second passes, so a hover that faded
  // in over several frames would still be short of its full colour here.
  const std::optional<gui::Color32> lit = go_fill(f.frame({gui::event::PointerMoved{{60, 30}}}, 1.0 / 60.0));
  // Leaving is checked with the same short step, so a fill that faded out slowly would still
  // differ from the one at rest.
  const std::optional<gui::Color32> left = go_fill(f.frame({gui::event::PointerMoved{{200, 200}}}, 1.0 / 60.0));
  ASSERT_TRUE(rest && lit && left);
  gui::Color32 want_rest{};
  gui::Color32 want_hover{};
  (void)f.frame([&] {
    return std::vector<gui::Event>{};
  }());
  // The wanted colours are resolved inside a frame because the tokens come from the ui's
  // environment. They are written to the outer variables, as nothing else leaves the callback.
  f.h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const tovrin_ui_contract::style::cx::StyleCx cx(*Env::of(ui).inherited().tokens,
                                                       Variant{Variant::Look{Emphasis::Solid, Tone::Accent}}, tovrin_ui_contract::style::cx::ControlSize::Medium, {});
      const auto fill = cx.variant_look().fill;
      want_rest = fill.resolve(tovrin_theme::stateful::State::Rest, {}, tovrin_theme::stateful::Mix{0.0F, 0.0F, 0.0F});
      // The first number of the mix is the hover amount: 1 here for the whole of it, 0 for the
      // rest colour above.
      want_hover = fill.resolve(tovrin_theme::stateful::State::Hovered, {}, tovrin_theme::stateful::Mix{1.0F, 0.0F, 0.0F});
    });
  });
  EXPECT_EQ(*rest, want_rest);
  EXPECT_EQ(*lit, want_hover) << "the first lit frame shows the whole hover amount";
  // Without a visible difference between the two colours, the checks on rest and lit would prove
  // nothing about hovering.
  EXPECT_NE(*lit, *rest);
  EXPECT_EQ(*left, want_rest) << "an unlit part drops the hover at once";
}

// Icon buttons (plain, popup with chevron, checked, disabled) and links (standalone, toned,
// disabled, inline over two lines), left to right and right to left; light above, dark below.
constexpr std::uint32_t W = 420;
// Room for one appearance: the lowest link ends at y = 112, and the second column's widest link at
// x = 214 + 190 = 404, inside the width of 420. The test stacks two such halves.
constexpr std::uint32_t H = 120;

// Draws one appearance of the sheet with its own harness, so no state passes from the light run to
// the dark one. If no surface can be made, it records a failure and returns an empty image for the
// caller to notice.
gui::ColorImage render(bool dark) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  tovrin_ui_testing::Harness h(sheet_harness::linux_spec());
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame_input().root.comfortable = true;
  h.frame_input().root.mode = dark ? tovrin_ui_contract::runtime::env::root::Appearance::Dark : tovrin_ui_contract::runtime::env::root::Appearance::Light;
  // Publishes edit.copy as checked, which is how the "Copy" button further down gets its checked
  // look: it is bound to the same command and carries no flag of its own.
  tovrin_ui_contract::runtime::commands::CommandState checked;
  checked.flags.checked = true;
  h.command_input().states = std::make_shared<const tovrin_ui_contract::runtime::commands::board::CommandInput::States>(
      tovrin_ui_contract::runtime::commands::board::CommandInput::States{
          {tovrin_keymap::command::CommandRef{"edit.copy", nullptr}, checked}});
  const auto copy = std::make_shared<const tovrin_keymap::command::CommandRef>(tovrin_keymap::command::CommandRef{"edit.copy", nullptr});
  gui::ColorImage image;
  // Three frames 0.05 s apart let the layout and state from one frame reach the next. Each is
  // rendered, and the image of the last one is returned.
  for (int i = 0; i < 3; ++i) {
    h.advance(0.05);
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        const Env base = Env::of(ui);
        const auto& t = *base.inherited().tokens->tokens;
        // The panel colour goes down first because later shapes cover earlier ones.
        ui.painter().rect_filled(ui.max_rect(), {}, tovrin_ui_contract::runtime::theme::color::token(t, tovrin_ui_contract::runtime::theme::color::ColorToken::SurfacePanel));
        for (int dir = 0; dir < 2; ++dir) {
          // Each column works on a copy, so setting its direction leaves base as it was for the
          // other column.
          Env env = base;
          tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), dir == 1);
          // The columns start at x = 8 and at 8 + 206 = 214.
          const float x0 = 8.0F + 206.0F * static_cast<float>(dir);
          // The ids carry both the direction and the number, so the same widget in the two columns
          // does not share an id and, with it, its state.
          const auto id = [&](int n) { return gui::Id::make("faces_test.sheet").with(dir).with(n); };
          Env::run_in(ui, env, [&](gui::Ui& in) {
            (void)IconButton(named("folder")).label(Label::text("Open")).id(id(0)).show_at(in, {{x0, 8}, {x0 + 32, 40}});
            (void)IconButton(named("check")).popup(tovrin_ui_widgets::buttons::button::PopupKind::Menu).popup_chevron()
                .label(Label::text("More")).id(id(1)).show_at(in, {{x0 + 40, 8}, {x0 + 72, 40}});
            (void)IconButton(named("check")).command(copy).label(Label::text("Copy")).id(id(2)).show_at(in, {{x0 + 80, 8}, {x0 + 112, 40}});
            // Copied from env after the direction was set, so the disabled widgets keep their
            // column's direction. Only what is drawn in the nested run is disabled; the links
            // after it are enabled again.
            Env off = env;
            off.local_mut().enabled = false;
            Env::run_in(in, off, [&](gui::Ui& o) {
              (void)IconButton(named("folder")).label(Label::text("Off")).id(id(3)).show_at(o, {{x0 + 120, 8}, {x0 + 152, 40}});
              (void)Link(Label::text("Disabled")).id(id(4)).show_at(o, {{x0 + 146, 48}, {x0 + 200, 64}});
            });
            (void)Link(Label::text("Learn more")).id(id(5)).show_at(in, {{x0, 48}, {x0 + 80, 64}});
            (void)Link(Label::text("Warned")).tone(Tone::Warn).id(id(6)).show_at(in, {{x0 + 86, 48}, {x0 + 140, 64}});
            (void)Link(Label::text("the catalog settings"))
                .surround(Label::text("Read about "), Label::text(" first."))
                .wrap(tovrin_ui_contract::primitives::text::overflow::WRAP)
                .id(id(7))
                .show_at(in, {{x0, 70}, {x0 + 190, 112}});
          });
        }
      });
    });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(ButtonFacesRender, IconButtonsAndLinksLightAndDark) {
  gui::ColorImage both = gui::ColorImage::filled(W, 2 * H, {255, 255, 255, 255});
  for (int d = 0; d < 2; ++d) {
    const gui::ColorImage part = render(d == 1);
    // Stops before the copy when render has returned an empty image.
    ASSERT_EQ(part.size[0], W);
    // Pixels lie row after row and both images have the same width, so an offset of whole rows is
    // enough: 0 for light, 420 * 120 = 50400 pixels for dark.
    std::copy(part.pixels.begin(), part.pixels.end(), both.pixels.begin() + static_cast<std::ptrdiff_t>(d) * W * H);
  }
  (void)gui::png::write_file("/tmp/icon_buttons_links.png", both);
  // Light and dark are compared as one picture, so a change in either half fails the same golden.
  golden::expect_matches_golden(both, "icon_buttons_links");
}

}  // namespace
}  // namespace faces_test
