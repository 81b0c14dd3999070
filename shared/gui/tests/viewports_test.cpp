// Viewports: embedded and immediate passes, the viewport stack, builders and their commands, focus
// kept per viewport, and the cursor a pass asks for.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/context.hpp"
#include "gui/response.hpp"

namespace viewports_test {

namespace {

using gui::Context;
using gui::FullOutput;
using gui::Id;
using gui::ImmediateViewport;
using gui::LayerId;
using gui::RawInput;
using gui::Rect;
using gui::Sense;
using gui::ViewportBuilder;
using gui::ViewportClass;
using gui::ViewportId;
using gui::WidgetRect;

// An id built from a fixed hash, so a test can name the viewport inside the ui, in the renderer
// and in the output alike. It differs from ROOT and from hash 99, which stands for a viewport that
// was never shown.
const ViewportId POPUP = ViewportId::from_hash(0x1234);

// The id comes from the name alone, so a test finds the widget again with Id::make of the same
// name. One rectangle fills both rectangle fields.
WidgetRect widget(const char* name, Rect r) {
  return WidgetRect{Id::make(name), std::nullopt, LayerId::background(), r, r, Sense::click(), true, true};
}

// What a ui running inside a viewport saw.
struct Seen {
  ViewportId viewport{};
  ViewportId parent{};
  std::vector<ViewportId> stack{};
  ViewportClass kind = ViewportClass::Root;
};

// Must be called while the viewport's ui runs, since it reads the context's current viewport. Its
// result travels out as the return value of show_viewport_immediate.
Seen look(const Context& c, ViewportClass kind) {
  return {c.viewport_id(), c.parent_viewport_id(), c.viewport_stack(), kind};
}

// With no window of its own, the popup's ui sees ROOT as its viewport and a stack of ROOT alone.
// Only the class it is handed tells it that it is embedded, and the frame's output has no entry
// for the popup.
TEST(GuiViewports, EmbeddedViewportsRunInTheParentsPass) {
  Context ctx;
  EXPECT_TRUE(ctx.embed_viewports());
  std::optional<Seen> seen;
  auto out = ctx.run(
      {}, [&](const Context& c) { seen = c.show_viewport_immediate(POPUP, ViewportBuilder{.title = "Popup"}, look); });
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, ViewportClass::Embedded);
  EXPECT_EQ(seen->viewport, ViewportId::ROOT);
  EXPECT_EQ(seen->stack, std::vector<ViewportId>{ViewportId::ROOT});
  EXPECT_FALSE(out.viewport_output.contains(POPUP));

  // Turning embedding off without a renderer still embeds.
  ctx.set_embed_viewports(false);
  EXPECT_TRUE(ctx.embed_viewports());
}

// Runs each immediate viewport's pass at once, as a platform layer with native windows does.
struct HeadlessRenderer {
  // One output for each popup pass, in the order they ran. The parent's output is not among them:
  // the outer run returns it.
  std::vector<FullOutput> outputs;
  // Read at each call, so a test may set it after install.
  bool skip = false;

  // The callback keeps a pointer to this renderer, so the renderer must stay in place and alive
  // for as long as the context runs passes that show viewports.
  void install(const Context& ctx) {
    ctx.set_embed_viewports(false);
    ctx.set_immediate_viewport_renderer([this](const Context& c, ImmediateViewport& vp) {
      if (skip) return;
      RawInput in;
      // Without this id the nested run would not be a pass of the popup; it is what makes
      // viewport_id() answer POPUP inside vp.ui.
      in.viewport_id = vp.id;
      // The close request is there to be seen: the test reads it back inside the popup's ui to
      // show that the platform's info arrives before the ui runs.
      in.viewports[vp.id] = gui::ViewportInfo{
          .parent = vp.parent, .close_requested = true, .inner_rect = Rect::from_min_size({50, 60}, {200, 100})};
      outputs.push_back(c.run(std::move(in), vp.ui));
    });
  }
};

TEST(GuiViewports, ImmediateViewportsRunTheirOwnPassInsideTheParentsPass) {
  Context ctx;
  HeadlessRenderer renderer;
  renderer.install(ctx);
  ASSERT_FALSE(ctx.embed_viewports());

  std::optional<Seen> seen;
  std::optional<gui::ViewportInfo> info;
  ViewportId after{};
  auto out = ctx.run({}, [&](const Context& c) {
    seen = c.show_viewport_immediate(POPUP, ViewportBuilder{.title = "Popup", .inner_size = gui::Vec2{200, 100}},
                                     [&](const Context& inner, ViewportClass kind) {
                                       info = inner.viewport_info(inner.viewport_id());
                                       return look(inner, kind);
                                     });
    // Read after the nested pass has returned but still inside the parent's, so it shows that the
    // stack was popped back to ROOT.
    after = c.viewport_id();
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, ViewportClass::Immediate);
  EXPECT_EQ(seen->viewport, POPUP);
  EXPECT_EQ(seen->parent, ViewportId::ROOT);
  EXPECT_EQ(seen->stack, (std::vector<ViewportId>{ViewportId::ROOT, POPUP}));
  EXPECT_EQ(after, ViewportId::ROOT);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->close_requested);
  // The popup's last input can still be read once its pass is over. An id never shown gets an
  // empty input, with no viewports in it, rather than a failure.
  EXPECT_EQ(ctx.input_for(POPUP, [](const gui::InputState& i) { return i.raw.viewport_id; }), POPUP);
  EXPECT_EQ(ctx.input_for(ViewportId::from_hash(99), [](const gui::InputState& i) { return i.raw.viewports.size(); }),
            0U);

  // The popup's own frame went to the platform, with what the window should be.
  ASSERT_EQ(renderer.outputs.size(), 1U);
  const auto& popup = renderer.outputs[0].viewport_output.at(POPUP);
  EXPECT_EQ(popup.parent, ViewportId::ROOT);
  EXPECT_EQ(popup.viewport_class, ViewportClass::Immediate);
  ASSERT_TRUE(popup.builder);
  EXPECT_EQ(popup.builder->title, "Popup");
  // On the first frame the builder itself describes the window, so there is nothing to patch.
  EXPECT_TRUE(popup.commands.empty());
  // The parent's frame lists the viewport as still shown.
  ASSERT_TRUE(out.viewport_output.contains(POPUP));
  EXPECT_EQ(out.viewport_output.at(POPUP).parent, ViewportId::ROOT);

  // A changed builder reaches the existing window as commands.
  ctx.run({}, [&](const Context& c) {
    // The size is again 200 by 100 and so yields no command. Only the title and the level, which
    // the first builder left unset, differ, and the comparison below also fixes their order.
    c.show_viewport_immediate(
        POPUP,
        ViewportBuilder{
            .title = "Renamed", .inner_size = gui::Vec2{200, 100}, .window_level = gui::WindowLevel::AlwaysOnTop},
        [](const Context&, ViewportClass) {});
  });
  ASSERT_EQ(renderer.outputs.size(), 2U);
  const auto& commands = renderer.outputs[1].viewport_output.at(POPUP).commands;
  EXPECT_EQ(commands, (std::vector<gui::ViewportCommand>{gui::viewport_command::Title{"Renamed"},
                                                         gui::viewport_command::Level{gui::WindowLevel::AlwaysOnTop}}));

  // A frame that does not show it no longer lists it.
  out = ctx.run({}, [](const Context&) {});
  EXPECT_FALSE(out.viewport_output.contains(POPUP));
}

// The context answers the current viewport and its scale without its lock, from what it kept when a
// pass began or ended: a window moved to another screen, or a window of another scale shown inside
// the pass, must be seen at once, and the parent's again after the child's pass.
TEST(GuiViewports, CurrentViewportAndScaleFollowPassesAndNestedWindows) {
  Context ctx;
  ctx.set_embed_viewports(false);
  // The popup's scale of 3 is none of the screens' scales, so a value left over from the wrong
  // pass shows up in the comparison.
  ctx.set_immediate_viewport_renderer([](const Context& c, ImmediateViewport& vp) {
    RawInput in;
    in.viewport_id = vp.id;
    in.viewports[vp.id] = gui::ViewportInfo{.parent = vp.parent, .native_pixels_per_point = 3.0F};
    c.run(std::move(in), vp.ui);
  });
  EXPECT_FLOAT_EQ(ctx.pixels_per_point(), 1.0F);
  // The scale goes up and then down between passes of one context, so a value kept from the pass
  // before would fail at 2 or at 1.25.
  for (const float screen : {1.0F, 2.0F, 1.25F}) {
    RawInput in;
    in.viewports[ViewportId::ROOT] = gui::ViewportInfo{.native_pixels_per_point = screen};
    std::vector<std::pair<ViewportId, float>> seen;
    ctx.run(std::move(in), [&](const Context& c) {
      seen.emplace_back(c.viewport_id(), c.pixels_per_point());
      c.show_viewport_immediate(POPUP, ViewportBuilder{.title = "Popup"}, [&](const Context& inner, ViewportClass) {
        // Another thread reads the same.
        std::thread([&] { seen.emplace_back(inner.viewport_id(), inner.pixels_per_point()); }).join();
      });
      seen.emplace_back(c.viewport_id(), c.pixels_per_point());
    });
    const std::vector<std::pair<ViewportId, float>> expected{{ViewportId::ROOT, screen}, {POPUP, 3.0F}, {ViewportId::ROOT, screen}};
    EXPECT_EQ(seen, expected) << screen;
    // Once the pass has ended the context goes on answering with the root and its last scale, not
    // the 1.0 it began with.
    EXPECT_EQ(ctx.viewport_id(), ViewportId::ROOT);
    EXPECT_FLOAT_EQ(ctx.pixels_per_point(), screen);
  }
}

TEST(GuiViewports, ARendererThatSkipsThePassLeavesTheViewportEmbedded) {
  Context ctx;
  HeadlessRenderer renderer;
  renderer.install(ctx);
  renderer.skip = true;
  std::optional<ViewportClass> kind;
  ctx.run({}, [&](const Context& c) {
    // The renderer returns without running vp.ui, yet a result is still owed to the caller, so the
    // ui runs in the parent's pass and is told Embedded.
    kind = c.show_viewport_immediate(POPUP, {}, [](const Context&, ViewportClass k) { return k; });
  });
  EXPECT_EQ(kind, ViewportClass::Embedded);
}

TEST(GuiViewports, KeyboardFocusIsKeptPerViewport) {
  Context ctx;
  HeadlessRenderer renderer;
  renderer.install(ctx);
  std::optional<Id> popup_focus;
  std::optional<Id> root_focus;
  auto frame = [&] {
    ctx.run({}, [&](const Context& c) {
      // Both buttons cover the same rectangle, in different viewports. The root's focus is read
      // after the popup has asked for its own within the same parent pass, so a request that
      // leaked into the parent would show in root_focus.
      c.create_widget(widget("root_button", Rect::from_min_size({0, 0}, {10, 10})));
      c.show_viewport_immediate(POPUP, {}, [&](const Context& inner, ViewportClass) {
        inner.create_widget(widget("popup_button", Rect::from_min_size({0, 0}, {10, 10})));
        inner.request_focus(Id::make("popup_button"));
        popup_focus = inner.focused();
      });
      root_focus = c.focused();
    });
  };
  frame();
  frame();
  EXPECT_EQ(popup_focus, Id::make("popup_button"));
  EXPECT_EQ(root_focus, std::nullopt);
  // Outside any pass the current viewport is the root, so the popup's focus has to be asked for by
  // id.
  EXPECT_EQ(ctx.focused_in(POPUP), Id::make("popup_button"));
}

TEST(GuiViewports, BuilderPatchesOnlyWhatTheNextBuilderChanges) {
  const ViewportBuilder first{.title = "A", .inner_size = gui::Vec2{100, 100}, .visible = false};
  EXPECT_TRUE(first.patch(first).empty());
  // Attributes the next builder leaves unset stay as they are.
  EXPECT_TRUE(first.patch(ViewportBuilder{}).empty());
  // The title is equal and gives no command. The width goes from 100 to 120, visible turns from
  // false to true, and the maximum size and passthrough were unset before, which makes four
  // commands, compared in order. The huge maximum is passed on as it is.
  const ViewportBuilder next{.title = "A",
                             .inner_size = gui::Vec2{120, 100},
                             .max_inner_size = gui::Vec2{1e30F, 1e30F},
                             .visible = true,
                             .mouse_passthrough = true};
  EXPECT_EQ(first.patch(next),
            (std::vector<gui::ViewportCommand>{
                gui::viewport_command::InnerSize{{120, 100}}, gui::viewport_command::MaxInnerSize{{1e30F, 1e30F}},
                gui::viewport_command::Visible{true}, gui::viewport_command::MousePassthrough{true}}));
}

TEST(GuiViewports, CursorIconsByNameAndACustomCursorImage) {
  // The cast relies on the icons being numbered from 0 without gaps up to CURSOR_ICON_COUNT. Two
  // icons sharing a name would fail here, as one of them would come back as the other.
  for (std::size_t i = 0; i < gui::CURSOR_ICON_COUNT; ++i) {
    const auto icon = static_cast<gui::CursorIcon>(i);
    EXPECT_EQ(gui::cursor_icon_from_name(gui::cursor_icon_name(icon)), icon);
  }
  // A name must match in full: "Hand" is only part of PointingHand and finds nothing.
  EXPECT_EQ(gui::cursor_icon_from_name("Hand"), std::nullopt);

  Context ctx;
  auto image = std::make_shared<const gui::ColorImage>(gui::ColorImage::filled(16, 16, {255, 0, 0, 255}));
  auto out = ctx.run({}, [&](const Context& c) { c.set_cursor_image({image, {3, 4}}); });
  ASSERT_TRUE(out.platform_output.custom_cursor);
  EXPECT_EQ(out.platform_output.custom_cursor->hotspot, (std::array<std::uint16_t, 2>{3, 4}));
  // Each pass asks again; a pass that does not shows the named icon.
  out = ctx.run({}, [](const Context&) {});
  EXPECT_FALSE(out.platform_output.custom_cursor);
}

TEST(GuiViewports, HoveredWidgetsChooseTheCursor) {
  Context ctx;
  const auto r = Rect::from_min_size({0, 0}, {20, 20});
  auto frame = [&](std::vector<gui::Event> events) {
    RawInput in;
    in.events = std::move(events);
    return ctx.run(std::move(in), [&](const Context& c) {
      c.create_widget(widget("link", r)).on_hover_cursor(gui::CursorIcon::PointingHand);
    });
  };
  // A first frame without a pointer creates the link before the pointer arrives. Then (5, 5) falls
  // inside its 20 by 20 square and (50, 50) outside, where the link is still created and still
  // names its cursor, but the default comes back.
  frame({});
  EXPECT_EQ(frame({gui::event::PointerMoved{{5, 5}}}).platform_output.cursor_icon, gui::CursorIcon::PointingHand);
  EXPECT_EQ(frame({gui::event::PointerMoved{{50, 50}}}).platform_output.cursor_icon, gui::CursorIcon::Default);
}

}  // namespace

}  // namespace viewports_test
