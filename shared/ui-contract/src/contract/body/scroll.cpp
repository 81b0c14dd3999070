// Scroll bars of a body, clamping of its offsets, and the pass's queue of scroll jumps.
#include "tovrin_ui_contract/contract/body/scroll.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <tovrin_log/log.hpp>
#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "runtime/toolkit/access_actions.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

constexpr std::string_view JUMP_TARGET = "tovrin_ui::rerun";

// Limits one offset to the range from 0 to content minus view. Content of 900 in a view of 300
// allows up to 600, so a wanted 750 gives 600; content shorter than the view allows only 0.
double scroll_clamp(double want, double content, double view) {
  const double most = std::max(content - view, 0.0);
  if (!(want > 0.0)) return 0.0;  // negative or NaN
  // `std::max` hands back its first argument when that is NaN, so a NaN extent gets this far and
  // has to be turned into 0 here.
  return std::min(want, std::isnan(most) ? 0.0 : most);
}

// Queueing and taking a jump both read this counter, which is what lets `Jumps` judge an entry's
// age by subtraction-free comparison.
std::uint64_t scroll_frame(const gui::Context& ctx) {
  return ctx.cumulative_frame_nr_for(runtime::toolkit::pass::current_viewport(ctx));
}

}  // namespace

// Builds up to two bars from the offsets and content size held in `scroll`, vertical before
// horizontal. The result stays empty when bars are switched off or when neither the props nor the
// overlay asks for scrolling.
scroll::Bars BodyHooks::scroll_geometry(gui::Rect view, bool rtl, const Tokens& tokens) const {
  const ContainerProps& p = *props;
  scroll::Bars out;
  if (p.no_bars) return out;
  container::Scroll setting;
  if (p.scroll) {
    setting = *p.scroll;
  } else {
    const auto* o = p.overlay();
    // The overlay only says that it scrolls; its bars and axes then come from a
    // default-constructed `container::Scroll`.
    if (o == nullptr || !o->scroll) return out;
  }
  const float th = style::paint::scroll_bar_look_of(tokens).thumb_thickness.rest;
  const gui::Vec2 gut = gutters(tokens);
  const bool gutter_bars = setting.bars == container::Bars::Gutters;
  // Strips replace the vertical bar only, so a body scrolling on both axes with strips still gets
  // its horizontal bar, at index 0.
  const bool vertical = setting.axes != container::Axes::Horizontal && setting.bars != container::Bars::Strips;
  if (vertical) {
    scroll::BarGeometry& b = out.bars[out.count++];
    b.part = "body_scroll_y";
    b.axis = scroll::BarAxis::Vertical;
    // The bar's outer edge lies one gutter beyond the view, on the left under right-to-left. With
    // the view ending at 300, a gutter of 12 and a thickness of 8, the track runs from 304 to 312.
    const float x = rtl ? view.min.x - gut.x : view.max.x + gut.x - th;
    b.track = {{x, view.min.y}, {x + th, view.max.y}};
    // Content counts as at least the view's height, so for an offset of 0 `end` never passes
    // `content`, even when the body is nearly empty.
    b.content = std::max<double>(scroll.content.y, view.height());
    b.offset = scroll.y;
    b.end = scroll.y + view.height();
  }
  if (setting.axes != container::Axes::Vertical) {
    scroll::BarGeometry& b = out.bars[out.count++];
    b.part = "body_scroll_x";
    b.axis = scroll::BarAxis::Horizontal;
    float l = view.min.x;
    float r = view.max.x;
    // Gives up one bar thickness at the side where the vertical bar stands; with gutter bars the
    // track keeps the view's full width.
    if (vertical && !gutter_bars) {
      if (rtl) l += th;
      else r -= th;
    }
    const float bottom = view.max.y + gut.y;
    b.track = {{l, bottom - th}, {r, bottom}};
    b.content = std::max<double>(scroll.content.x, view.width());
    b.offset = scroll.x;
    b.end = scroll.x + view.width();
  }
  return out;
}

// Without a setting the body counts as vertical only. An axis that does not scroll is forced to 0
// whatever was wanted.
std::pair<double, double> BodyHooks::clamped(const std::optional<container::Scroll>& setting, float view_width,
                                             float view_height, double want_x, double want_y) const {
  const container::Axes axes = setting ? setting->axes : container::Axes::Vertical;
  const double x = axes != container::Axes::Vertical ? scroll_clamp(want_x, scroll.content.x, view_width) : 0.0;
  const double y = axes != container::Axes::Horizontal ? scroll_clamp(want_y, scroll.content.y, view_height) : 0.0;
  return {x, y};
}

// Takes the matching requests out of `intents` and applies them to `offsets` in order, each
// starting from the result of the one before. Returns true once a request was taken, even if the
// offsets end up unchanged.
bool BodyHooks::access_scroll(const std::optional<container::Scroll>& setting, bool rtl,
                              std::pair<double, double>& offsets, runtime::keys::intents::Intents& intents) const {
  namespace actions = runtime::toolkit::access_actions;
  const container::Axes axes = setting ? setting->axes : container::Axes::Vertical;
  // 1. A page is the view, the vertical one less the strips.
  gui::Vec2 page{};
  // Until the view is known the page stays zero, so page requests step by nothing.
  if (scroll.view_known) {
    page = scroll.view.size();
    if (setting && setting->bars == container::Bars::Strips && axes != container::Axes::Horizontal &&
        scroll.content.y > page.y + 0.5F) {
      // Each strip is held to a third of the page, so some page always remains: a height of 90
      // with strips 40 deep counts them as 30 and leaves 30.
      const float strip = std::max(std::min(scroll.strip_depth, page.y / 3.0F), 0.0F);
      page.y = std::max(page.y - 2.0F * strip, 0.0F);
    }
  }
  const auto moved = [](double offset, double step, float content, float extent) {
    const double most = std::max<double>(std::max(content, extent) - extent, 0.0);
    const double v = offset + step;
    return std::isfinite(most) ? std::clamp(v, 0.0, most) : 0.0;
  };
  bool any = false;
  // 2. The requests addressed to the body itself.
  while (const auto request = intents.take_access_where([](const tovrin_behavior::intent::AccessRequest& r) {
           // A request that names a part is left in the queue, since it is not meant for the body
           // as a whole.
           if (r.part) return false;
           return r.action == actions::SCROLL_UP || r.action == actions::SCROLL_DOWN ||
                  r.action == actions::SCROLL_LEFT || r.action == actions::SCROLL_RIGHT ||
                  r.action == actions::SET_SCROLL_OFFSET;
         })) {
    any = true;
    // 3. One page per request, whatever unit or hint it carries.
    const double forward_x = rtl ? -page.x : page.x;
    if (request->action == actions::SCROLL_DOWN) {
      offsets.second = moved(offsets.second, page.y, scroll.content.y, page.y);
    } else if (request->action == actions::SCROLL_UP) {
      offsets.second = moved(offsets.second, -page.y, scroll.content.y, page.y);
    } else if (request->action == actions::SCROLL_RIGHT) {
      // `forward_x` is negative under right-to-left, so scrolling right lowers the offset there:
      // 500 with a page of 200 becomes 300.
      offsets.first = moved(offsets.first, forward_x, scroll.content.x, page.x);
    } else if (request->action == actions::SCROLL_LEFT) {
      offsets.first = moved(offsets.first, -forward_x, scroll.content.x, page.x);
    } else if (request->data) {
      // 4. Any point as given, except one that is not a number: the offsets, the content origin
      // and every child's rectangle would follow it.
      if (const auto* to = std::get_if<tovrin_behavior::intent::AccessData::SetScrollOffset>(&request->data->kind)) {
        // A point with a NaN or infinite coordinate leaves both offsets as they were, though the
        // request is still consumed and reported.
        if (std::isfinite(to->x) && std::isfinite(to->y)) offsets = {to->x, to->y};
      }
    }
    // 5. Into range on each axis; an axis that does not scroll stays at 0.
    const auto clamp_axis = [](double v, float content, float extent) {
      const double most = std::max<double>(content - extent, 0.0);
      // The negated test sends NaN to 0 along with negative values.
      if (!(v > 0.0)) return 0.0;
      return std::isfinite(most) ? std::min(v, most) : 0.0;
    };
    // A set offset skips this clamp, so on a scrolling axis the caller receives the point exactly
    // as requested, even past the content's end.
    if (request->action != actions::SET_SCROLL_OFFSET) {
      offsets.first = clamp_axis(offsets.first, scroll.content.x, page.x);
      offsets.second = clamp_axis(offsets.second, scroll.content.y, page.y);
    }
    if (axes == container::Axes::Vertical) offsets.first = 0.0;
    if (axes == container::Axes::Horizontal) offsets.second = 0.0;
  }
  return any;
}

namespace scroll {

// Entries live for the frame they were queued in and the next: one from frame 10 can be taken in
// 10 or 11 and is dropped at 12. Stale entries of every body are pruned even when only peeking,
// while a peeked entry stays for a later take.
std::optional<ScrollPos> Jumps::take(gui::Id body, std::uint64_t frame, bool peek) {
  std::erase_if(entries, [&](const Entry& e) { return e.frame + 1 < frame; });
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.body == body; });
  if (it == entries.end()) return std::nullopt;
  const ScrollPos pos = it->pos;
  if (!peek) entries.erase(it);
  return pos;
}

// Removing the body's earlier entry first keeps at most one jump per body, so the last one queued
// wins.
void Jumps::queue(gui::Id body, ScrollPos pos, std::uint64_t frame) {
  std::erase_if(entries, [&](const Entry& e) { return e.body == body || e.frame + 1 < frame; });
  entries.push_back({body, pos, frame});
}

// Stores the jump before asking for another pass, so that the rerun finds it through `take_jump`.
void queue_jump(const gui::Context& ctx, gui::Id body, ScrollPos pos) {
  const std::uint64_t frame = scroll_frame(ctx);
  runtime::pass_state::with<Jumps>(ctx, [&](Jumps& jumps) noexcept { jumps.queue(body, pos, frame); });
  if (tovrin_log::enabled(tovrin_log::Level::Debug, JUMP_TARGET)) {
    tovrin_log::write(tovrin_log::Level::Debug, JUMP_TARGET, fmt::format("{:016x} jumps to {}", body.value(), pos));
  }
  runtime::toolkit::sizing::request_discard(ctx, runtime::toolkit::sizing::Rerun::Input{"tovrin_ui: a body's scroll jump"});
  // The discard request may not take effect. In that case the pass is noted as unsettled and a
  // repaint is requested, because the entry expires after the next frame.
  if (!ctx.will_discard()) {
    tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
    ctx.request_repaint_of(runtime::toolkit::pass::current_viewport(ctx));
  }
}

std::optional<ScrollPos> take_jump(const gui::Context& ctx, gui::Id body, bool peek) {
  const std::uint64_t frame = scroll_frame(ctx);
  return runtime::pass_state::with<Jumps>(ctx, [&](Jumps& jumps) noexcept { return jumps.take(body, frame, peek); });
}

}  // namespace scroll

}  // namespace tovrin_ui_contract::contract::body
