// Toasts: short messages in the window's bottom-right corner that go away by themselves or on a
// click.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <gui/containers.hpp>
#include <gui/context.hpp>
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

// Where the toasts' column stands (its top-right corner over a dialog, else its bottom-right) and
// how wide it is.
struct ToastPlace {
  gui::Pos2 corner;
  float width = TOAST_WIDTH;
};

ToastPlace toast_place(gui::Rect screen, std::optional<gui::Rect> dialog, bool over_dialog) {
  if (!over_dialog) return {screen.max + TOAST_OFFSET, TOAST_WIDTH};
  ToastPlace place{{screen.max.x + TOAST_OFFSET.x, screen.min.y + TOAST_TOP_OVER_DIALOG}, TOAST_WIDTH};
  if (!dialog || !std::isfinite(dialog->min.y) || !std::isfinite(dialog->max.x) || !(dialog->width() > 0.0F))
    return place;
  // Inside the dialog it answers, by the window's own margin, and no wider than the dialog leaves.
  const float inset = -TOAST_OFFSET.x;
  place.corner.x = std::min(place.corner.x, dialog->max.x - inset);
  place.corner.y = std::max(place.corner.y, dialog->min.y + inset);
  place.width = std::clamp(dialog->width() - 2.0F * inset, 0.0F, TOAST_WIDTH);
  return place;
}

}  // namespace

void take_toasts(std::vector<app::Toast>& toasts, std::vector<std::pair<std::string, app::ToastKind>>& queue,
                 double now) {
  for (auto& [text, kind] : queue) {
    // The oldest goes first, so that the list never holds more than it shows.
    if (toasts.size() >= app::MAX_TOASTS) toasts.erase(toasts.begin());
    toasts.push_back({std::move(text), now + (kind == app::ToastKind::Error ? ERROR_LIFETIME : INFO_LIFETIME), kind});
  }
  queue.clear();
  std::erase_if(toasts, [&](const app::Toast& toast) { return !(toast.expires > now); });
}

void Toasts::show(const gui::Context& ctx, app::WindowState& w) {
  const auto [now, screen] = ctx.input([](const gui::InputState& in) { return std::pair{in.time, in.screen_rect}; });
  const std::optional<gui::Rect> modal = std::exchange(w.modal_rect, std::nullopt);
  take_toasts(shown, w.toast_queue, now);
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
  // A toast answering a press in a dialog shows over the dialog, where the person looks, and takes
  // its click there (beneath the backdrop it would be covered and out of reach); it stands at the
  // top, clear of the buttons along the dialog's foot.
  const bool over_dialog = ctx.top_modal_layer().has_value();
  if (over_dialog) ctx.move_to_top(gui::LayerId{gui::Order::Foreground, TOAST_AREA});
  const ToastPlace place = toast_place(screen, modal, over_dialog);
  column_state.width = place.width;
  gui::Area(TOAST_AREA)
      .order(gui::Order::Foreground)
      .movable(false)
      .pivot({1.0F, over_dialog ? 0.0F : 1.0F})
      .fixed_pos(place.corner)
      .show(ctx, [c = &column_state](gui::Ui& column) {
        const theme::Palette& p = c->p;
        column.set_min_width(c->width);
        column.set_max_width(c->width);
        column.spacing_mut().item_spacing.y = TOAST_GAP;
        const float row_height = column.spacing().interact_size.y;
        for (std::size_t i = 0; i < c->toasts.size(); ++i) {
          const Row row_state{c->toasts[i], i18n::translate::msg_frame(c->toasts[i].text), p, row_height};
          const auto shown = toast_frame(p).show(column, [r = &row_state](gui::Ui& inner) {
            inner.set_min_width(inner.available_width());
            inner.allocate_ui_with_layout({inner.available_width(), r->height},
                                          gui::Layout::left_to_right(gui::Align::Center), [r](gui::Ui& row) {
                                            row.set_min_height(r->height);
                                            const auto [dot, unused] =
                                                row.allocate_exact_size({TOAST_DOT, TOAST_DOT}, gui::Sense::hover());
                                            (void)unused;
                                            row.painter().rect_filled(
                                                dot, {}, r->toast.kind == app::ToastKind::Error ? r->p.bad : r->p.good);
                                            widgets::support::wrapped_label(row, r->text, row.style().font_of(gui::TextStyle::body()), r->p.ink);
                                          });
          });
          const gui::Response r = column.interact(shown.response.rect(), TOAST_AREA.with(i), gui::Sense::click());
          widgets::support::report_button(r, row_state.text);
          if (r.clicked()) c->dismissed = i;
        }
      });
  const std::optional<std::size_t> dismissed = column_state.dismissed;
  if (dismissed) shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(*dismissed));
}

}  // namespace palevo_launcher_ui::toasts
