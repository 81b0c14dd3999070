/*
 * Keeps track of which widget holds keyboard focus and moves it by Tab, arrows and Escape.
 * begin_pass boils the events down to one direction, widgets register through interested_in_focus,
 * and navigate then resolves that direction against order_ for Tab or against rectangles for
 * arrows, so it must run after both. Focus changes go through take, which counts them in moves_,
 * and given_ tells an explicit request from focus gained by a press or navigation.
 */
#include "gui/focus.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gui {

// True leaves the event to the focused widget, and begin_pass then takes no navigation from it.
bool EventFilter::matches(const Event& event) const {
  const auto* key = std::get_if<event::Key>(&event);
  if (key == nullptr) return true;
  switch (key->key) {
    case Key::Tab: return tab;
    case Key::ArrowLeft:
    case Key::ArrowRight: return horizontal_arrows;
    case Key::ArrowUp:
    case Key::ArrowDown: return vertical_arrows;
    case Key::Escape: return escape;
    default: return true;
  }
}

void Focus::take(std::optional<FocusedWidget> next) {
  // Only the ids are compared: asking again for the current holder adds no move, yet the
  // assignment below still replaces its filter and policy.
  if (focused() != (next ? std::optional<Id>(next->id) : std::nullopt)) ++moves_;
  focused_ = next;
}

void Focus::request_focus(Id id) {
  take(FocusedWidget{id, {}, FocusPolicy::SurrenderOnOutsidePress});
  given_ = true;
}

void Focus::request_focus_with(FocusedWidget widget) {
  take(widget);
  given_ = true;
}

void Focus::press_focus(Id id) {
  take(FocusedWidget{id, {}, FocusPolicy::SurrenderOnOutsidePress});
  given_ = false;
}

void Focus::surrender_focus(Id id) {
  if (has_focus(id)) take(std::nullopt);
}

void Focus::set_focus_lock_filter(Id id, EventFilter filter) {
  // Ignored unless id already holds focus, so a widget sets its filter after gaining focus, and
  // again after a new request_focus, which resets it.
  if (has_focus(id)) focused_->filter = filter;
}

void Focus::set_focus_policy(Id id, FocusPolicy policy) {
  if (has_focus(id)) focused_->policy = policy;
}

void Focus::interested_in_focus(Id id, LayerId layer) {
  // A repeated registration keeps the first position and layer.
  if (!is_interested(id)) order_.emplace_back(id, layer);
}

void Focus::reorder_interest(std::size_t from, std::span<const Id> ids) {
  // The next slot to fill; rotating keeps the other entries in their order. With A B C D, from 1
  // and ids D, C, the first step gives A D B C and the second A D C B. Ids not found from that
  // slot on are skipped.
  std::size_t at = std::min(from, order_.size());
  for (const Id id : ids) {
    const auto first = order_.begin() + static_cast<std::ptrdiff_t>(at);
    const auto it = std::find_if(first, order_.end(), [id](const auto& e) { return e.first == id; });
    if (it == order_.end()) continue;
    std::rotate(first, it, it + 1);
    ++at;
  }
}

bool Focus::is_interested(Id id) const {
  return std::any_of(order_.begin(), order_.end(), [id](const auto& e) { return e.first == id; });
}

void Focus::mark_text_input(Id id) {
  if (std::find(text_inputs_.begin(), text_inputs_.end(), id) == text_inputs_.end()) text_inputs_.push_back(id);
}

bool Focus::is_text_input(Id id) const {
  return std::find(text_inputs_.begin(), text_inputs_.end(), id) != text_inputs_.end() ||
         std::find(last_text_inputs_.begin(), last_text_inputs_.end(), id) != last_text_inputs_.end();
}

void Focus::begin_pass(const std::vector<Event>& events) {
  direction_ = FocusDirection::None;
  for (const auto& event : events) {
    if (const auto* button = std::get_if<event::PointerButton>(&event); button != nullptr && button->pressed) {
      visible_ = false;
      continue;
    }
    // A screen reader's request is no pointer's: what it opens takes focus as from the keyboard.
    if (std::holds_alternative<event::AccessibilityAction>(event)) {
      visible_ = true;
      continue;
    }
    const auto* key = std::get_if<event::Key>(&event);
    if (key == nullptr || !key->pressed) continue;
    const Modifiers& m = key->modifiers;
    // Shift is left out of the test, so Shift+Tab shows focus too, while a shortcut such as Ctrl+C
    // leaves visible_ as it was.
    if (!m.ctrl && !m.alt && !m.mac_cmd && !m.command) visible_ = true;
    // The filter of the widget that holds focus at this key: Escape may have dropped it already.
    const EventFilter filter = focused_ ? focused_->filter : EventFilter{};
    if (filter.matches(event)) continue;
    switch (key->key) {
      // A later navigation key in the same pass overwrites an earlier one, so they do not add up
      // to several steps.
      case Key::Tab: direction_ = key->modifiers.shift ? FocusDirection::Previous : FocusDirection::Next; break;
      case Key::ArrowUp: direction_ = FocusDirection::Up; break;
      case Key::ArrowDown: direction_ = FocusDirection::Down; break;
      case Key::ArrowLeft: direction_ = FocusDirection::Left; break;
      case Key::ArrowRight: direction_ = FocusDirection::Right; break;
      case Key::Escape:
        take(std::nullopt);
        given_ = false;
        break;
      default: break;
    }
  }
}

namespace {

// How far a candidate lies the asked way from the focused widget's rectangle; none when it does not
// lie that way. Sideways distance weighs more, so a widget straight ahead wins over a nearer one
// off to the side.
std::optional<float> distance_towards(FocusDirection dir, Rect from, Rect to) {
  const Pos2 a = from.center();
  const Pos2 b = to.center();
  float ahead = 0.0F;
  float aside = 0.0F;
  switch (dir) {
    case FocusDirection::Up:
      ahead = a.y - b.y;
      aside = b.x - a.x;
      break;
    case FocusDirection::Down:
      ahead = b.y - a.y;
      aside = b.x - a.x;
      break;
    case FocusDirection::Left:
      ahead = a.x - b.x;
      aside = b.y - a.y;
      break;
    case FocusDirection::Right:
      ahead = b.x - a.x;
      aside = b.y - a.y;
      break;
    default: return std::nullopt;
  }
  // Written as a negation so that a NaN distance is refused as well.
  if (!(ahead > 0.0F) || !std::isfinite(aside)) return std::nullopt;
  // Within a 45° cone either side.
  if (std::abs(aside) > ahead) return std::nullopt;
  // Going right, a centre 50 ahead scores 50, while one 30 ahead and 20 aside scores 30 + 40 = 70
  // and loses.
  return ahead + 2.0F * std::abs(aside);
}

}  // namespace

bool Focus::navigate(const std::vector<std::pair<Id, Rect>>& global_rects) {
  if (direction_ == FocusDirection::None || order_.empty()) return false;
  const auto before = focused();
  if (direction_ == FocusDirection::Next || direction_ == FocusDirection::Previous) {
    const bool next = direction_ == FocusDirection::Next;
    const auto n = order_.size();
    auto it = std::find_if(order_.begin(), order_.end(), [&](const auto& e) { return before && e.first == *before; });
    std::size_t target = 0;
    if (it == order_.end()) {
      // With no registered holder, Next starts at the first widget and Previous at the last.
      target = next ? 0 : n - 1;
    } else {
      const auto i = static_cast<std::size_t>(it - order_.begin());
      // Adding n first keeps the unsigned index from wrapping below zero: with n = 3, Previous
      // from 0 gives 2.
      target = next ? (i + 1) % n : (i + n - 1) % n;
    }
    request_focus(order_[target].first);
    given_ = false;
    return focused() != before;
  }
  if (!before) return false;
  auto rect_of = [&](Id id) -> std::optional<Rect> {
    for (const auto& [wid, r] : global_rects) {
      if (wid == id) return r;
    }
    return std::nullopt;
  };
  const auto from = rect_of(*before);
  if (!from) return false;
  std::optional<Id> best;
  float best_distance = std::numeric_limits<float>::infinity();
  for (const auto& [id, layer] : order_) {
    if (id == *before) continue;
    const auto r = rect_of(id);
    if (!r) continue;
    // Strictly less, so of equal scores the one earlier in order_ wins.
    if (auto d = distance_towards(direction_, *from, *r); d && *d < best_distance) {
      best_distance = *d;
      best = id;
    }
  }
  if (!best) return false;
  request_focus(*best);
  given_ = false;
  return true;
}

}  // namespace gui
