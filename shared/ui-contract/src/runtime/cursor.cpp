/*
 * Collects cursor requests during a pass and settles on one per viewport at its end. push adds
 * requests, end_pass picks the winner, stores it for current and current_region and empties the
 * queue, and hand_over passes a named icon to the toolkit. The state is kept per viewport; in it,
 * requests and request_regions run in parallel and must grow and clear together.
 */
#include "tovrin_ui_contract/runtime/cursor.hpp"

#include <gui/context.hpp>

#include <variant>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::cursor {

namespace {

template <class F>
auto with_cursor_state(const gui::Context& ctx, F&& f) {
  return frame::PerViewport<State>::with(ctx, toolkit::pass::current_viewport(ctx), std::forward<F>(f));
}

}  // namespace

void push(const gui::Context& ctx, Cursor cursor, std::uint8_t priority, std::optional<CursorRegion> region) {
  with_cursor_state(ctx, [&](State& s) noexcept {
    s.requests.emplace_back(std::move(cursor), priority);
    s.request_regions.push_back(region);
  });
}

std::optional<Cursor> current(const gui::Context& ctx) {
  return with_cursor_state(ctx, [](State& s) noexcept { return s.chosen; });
}

std::optional<CursorRegion> current_region(const gui::Context& ctx) {
  return with_cursor_state(ctx, [](State& s) noexcept { return s.chosen_region; });
}

std::optional<Cursor> end_pass(const gui::Context& ctx, bool modal_blocks, bool top_band) {
  return with_cursor_state(ctx, [&](State& s) noexcept {
    std::optional<Cursor> choice;
    std::optional<CursorRegion> region;
    // A modal block outranks the top band, and both override the requests; the region then stays
    // empty.
    if (modal_blocks) {
      choice = Cursor{CursorIcon::NotAllowed};
    } else if (top_band) {
      choice = Cursor{CursorIcon::Default};
    } else {
      std::optional<std::size_t> best;
      for (std::size_t i = 0; i < s.requests.size(); ++i) {
        // At equal priority the later request wins: priorities 4, 5, 5 choose index 2.
        if (!best || s.requests[i].second >= s.requests[*best].second) best = i;
      }
      if (best) {
        choice = s.requests[*best].first;
        region = s.request_regions[*best];
      }
    }
    // Requests are dropped even when overridden, so none carries over into the next pass.
    s.requests.clear();
    s.request_regions.clear();
    s.chosen = choice;
    s.chosen_region = region;
    return choice;
  });
}

void hand_over(const gui::Context& ctx, bool modal_blocks, bool top_band) {
  const auto choice = end_pass(ctx, modal_blocks, top_band);
  if (!choice) return;
  // A cursor of another kind sets no icon here.
  if (const auto* icon = std::get_if<CursorIcon>(&choice->kind)) ctx.set_cursor_icon(static_cast<gui::CursorIcon>(*icon));
}

bool show_image(const gui::Context& ctx, const CursorArt& art, std::uint16_t largest_side, float scale) {
  auto bitmap = with_cursor_state(ctx, [&](State& s) noexcept -> std::optional<CursorBitmap> {
    auto& cache = s.image_cache;
    // The scale is compared by value: a NaN never matches, and is declined again.
    if (cache && cache->scale == scale && cache->largest_side == largest_side && cache->art->type() == art.type() &&
        cache->art->same_as(art)) {
      return cache->bitmap;
    }
    auto made = art.rasterise(largest_side, scale);
    // The clone lets the cache outlive the caller's reference. A failed rasterisation is cached
    // too, so the same art is not tried again on each call.
    cache = State::Image{std::shared_ptr<const CursorArt>(art.clone()), scale, made, largest_side};
    return made;
  });
  if (!bitmap || !bitmap->pixels) return false;
  // The toolkit shows the image in place of the named icon by itself.
  ctx.set_cursor_image(gui::CustomCursor{bitmap->pixels, bitmap->hot_spot});
  return true;
}

}  // namespace tovrin_ui_contract::runtime::cursor
