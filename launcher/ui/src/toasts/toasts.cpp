// Toasts: short messages in the window's bottom-right corner that go away by themselves or on a
// click.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/interact.hpp>
#include <gui/input_state.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "toasts/toasts.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::toasts {

namespace {

constexpr float TOAST_WIDTH = 380.0F;
constexpr gui::Vec2 TOAST_OFFSET{-20.0F, -46.0F};
// Over a dialog: from the top, below the window's header.
constexpr float TOAST_TOP_OVER_DIALOG = 56.0F;
constexpr float TOAST_GAP = 6.0F;
constexpr float TOAST_DOT = 6.0F;
constexpr float TOAST_TITLE_GAP = 2.0F;
// A toast of one row: its height before the column was first laid out.
constexpr float TOAST_ONE_ROW = 54.0F;
// The least width of a column beside a dialog, and the room kept between the two.
constexpr float TOAST_NARROWEST = 200.0F;
constexpr float TOAST_CLEARANCE = 12.0F;
constexpr std::chrono::milliseconds TOAST_REPAINT{250};
const gui::Id TOAST_AREA = gui::Id::make("palevo-launcher-toasts");

gui::Frame toast_frame(const theme::Palette& p) {
  gui::Frame frame;
  frame.fill = p.canvas;
  frame.stroke = {1.0F, p.line_strong};
  frame.shadow = gui::Shadow{{0, 8}, 24, 0, gui::Color32{0, 0, 0, static_cast<std::uint8_t>(p.dark ? 140 : 36)}};
  frame.inner_margin = gui::Margin{14.0F, 14.0F, 10.0F, 10.0F};
  return frame;
}

bool finite_rect(const gui::Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y) &&
         r.width() > 0.0F && r.height() > 0.0F;
}

bool apart(const gui::Rect& a, const gui::Rect& b) {
  return a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
}

// Where the toasts' column stands: its right corner (the top one with `top`, else the bottom one)
// and its width.
struct ToastPlace {
  gui::Pos2 corner;
  float width = TOAST_WIDTH;
  bool top = false;
};

gui::Rect column_at(const ToastPlace& at, float height) {
  const float top = at.top ? at.corner.y : at.corner.y - height;
  return {{at.corner.x - at.width, top}, {at.corner.x, top + height}};
}

// While a dialog shows, the column, `height` tall, stands apart from it where the window has room:
// at the window's bottom-right corner, below the dialog, above it, right of it or left of it.
std::optional<ToastPlace> toast_apart(gui::Rect screen, gui::Rect dialog, float height) {
  const gui::Pos2 corner = screen.max + TOAST_OFFSET;
  const gui::Rect keep{dialog.min - gui::Vec2{TOAST_CLEARANCE, TOAST_CLEARANCE},
                       dialog.max + gui::Vec2{TOAST_CLEARANCE, TOAST_CLEARANCE}};
  const float side = -TOAST_OFFSET.x;
  const float header = screen.min.y + TOAST_TOP_OVER_DIALOG;
  // The whole width first; a narrower column beside the dialog wraps its text onto more rows.
  const ToastPlace tried[] = {
      {corner, TOAST_WIDTH, false},
      {{corner.x, screen.max.y - side}, TOAST_WIDTH, false},
      {{corner.x, header}, TOAST_WIDTH, true},
      {corner, std::min(TOAST_WIDTH, corner.x - keep.max.x), false},
      {{keep.min.x, corner.y}, std::min(TOAST_WIDTH, keep.min.x - (screen.min.x + side)), false},
  };
  for (const ToastPlace& at : tried) {
    if (!(at.width >= TOAST_NARROWEST)) continue;
    const gui::Rect r = column_at(at, height);
    if (r.min.y < header - 1.0F || r.max.y > screen.max.y) continue;
    if (apart(r, keep)) return at;
  }
  return std::nullopt;
}

// A dialog that leaves the window no room beside it (a sheet the size of the window) has the
// column inside it, on the first place clear of its widgets (its title and its controls, from the
// top right corner down, then across), else at that corner.
ToastPlace toast_inside(gui::Rect dialog, float height, std::span<const gui::Rect> widgets) {
  const float side = -TOAST_OFFSET.x;
  const float width = std::clamp(dialog.width() - 2.0F * side, 0.0F, TOAST_WIDTH);
  const ToastPlace corner{{dialog.max.x - side, dialog.min.y + side}, width, true};
  const auto clear = [&](const ToastPlace& at) {
    const gui::Rect r = column_at(at, height);
    const gui::Rect keep{r.min - gui::Vec2{TOAST_GAP, TOAST_GAP}, r.max + gui::Vec2{TOAST_GAP, TOAST_GAP}};
    return std::ranges::all_of(widgets, [&](const gui::Rect& w) { return apart(keep, w); });
  };
  constexpr float STEP = 8.0F;
  for (const float right : {dialog.max.x - side, dialog.center().x + width * 0.5F, dialog.min.x + side + width}) {
    for (float top = dialog.min.y + side; top + height <= dialog.max.y - side; top += STEP) {
      const ToastPlace at{{right, top}, width, true};
      if (clear(at)) return at;
    }
  }
  return corner;
}

// This pass's widgets drawn over the dialog's rectangle above the page, but the toasts' own: what
// the column must leave uncovered. The dialog's own frame and body, as large as it, do not count.
std::span<const gui::Rect> dialog_widgets(const gui::Context& ctx, gui::Rect dialog) {
  // Kept between frames: a frame with a toast over a dialog reuses its room.
  thread_local std::vector<gui::Rect> out;
  out.clear();
  const float whole = dialog.width() * dialog.height();
  ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return;
    const gui::WidgetRects& widgets = vs->interaction.this_pass;
    for (const gui::LayerId layer : widgets.layers()) {
      if (layer.order != gui::Order::Foreground || layer.id == TOAST_AREA) continue;
      for (const gui::WidgetRect& w : widgets.layer(layer)) {
        const gui::Rect r = w.rect.intersect(dialog);
        if (!(r.width() > 0.0F && r.height() > 0.0F) || r.width() * r.height() > whole * 0.25F) continue;
        out.push_back(r);
      }
    }
  });
  return out;
}

}  // namespace

void take_toasts(std::vector<app::Toast>& toasts, std::vector<app::QueuedToast>& queue, double now) {
  for (auto& [text, kind, app] : queue) {
    // The oldest goes first, so that the list never holds more than it shows.
    if (toasts.size() >= app::MAX_TOASTS) toasts.erase(toasts.begin());
    toasts.push_back({std::move(text), now + (kind == app::ToastKind::Error ? ERROR_LIFETIME : INFO_LIFETIME), kind,
                      std::move(app)});
  }
  queue.clear();
  std::erase_if(toasts, [&](const app::Toast& toast) { return !(toast.expires > now); });
}

void Toasts::show(const gui::Context& ctx, app::Queues& queues, const app::OpenDialog& open) {
  const auto [now, screen] = ctx.input([](const gui::InputState& in) { return std::pair{in.time, in.screen_rect}; });
  const std::optional<gui::Rect> modal = open.modal_rect;
  take_toasts(shown, queues.toast_queue, now);
  if (shown.empty()) return;
  ctx.request_repaint_after(TOAST_REPAINT);

  // The callbacks capture one pointer each, so std::function holds them without allocating.
  struct Column {
    const std::vector<app::Toast>& toasts;
    const theme::Palette p;
    std::optional<std::size_t> dismissed;
    float width = TOAST_WIDTH;
  } column_state{shown, theme::palette(ctx), std::nullopt};
  struct Row {
    const app::Toast& toast;
    std::string_view text;
    const theme::Palette& p;
    float height;
  };
  // Over a dialog the column goes above the backdrop, where it is seen and takes its click (beneath
  // it, it would be covered and out of reach), apart from the dialog where the window has room.
  const bool over_dialog = ctx.top_modal_layer().has_value();
  if (over_dialog) ctx.move_to_top(gui::LayerId{gui::Order::Foreground, TOAST_AREA});
  const float height = ctx.area_state(TOAST_AREA)
                           .and_then([](const gui::AreaState& a) { return a.size; })
                           .value_or(gui::Vec2{0.0F, TOAST_ONE_ROW})
                           .y;
  ToastPlace place{screen.max + TOAST_OFFSET, TOAST_WIDTH, false};
  if (over_dialog && modal && finite_rect(*modal)) {
    const auto beside = toast_apart(screen, *modal, height);
    place = beside ? *beside : toast_inside(*modal, height, dialog_widgets(ctx, *modal));
  }
  column_state.width = place.width;
  gui::Area(TOAST_AREA)
      .order(gui::Order::Foreground)
      .movable(false)
      .pivot({1.0F, place.top ? 0.0F : 1.0F})
      .fixed_pos(place.corner)
      .show(ctx, [c = &column_state](gui::Ui& column) {
        const theme::Palette& p = c->p;
        column.set_min_width(c->width);
        column.set_max_width(c->width);
        column.spacing_mut().item_spacing.y = TOAST_GAP;
        const float row_height = column.spacing().interact_size.y;
        for (std::size_t i = 0; i < c->toasts.size(); ++i) {
          const app::Toast& toast = c->toasts[i];
          const Row row_state{toast, i18n::translate::msg_frame(toast.text), p, row_height};
          const auto shown = toast_frame(p).show(column, [r = &row_state](gui::Ui& inner) {
            inner.set_min_width(inner.available_width());
            inner.allocate_ui_with_layout(
                {inner.available_width(), r->height}, gui::Layout::left_to_right(gui::Align::Center),
                [r](gui::Ui& row) {
                  row.set_min_height(r->height);
                  const auto [dot, unused] = row.allocate_exact_size({TOAST_DOT, TOAST_DOT}, gui::Sense::hover());
                  (void)unused;
                  row.painter().rect_filled(dot, {}, r->toast.kind == app::ToastKind::Error ? r->p.bad : r->p.good);
                  const gui::FontId body = row.style().font_of(gui::TextStyle::body());
                  if (r->toast.app.empty()) {
                    widgets::support::wrapped_label(row, r->text, body, r->p.ink);
                    return;
                  }
                  // The app's name leads, as the toast's title.
                  row.vertical([r, &body](gui::Ui& lines) {
                    lines.spacing_mut().item_spacing.y = TOAST_TITLE_GAP;
                    widgets::support::wrapped_label(lines, r->toast.app, {body.size, theme::family(theme::SEMIBOLD)},
                                                    r->p.ink_strong);
                    widgets::support::wrapped_label(lines, r->text, body, r->p.ink);
                  });
                });
          });
          const gui::Response r = column.interact(shown.response.rect(), TOAST_AREA.with(i), gui::Sense::click());
          widgets::support::report_button(
              r, toast.app.empty() ? row_state.text
                                   : i18n::translate::fmt_frame(i18n::translate::t("{app}: {message}"),
                                                                {{"app", toast.app}, {"message", row_state.text}}));
          if (r.clicked()) c->dismissed = i;
        }
      });
  const std::optional<std::size_t> dismissed = column_state.dismissed;
  if (dismissed) shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(*dismissed));
}

}  // namespace palevo_launcher_ui::toasts
