/*
 * Reads and updates the input Stage that with_stage supplies for a gui context, so callers never
 * hold the Stage itself. Navigation is drained by take_nav, and whatever the caller could not use
 * goes back through give_back_nav ahead of newer input.
 */
#include <iterator>
#include <utility>

#include "runtime/keys/input.hpp"

namespace tovrin_ui_contract::runtime::keys::input {

void count_sent(const gui::Context& ctx) {
  with_stage(ctx, [](Stage& s) noexcept { ++s.sent_count; });
}

// Replaces the previously stored events rather than appending, so an empty vector clears them.
void note_ime_presses(const gui::Context& ctx, std::vector<gui::Event> events) {
  with_stage(ctx, [&](Stage& s) noexcept { s.key_events = std::move(events); });
}

bool stirred(const gui::Context& ctx) {
  return with_stage(ctx, [](Stage& s) noexcept { return s.stirred; });
}

// Keys held by injected input join once the window host reports them.
std::vector<Key> held(const gui::Context& ctx) {
  return with_stage(ctx, [](Stage& s) noexcept { return s.held_keys; });
}

std::pair<NavKeys, std::vector<TabPress>> take_nav(const gui::Context& ctx) {
  return with_stage(ctx, [](Stage& s) noexcept {
    NavKeys nav;
    nav.nav_bytes = std::exchange(s.batch.nav_bytes, {});
    nav.pane_moves = std::exchange(s.batch.pane_moves, {});
    // Queued moves follow the batch's own: batch {true} with queue {false} yields {true, false}.
    // Clearing the queue afterwards keeps them from being delivered twice.
    nav.pane_moves.insert(nav.pane_moves.end(), s.pane_queue.begin(), s.pane_queue.end());
    s.pane_queue.clear();
    return std::pair{std::move(nav), std::exchange(s.batch.tab_presses, {})};
  });
}

void give_back_nav(const gui::Context& ctx, NavKeys nav, std::vector<TabPress> presses) {
  with_stage(ctx, [&](Stage& s) noexcept {
    // Returned input is older than anything staged since, so the newer entries are appended to it
    // and the result becomes the batch. Moves that came from pane_queue return to the batch too,
    // which still places them before later queued ones.
    nav.nav_bytes.insert(nav.nav_bytes.end(), s.batch.nav_bytes.begin(), s.batch.nav_bytes.end());
    s.batch.nav_bytes = std::move(nav.nav_bytes);
    nav.pane_moves.insert(nav.pane_moves.end(), s.batch.pane_moves.begin(), s.batch.pane_moves.end());
    s.batch.pane_moves = std::move(nav.pane_moves);
    presses.insert(presses.end(), std::make_move_iterator(s.batch.tab_presses.begin()),
                   std::make_move_iterator(s.batch.tab_presses.end()));
    s.batch.tab_presses = std::move(presses);
  });
}

void queue_nav(const gui::Context& ctx, std::string_view command) {
  with_stage(ctx, [&](Stage& s) noexcept {
    // True means next pane, false previous; unrecognised commands are ignored.
    if (command == "window.next_pane") {
      s.pane_queue.push_back(true);
    } else if (command == "window.previous_pane") {
      s.pane_queue.push_back(false);
    } else if (command == "window.focus_menu_bar") {
      s.menu_bar_request = true;
    }
  });
}

}  // namespace tovrin_ui_contract::runtime::keys::input
