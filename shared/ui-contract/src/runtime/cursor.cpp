#include "tovrin_ui_contract/runtime/cursor.hpp"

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

std::optional<Cursor> end_pass(const gui::Context& ctx, bool modal_blocks, bool top_band) {
  return with_cursor_state(ctx, [&](State& s) noexcept {
    std::optional<Cursor> choice;
    std::optional<CursorRegion> region;
    if (modal_blocks) {
      choice = Cursor{CursorIcon::NotAllowed};
    } else if (top_band) {
      choice = Cursor{CursorIcon::Default};
    } else {
      std::optional<std::size_t> best;
      for (std::size_t i = 0; i < s.requests.size(); ++i) {
        if (!best || s.requests[i].second >= s.requests[*best].second) best = i;
      }
      if (best) {
        choice = s.requests[*best].first;
        region = s.request_regions[*best];
      }
    }
    s.requests.clear();
    s.request_regions.clear();
    s.chosen = choice;
    s.chosen_region = region;
    return choice;
  });
}

}  // namespace tovrin_ui_contract::runtime::cursor
