#include "tovrin_ui_contract/contract/items/hooks.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>

#include <tovrin_behavior/scroll.hpp>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::contract::items::hooks {

namespace {

constexpr std::string_view ROWS_BAR = "items_scroll";

// A NaN offset from a bar or a reveal leaves the offset as it was.
void hooks_take_offset(double& o, std::optional<double> v) {
  if (v && !std::isnan(*v)) o = *v;
}

}  // namespace

void middle_mark(gui::Ui& ui, const primitives::auto_scroll_mark::AutoScrollMark& look,
                 std::optional<gui::Pos2> anchor, gui::Rect viewport) {
  if (!anchor) return;
  const gui::Painter painter = ui.painter().with_clip_rect(viewport);
  for (auto& shape : look.shapes(*anchor)) painter.add(std::move(shape));
}

Scrolled scroll_rows(const gui::Context& ctx, const ScrollInput& in, tovrin_behavior::geom::Rect view,
                     bool handles_moves, double offset, double largest) {
  if (largest < 0.0) tovrin_log::fatal("tovrin_ui", "the largest scroll offset of a collection is never negative");
  Scrolled out;
  double o = offset;
  for (const BarResult& bar : in.bars) {
    if (bar.part != ROWS_BAR) continue;
    if (bar.dragged) {
      hooks_take_offset(o, bar.dragged);
    } else if (bar.clicked && in.intents != nullptr &&
               in.intents->access_click(tovrin_behavior::part::PartKey(ROWS_BAR))) {
      hooks_take_offset(o, bar.clicked);
    }
    break;
  }
  const bool measuring = in.measuring || runtime::measure::depth(ctx) > 0;
  auto split = steps::scroll_owner::scroll_and_fallback_moves(ctx, in.collection, measuring);
  std::vector<QueuedMove> moves = std::move(split.regular);
  moves.insert(moves.end(), split.fallback.begin(), split.fallback.end());
  const double t = view.min.y;
  const double b = view.max.y;
  const double h = b - t;
  for (const QueuedMove& m : moves) {
    if (!handles_moves) {
      out.left_over.push_back(m);
      continue;
    }
    const auto jumped = tovrin_behavior::scroll::jump({0.0, largest + h, o, o + h}, m.move);
    if (jumped) {
      hooks_take_offset(o, jumped->first);
    } else {
      out.left_over.push_back(m);
    }
  }
  if (handles_moves) {
    const auto target = measuring ? steps::scroll_owner::peek_reveal(ctx, in.collection)
                                  : steps::scroll_owner::take_reveal(ctx, in.collection);
    if (target) {
      const double y0 = target->min.y;
      const double y1 = target->max.y;
      double s = 0.0;
      if (t >= b || (y0 <= t && y1 >= b)) {
        s = 0.0;
      } else if (y0 < t) {
        s = y0 - t;
      } else if (y1 > b) {
        s = y1 - b;
      }
      if (!std::isnan(s)) o += s;
      if (!measuring) {
        const float fs = static_cast<float>(std::isnan(s) ? 0.0 : s);
        out.reveal = tovrin_behavior::geom::Rect{{target->min.x, std::max(target->min.y - fs, view.min.y)},
                                                 {target->max.x, std::min(target->max.y - fs, view.max.y)}};
      }
    }
  }
  out.offset = std::clamp(o, 0.0, largest);
  return out;
}

std::pair<std::optional<RenameEvent>, bool> rename_input(const gui::Context& ctx, const RenameField& field,
                                                         std::uint8_t intent_mode, RenameFlags& flags) {
  if (!flags.focus_requested) {
    runtime::focus::request_now(ctx, runtime::focus::policy::bare(field.id));
    flags.focus_requested = true;
  }
  std::optional<RenameEvent> found;
  for (auto it = field.events.rbegin(); it != field.events.rend(); ++it) {
    if (std::holds_alternative<RenameEvent::Commit>(it->kind) || std::holds_alternative<RenameEvent::Cancel>(it->kind)) {
      found = *it;
      break;
    }
  }
  const auto focused = runtime::focus::focused_stop(ctx);
  const bool has_focus = focused && focused->id == field.id;
  if (found) flags.still_focused = has_focus;
  runtime::keys::claims::hold_escape(ctx, field.id);
  bool cancel = false;
  if (field.events.empty() && has_focus) {
    auto intents = runtime::keys::intents::intents_of(ctx, field.id, intent_mode);
    for (auto& [intent, taken] : intents.items) {
      if (taken || !std::holds_alternative<tovrin_behavior::intent::Intent::Dismiss>(intent.kind)) continue;
      taken = true;
      cancel = true;
      break;
    }
    runtime::keys::intents::settle(ctx, field.id, intents);
  }
  return {std::move(found), cancel};
}

}  // namespace tovrin_ui_contract::contract::items::hooks
