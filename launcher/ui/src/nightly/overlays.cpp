// The nightly channel's overlay above every page: the footer's "Check details" button with the popup
// that lists what needs attention.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/focus.hpp>
#include <gui/memory.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "nightly/overlays.hpp"
#include "nightly/page.hpp"
#include "nightly/texts.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "widgets/caps.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::nightly {

namespace {

// The two side constants belong together: 12 is the 6-point edge taken twice, so a popup at its
// full allowed width still fits between both edges.
constexpr float POPUP_SIDE_ROOM = 12.0F;
constexpr float POPUP_MAX_WIDTH = 560.0F;
// The 38 points are the 6-point gap over the trigger, the frame's 26 points of vertical margin and
// 6 points left free at the top. Changing the gap or the margins means changing this sum too.
constexpr float POPUP_TOP_ROOM = 38.0F;
constexpr float POPUP_EDGE = 6.0F;

}  // namespace

// Works on plain rectangles with no interface state. With content from 0 to 800 and a trigger at x
// 700, y 560, the width is min(788, 560) = 560, the height 560 - 38 = 522, and the left edge is
// pulled back from 700 to 800 - 6 - 560 = 234.
std::optional<PopupPlace> details_popup_place(gui::Rect content, gui::Rect trigger) {
  PopupPlace place;
  place.width = std::min(content.width() - POPUP_SIDE_ROOM, POPUP_MAX_WIDTH);
  place.max_height = (trigger.min.y - content.min.y) - POPUP_TOP_ROOM;
  // Written as negated comparisons so that a NaN size is turned down as well. The width has to
  // pass 30 because the popup takes 30 points of side margin from it for the inner width.
  if (!(place.width > 30.0F) || !(place.max_height > 0.0F)) return std::nullopt;
  const float lowest = content.min.x + POPUP_EDGE;
  const float highest = content.max.x - POPUP_EDGE - place.width;
  // The popup lines up with the trigger's left edge unless it would cross the right limit, then
  // the left limit is applied. Since the width leaves 12 points free, the right limit is not below
  // the left one.
  place.left = std::max(lowest, std::min(trigger.min.x, highest));
  return place;
}

namespace {

namespace tr = i18n::translate;

// One id serves as the key of the open state and as the id of the drawn area, so opening, closing
// and drawing refer to the same popup.
const gui::Id DETAILS_POPUP_ID = gui::Id::make("palevo-launcher-nightly-check-details");
// Key of a temporary flag that means "opened, but keyboard focus not handed over yet". It outlives
// the frame because the popup may have no focusable widget to offer in its first pass.
const gui::Id DETAILS_FOCUS_FIRST_ID = DETAILS_POPUP_ID.with("focus-first");

constexpr float OVERLAY_HEADING_SIZE = 22.0F;
// Compared with the list's inner width, not the popup's outer one. At the full 560 points the
// inner width is 530, so rows split and the name column gets 530 * 0.56 = 296.8.
constexpr float POPUP_ROW_SPLIT_WIDTH = 440.0F;
constexpr float POPUP_NAME_SHARE = 0.56F;
constexpr std::size_t POPUP_ROWS = 12;
constexpr float POPUP_GAP = 6.0F;
constexpr float TRIGGER_PADDING = 4.0F;
constexpr float TRIGGER_ICON = 8.0F;

// Only the alpha depends on the theme: 140 of 255 on dark, 36 on light, as a black shadow needs
// more strength to show against a dark page.
gui::Shadow overlay_shadow(const theme::Palette& p) {
  return gui::Shadow{{0, 8}, 24, 0, gui::Color32{0, 0, 0, static_cast<std::uint8_t>(p.dark ? 0x8c : 0x24)}};
}

gui::Frame overlay_frame(const theme::Palette& p, gui::Margin margin) {
  gui::Frame frame;
  frame.fill = p.canvas;
  frame.stroke = {1.0F, p.line_strong};
  frame.shadow = overlay_shadow(p);
  frame.inner_margin = margin;
  return frame;
}

// Takes the key out of the viewport's input, which needs write access to the context. Several
// presses within one frame still give a single true.
bool consume_plain_key(const gui::Context& ctx, gui::Key key) {
  return ctx.write([&](gui::ContextState& s) { return s.viewport().input.count_and_consume_key(gui::Modifiers{}, key); }) > 0;
}

// A dot in the problem's colour, then its text, on a row of the interaction height.
void popup_problem_line(gui::Ui& ui, const nightly::ProblemLine& problem, const std::optional<std::string>& error) {
  const gui::FontId small = ui.style().font_of(gui::TextStyle::small());
  // A lone space is laid out just to learn the line height of the small font; the result is not
  // painted.
  const float line = gui::layout(ui.ctx(), gui::LayoutJob::single_line(" ", small, problem.color))->rect.height();
  ui.allocate_ui_with_layout({ui.available_width(), ui.spacing().interact_size.y},
                             gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& row) {
                               // The dot is sized from the text, so it scales with the font: a
                               // 16-point line gives an 8-point square and a circle of radius 4.
                               const float d = line * 0.5F;
                               auto [rect, dot] = row.allocate_exact_size({d, d}, gui::Sense::hover());
                               (void)dot;
                               row.painter().circle_filled(rect.center(), d * 0.5F, problem.color);
                               // The status's own error, when there is one, takes the place of the
                               // general problem text. The string is built once so that the drawn
                               // and the reported text can't differ.
                               const std::string text = error ? tr::msg(*error) : std::string(problem.text);
                               const gui::Response said = row.add(gui::Label(gui::RichText(text).with_color(problem.color)).wrap());
                               widgets::support::report_label(said, text);
                             });
}

// The popup's contents: notices, the channel's failure and each app with a problem.
void check_details(gui::Ui& ui, const nightly::NightlyState& channel, float width, float max_height) {
  // One time is read for the whole list, so hiding, problem detection and the shown times agree
  // within a frame.
  const std::int64_t now = channel.now();
  const theme::Palette p = theme::palette(ui.ctx());
  const gui::FontId body_font = ui.style().font_of(gui::TextStyle::body());
  const float row_unit = gui::layout(ui.ctx(), gui::LayoutJob::single_line(" ", body_font, p.ink))->rect.height() +
                         ui.spacing().item_spacing.y;
  // Twelve rows at most, or less when the room above the trigger is smaller: with a 24-point row
  // the cap is 288 points, but a max_height of 200 wins.
  const float list_height = std::min(max_height, static_cast<float>(POPUP_ROWS) * row_unit);
  // With the list focused, the arrows scroll it by a row and the page keys by its height; they
  // don't move focus out of it.
  const gui::Id keys_id = ui.id().with("nightly-check-details-keys");
  gui::ScrollArea area = gui::ScrollArea::vertical();
  if (ui.ctx().has_focus(keys_id)) {
    ui.ctx().set_focus_lock_filter(keys_id, gui::EventFilter{.vertical_arrows = true});
    const auto presses = [&](gui::Key key) {
      return static_cast<float>(ui.ctx().input([&](const gui::InputState& in) { return in.num_presses(key); }));
    };
    // Opposite keys cancel out: two ArrowDown presses and one ArrowUp in a frame move the list by
    // one row.
    const float step = (presses(gui::Key::ArrowDown) - presses(gui::Key::ArrowUp)) * row_unit +
                       (presses(gui::Key::PageDown) - presses(gui::Key::PageUp)) * list_height;
    // The offset is forced only on a key press. Setting it in every frame would override scrolling
    // done by other means.
    if (step != 0.0F) {
      // This is the offset stored at the end of this function in the previous frame, as the scroll
      // area hasn't run yet in this one.
      const float offset =
          ui.ctx().data_mut([&](auto& data) { return data.template get_temp_mut_or_default<float>(keys_id); });
      // Clamped at the top: from offset 10, one ArrowUp of 24 points goes to 0 and not to -14.
      area.vertical_scroll_offset(std::max(0.0F, offset + step));
    }
  }
  const gui::ScrollAreaOutput shown =
      area.id_salt("nightly-check-details").max_height(list_height).show(ui, [&](gui::Ui& list) {
        list.set_min_width(width);
        // The flag leaves out a notice whose reason equals the problem in that app's status, which
        // the app's own row can show.
        storage_notices(list, channel, true);
        // Tells whether a separator goes before the next app. It is set by a non-empty notice
        // list, by the failure line or by an earlier app, so an app with nothing before it gets no
        // line.
        bool drawn = !channel.notices.empty();
        if (channel.last_failure) {
          widgets::support::heard_label(
              list, gui::RichText(nightly::nightly_failure(channel.last_failure->first, channel.last_failure->second,
                                                           tr::t("{app} developer build: {reason}"))));
          drawn = true;
        }
        for (const model::AppEntry& e : channel.entries) {
          // All the skips come before the separator is drawn, so an app that is left out leaves no
          // stray line behind.
          if (channel.is_hidden_uncatalogued(e, now)) continue;
          const auto status = channel.statuses.find(std::string(e.app->id));
          if (status == channel.statuses.end()) continue;
          const auto problem = nightly::check_problem(e, status->second, now, p);
          if (!problem) continue;
          if (drawn) {
            list.add_space(4);
            const float y = list.cursor().min.y;
            list.painter().line_segment({list.max_rect().min.x, y}, {list.max_rect().max.x, y},
                                        list.visuals().widgets.noninteractive.bg_stroke);
          }
          drawn = true;
          // Both layouts below call this one block, so the heading and the problem line stay the
          // same whether or not the row is split.
          const auto block = [&](gui::Ui& at) {
            widgets::support::heard_label(
                at, widgets::heading(std::string(e.app->name), p.ink_strong, OVERLAY_HEADING_SIZE), false);
            popup_problem_line(at, *problem, status->second.problem);
          };
          // Without either time the right column would be empty, so such an app keeps the full
          // width even in a wide popup.
          const bool has_times = status->second.last_verified || status->second.last_attempt;
          const float room = list.available_width();
          if (room >= POPUP_ROW_SPLIT_WIDTH && has_times) {
            list.horizontal_top([&](gui::Ui& row) {
              const float left = room * POPUP_NAME_SHARE;
              row.allocate_ui_with_layout({left, 0.0F}, gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& col) {
                // Minimum and maximum are both set so that a short name doesn't shrink the column
                // and the times start at the same x in every split row.
                col.set_min_width(left);
                col.set_max_width(left);
                block(col);
              });
              row.vertical([&](gui::Ui& col) { nightly::nightly_status_times(col, status->second, now); });
            });
          } else {
            block(list);
            nightly::nightly_status_times(list, status->second, now);
          }
        }
      });
  // Saved after the area has run, so the next key press starts from where the list really is,
  // however it was scrolled.
  ui.ctx().data_mut([&](auto& data) { data.template get_temp_mut_or_default<float>(keys_id) = shown.state.offset.y; });
  (void)ui.interact(shown.inner_rect, keys_id, gui::Sense::focusable_noninteractive());
}

}  // namespace

// Measures first, claims the space, then paints by the response's state. The caller hands the
// returned response to the popup, which uses its place, clicks and focus.
gui::Response check_details_trigger(gui::Ui& ui) {
  const std::string label(tr::t("Check details"));
  const gui::FontId font = ui.style().font_of(gui::TextStyle::button());
  // The colour here is a filler: the size is needed before the response exists, and only the
  // response tells which visuals apply. Painting overrides it.
  const auto galley = gui::layout(ui.ctx(), gui::LayoutJob::single_line(label, font, gui::Color32{}));
  const float gap = ui.spacing().icon_spacing;
  // For an 80-point label and a gap of 4 this gives 80 + 4 + 8 + 2 * 4 = 100 points.
  const gui::Vec2 size{galley->rect.width() + gap + TRIGGER_ICON + 2.0F * TRIGGER_PADDING,
                       std::max(galley->rect.height(), ui.spacing().interact_size.y)};
  auto [rect, response] = ui.allocate_exact_size(size, gui::Sense::click());
  if (ui.is_visible()) {
    const gui::WidgetVisuals& v = ui.widget_visuals(response);
    // Fill and border appear only under the pointer or while pressed; otherwise the button looks
    // like plain text with an arrow.
    if (response.hovered() || response.is_pointer_button_down_on()) {
      ui.painter().add(gui::Shape{gui::shape::Rect{
          .rect = rect, .fill = v.weak_bg_fill, .stroke = v.bg_stroke, .stroke_kind = gui::StrokeKind::Inside}});
    }
    const gui::Color32 color = v.text_color();
    const float text_x = rect.min.x + TRIGGER_PADDING;
    ui.painter().galley_with_override_text_color({text_x, rect.center().y - galley->rect.height() * 0.5F}, galley, color);
    const gui::Pos2 c{text_x + galley->rect.width() + gap + TRIGGER_ICON * 0.5F, rect.center().y};
    // A fully transparent text colour also drops the stroke width to zero, so the arrow vanishes
    // along with the label.
    const gui::Stroke stroke{color.a == 0 ? 0.0F : 1.2F, color};
    // Two strokes meet at the top, since y grows downwards: a 6 by 3 point arrow that points up,
    // to where the popup opens.
    ui.painter().line_segment({c.x - 3.0F, c.y + 1.5F}, {c.x, c.y - 1.5F}, stroke);
    ui.painter().line_segment({c.x, c.y - 1.5F}, {c.x + 3.0F, c.y + 1.5F}, stroke);
  }
  // Stands outside the visibility test, so the button keeps its reported name when it isn't
  // painted.
  widgets::support::report_button(response, label);
  return response;
}

// Meant to run in every frame, even with no popup open. It settles the keys and closing conditions
// first, then the trigger's click, then draws, and last checks for a click outside; the trigger's
// expanded state is written from the final result.
void Overlays::check_details_popup(const gui::Context& ctx, const settings::Settings& settings,
                                   const app::OpenDialog& opened, const app::View& view,
                                   const nightly::NightlyState& channel, const gui::Response* trigger, bool bell_open) {
  if (trigger == nullptr) {
    // With no trigger there is nothing to anchor to and no access node to update, so this returns
    // before the pointer is used.
    gui::popup::close(ctx, DETAILS_POPUP_ID);
    return;
  }
  const gui::Rect content = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
  const auto place = nightly::details_popup_place(content, trigger->rect());
  const bool may_stay = place && channel.channel && settings.nightly_enabled && channel.available && !opened.dialog &&
                        !view.details_app && !bell_open;
  // The order of the tests matters: Escape is consumed only when an open popup will use it, and
  // otherwise stays in the input for other handlers.
  if (may_stay && gui::popup::is_open(ctx, DETAILS_POPUP_ID) && consume_plain_key(ctx, gui::Key::Escape)) {
    gui::popup::close(ctx, DETAILS_POPUP_ID);
    // The focused widget may be inside the popup that is going away, so focus goes back to the
    // button that opened it.
    trigger->request_focus();
  }
  // Tab is only read here and not consumed, so it closes the popup without being taken from the
  // rest of the input.
  if (gui::popup::is_open(ctx, DETAILS_POPUP_ID) &&
      ctx.input([](const gui::InputState& in) { return in.key_pressed(gui::Key::Tab); })) {
    gui::popup::close(ctx, DETAILS_POPUP_ID);
  }
  if (!may_stay) {
    gui::popup::close(ctx, DETAILS_POPUP_ID);
  } else {
    if (trigger->clicked()) {
      trigger->request_focus();
      gui::popup::toggle(ctx, DETAILS_POPUP_ID);
      // This local hides the `opened` parameter within the block and holds the popup's state after
      // the toggle. A click that closes the popup stores false and so drops a focus request still
      // pending.
      const bool opened = gui::popup::is_open(ctx, DETAILS_POPUP_ID);
      ctx.data_mut([&](gui::IdTypeMap& d) { d.get_temp_mut_or_default<bool>(DETAILS_FOCUS_FIRST_ID) = opened; });
    }
    if (gui::popup::is_open(ctx, DETAILS_POPUP_ID)) {
      const theme::Palette p = theme::palette(ctx);
      // The 30 points are the frame's left and right margins of 15 each.
      const float inner = place->width - 30.0F;
      // The pivot makes the fixed position the popup's bottom-left corner, so its lower edge stays
      // 6 points above the trigger while the height follows the contents.
      const gui::Area area = gui::Area(DETAILS_POPUP_ID)
                                 .order(gui::Order::Foreground)
                                 .fixed_pos({place->left, trigger->rect().min.y - POPUP_GAP})
                                 .pivot(gui::Align2{0.0F, 1.0F});
      const auto shown = area.show(ctx, [&](gui::Ui& ui) {
        // The popup grows upward from the trigger: its room is the height above it, not what is
        // left below the place it had in the last frame.
        ui.set_max_rect(gui::Rect::from_min_size(ui.max_rect().min, {place->width, place->max_height + 26.0F}));
        // The 1-point border is drawn inside the frame's rectangle: 14 and 12 points stay clear within it.
        overlay_frame(p, gui::Margin{15.0F, 15.0F, 13.0F, 13.0F}).show(ui, [&](gui::Ui& body) {
          body.set_min_width(inner);
          body.set_max_width(inner);
          check_details(body, channel, inner, place->max_height);
        });
      });
      ctx.move_to_top(area.layer());
      // As in a menu, keys go into the popup from its opening: to its first keyboard target,
      // passing over scroll bars; asked again until one is shown (not in the sizing pass).
      if (ctx.data_mut([](gui::IdTypeMap& d) { return d.get_temp_mut_or_default<bool>(DETAILS_FOCUS_FIRST_ID); })) {
        const gui::WidgetRects widgets = ctx.widget_rects();
        for (const auto& apps : widgets.layer(area.layer())) {
          if (apps.sense.is_focusable() && !apps.sense.senses_drag() && apps.enabled && apps.visible) {
            ctx.request_focus(apps.id);
            // Cleared only once a target was found; until then the flag stays set and the next
            // frame searches again.
            ctx.data_mut([](gui::IdTypeMap& d) { d.get_temp_mut_or_default<bool>(DETAILS_FOCUS_FIRST_ID) = false; });
            break;
          }
        }
      }
      const auto click = ctx.input([](const gui::InputState& in) -> std::optional<gui::Pos2> {
        if (in.pointer.any_click()) return in.pointer.interact_pos();
        return std::nullopt;
      });
      // The trigger is excluded because its click was already handled by the toggle above: without
      // this, the click that opens the popup would close it in the same frame.
      if (click && !trigger->rect().contains(*click) && !shown.response.rect().contains(*click)) {
        gui::popup::close(ctx, DETAILS_POPUP_ID);
      }
    }
  }
  // Asked again here, after every step that can close the popup, so the access node doesn't report
  // a state that ended in this frame.
  const bool open = gui::popup::is_open(ctx, DETAILS_POPUP_ID);
  gui::access::with_node(ctx, trigger->id(), [&](gui::access::Node& node) { node.expanded = open; });
}

}  // namespace palevo_launcher_ui::nightly
