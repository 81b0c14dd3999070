// The header across the top of the window, which is also its title bar.

#include <algorithm>
#include <optional>
#include <utility>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/images.hpp>
#include <gui/input_state.hpp>
#include <gui/output.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "artwork/icons.hpp"
#include "chrome/header.hpp"
#include "nightly/switch.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/caps.hpp"
#include "widgets/focus.hpp"
#include "widgets/nav.hpp"
#include "widgets/support.hpp"
#include "widgets/window.hpp"

namespace palevo_launcher_ui::header {

namespace {

using app::Dialog;
using app::TitleBar;

// Draws the window's top band once a frame and decides what fits in it. The channel switch is
// measured first, since its width settles between the full logo and the square mark before
// anything is placed. The drag area is registered next, then the brand from the left and the
// controls from the right edge inward, and the caption gets whatever room remains between them.
// The width rules are plain functions of their arguments, so they can be checked without a window.
// The one thing this code keeps in the context from frame to frame is the flag that limits a press
// to a single system move.
constexpr float CAPTION_SIZE = 11.0F;
constexpr float CAPTION_SPACING = 1.65F;
constexpr float CAPTION_GAP = 16.0F;
constexpr std::string_view BRAND_TEXT = "Palevo";

// One system move per press: set when a drag starts it, gone at the next press or once released.
const gui::Id HEADER_MOVE_FLAG_ID = gui::Id::make("palevo-launcher-header-move");

// A rule across the header's height, in a 1-point-wide slot.
void header_rule(gui::Ui& ui, gui::Color32 color) {
  const auto [rect, space] = ui.allocate_exact_size({1.0F, HEIGHT}, gui::Sense::hover());
  if (!ui.is_visible()) return;
  const float x = rect.min.x + 0.5F;
  ui.painter().line_segment({x, rect.min.y}, {x, rect.max.y}, {1.0F, color});
}

// The image is centred in its slot: the 28-point mark leaves 10 points on each side of its
// 48-point square, the logo 20 at its left and right and 17 above and below. The compact mark is
// the same in both themes, while the logo has its own artwork for the dark one.
void header_brand(gui::Ui& ui, bool compact, bool dark) {
  const gui::Vec2 slot = compact ? gui::Vec2{HEIGHT, HEIGHT} : gui::Vec2{LOGO_SLOT, HEIGHT};
  const gui::Vec2 size = compact ? gui::Vec2{MARK_SIDE, MARK_SIDE} : gui::Vec2{LOGO_WIDTH, LOGO_HEIGHT};
  const std::string_view uri = compact ? icons::BRAND_MARK : dark ? icons::LOGO_LIGHT_INK : icons::LOGO;
  const auto [rect, r] = ui.allocate_exact_size(slot, gui::Sense::hover());
  const gui::Rect image = gui::Rect::from_min_size(rect.center() - size * 0.5F, size);
  widgets::support::paint_icon(ui, uri, image, gui::WHITE);
  widgets::support::report(r, gui::access::Role::Image, BRAND_TEXT);
}

// The left, right and top edges are left out by the resize band so that a press there can still
// resize the window. With a band of 5, a header 1000 wide gives an area from (5, 5) to (995, 48).
void header_drag_area(gui::Ui& ui, gui::Rect header) {
  const gui::Context& ctx = ui.ctx();
  const float band = widgets::resize_band(ctx);
  const gui::Rect area{{header.min.x + band, header.min.y + band}, {header.max.x - band, header.max.y}};
  // The pointer's alone: moving the window is the window system's keyboard business, not a Tab stop.
  const gui::Response drag =
      ui.interact(area, ui.id().with("palevo-launcher-header-drag"), gui::Sense{gui::Sense::CLICK | gui::Sense::DRAG});
  gui::access::with_node(ctx, drag.id(), [](gui::access::Node& node) { node.hidden = true; });

  const auto [pressed, held] = ctx.input([](const gui::InputState& in) {
    return std::pair{in.pointer.any_pressed(), in.pointer.any_down()};
  });
  // Cleared before the drag is looked at, so a fresh press starts without the flag even when the
  // previous release went unseen.
  if (pressed || !held) {
    auto dropped = ctx.data_mut([](gui::IdTypeMap& d) { return d.remove<bool>(HEADER_MOVE_FLAG_ID); });
    (void)dropped;
  }
  // A drag reports itself over many frames; the flag lets the first of them send the command and
  // holds back the rest until the button is released or pressed again.
  if ((drag.drag_started() || drag.dragged()) && held) {
    const bool moving =
        ctx.data_mut([](gui::IdTypeMap& d) { return d.get_temp<bool>(HEADER_MOVE_FLAG_ID).has_value(); });
    if (!moving) {
      auto replaced = ctx.data_mut([](gui::IdTypeMap& d) { return d.insert_temp(HEADER_MOVE_FLAG_ID, true); });
      (void)replaced;
      ctx.send_viewport_cmd(gui::viewport_command::StartDrag{});
    }
  }
  if (drag.double_clicked()) {
    // An unknown window state counts as not maximized, so the double click then maximizes.
    const bool maximized = ctx.input([](const gui::InputState& in) {
      const gui::ViewportInfo* v = in.raw.viewport();
      return v != nullptr && v->maximized.value_or(false);
    });
    ctx.send_viewport_cmd(gui::viewport_command::Maximized{!maximized});
  }
}

}  // namespace

// The caption is left out because it gives way before the logo does. With a switch 200 wide, the
// custom bar needs 200 + 120 + 139 + 174.56 = 633.56 points, and the inset one 72 + 200 + 120 +
// 174.56 = 566.56.
float needed_width(app::TitleBar bar, float switch_width) {
  return (bar == app::TitleBar::Inset ? INSET_ROOM : 0.0F) + switch_width + CONTROLS_ROOM +
         (bar == app::TitleBar::Custom ? WINDOW_BUTTONS_ROOM : 0.0F) + LOGO_SLOT;
}

// An exact fit keeps the logo, as the comparison is strict.
bool compact(app::TitleBar bar, std::optional<float> switch_width, float available) {
  return switch_width && needed_width(bar, *switch_width) > available;
}

// CAPTION_ROOM is the 1-point rule plus CAPTION_GAP (1 + 16 = 17), so the three must change
// together.
bool caption_fits(float available, float caption_width) { return available >= caption_width + CAPTION_ROOM; }

void Header::ui(gui::Ui& ui, settings::Settings& settings, app::Queues& queues, const app::Reports& reports,
                const app::Look& look, nightly::NightlyState& channel, app::Host& host) {
  namespace tr = i18n::translate;
  namespace hd = palevo_launcher_ui::header;
  const gui::Context& ctx = ui.ctx();
  const TitleBar bar = host.title_bar();
  const theme::Palette p = theme::palette(ctx);
  const gui::Rect whole = ui.available_rect_before_wrap();

  // An installed developer build keeps the switch up even with the setting off, so its page stays
  // within reach.
  const bool switch_shown =
      (settings.nightly_enabled && channel.available) ||
      std::ranges::any_of(channel.entries, [](const model::AppEntry& e) { return e.installed.has_value(); });
  const std::string_view stable = tr::t("Stable");
  const std::string_view developer = tr::t("Developer Builds");
  std::optional<float> switch_width;
  if (switch_shown) {
    switch_width = nightly::channel_label_width(ctx, stable) + nightly::channel_label_width(ctx, developer);
  } else {
    // Developer builds were turned off with none installed: the page can't stay.
    channel.channel = false;
    // A focus request still waiting is dropped too, or it would take the focus whenever the switch
    // came back.
    channel.focus_switch = false;
  }
  const bool compact = hd::compact(bar, switch_width, whole.width());

  if (bar != TitleBar::Native)
    hd::header_drag_area(ui, gui::Rect::from_min_size(whole.min, {whole.width(), hd::HEIGHT}));

  ui.allocate_ui_with_layout(
      {whole.width(), hd::HEIGHT}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& row) {
        // The widths in needed_width count no spacing between items, so it is zeroed here and in
        // the nested rows.
        row.spacing_mut().item_spacing.x = 0.0F;
        if (bar == TitleBar::Inset) row.add_space(hd::INSET_ROOM);
        hd::header_brand(row, compact, p.dark);
        row.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& end) {
          // The controls are added from right to left; this count marks where their Tab stops
          // begin, so that the call at the end can put just those in reading order.
          const std::size_t stops = ctx.focus_interest_count();
          end.spacing_mut().item_spacing.x = 0.0F;
          if (bar == TitleBar::Custom) {
            widgets::window_buttons(end, hd::HEIGHT);
            hd::header_rule(end, p.line);
          }
          const std::string_view settings_label = tr::t("Settings");
          if (widgets::nav_icon(end, icons::SETTINGS_ICON, settings_label, hd::HEIGHT).clicked()) {
            queues.open(Dialog{Dialog::Settings{}});
          }
          bell.ui(end, settings, reports, look, hd::HEIGHT);
          // The two gaps around the switch are the 24 points counted in CONTROLS_ROOM.
          if (switch_width) {
            end.add_space(hd::SWITCH_GAP);
            end.allocate_ui_with_layout(
                {*switch_width, hd::HEIGHT}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& cell) {
                  const gui::Response sw = nightly::channel_switch(cell, channel.channel, stable, developer, p);
                  // The exchange makes the request good for one frame; otherwise the switch would
                  // take the focus back again and again.
                  if (std::exchange(channel.focus_switch, false)) sw.request_focus();
                });
            end.add_space(hd::SWITCH_GAP);
          }
          end.with_layout(gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& rest) {
            rest.spacing_mut().item_spacing.x = 0.0F;
            const std::string_view caption = tr::t("Tovrin App Suite");
            const auto measured =
                widgets::caps(ctx, caption, theme::MONO, p.ink_muted, hd::CAPTION_SIZE, hd::CAPTION_SPACING);
            // Measured before anything is drawn, so a narrow window loses the rule together with
            // the caption. The return leaves this lambda alone, and the Tab stops are still put in
            // order below.
            if (!hd::caption_fits(rest.available_width(), measured->rect.width())) return;
            hd::header_rule(rest, p.line);
            rest.add_space(hd::CAPTION_GAP);
            widgets::hud(rest, caption, p.ink_muted);
          });
          widgets::stops_left_to_right(end, stops);
        });
      });
}

}  // namespace palevo_launcher_ui::header
