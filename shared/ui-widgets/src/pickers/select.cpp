/*
 * Works out which entry a select moves to when the user presses a key, turns the wheel, sets a
 * value through assistive technology or types letters. The movement functions take a list of
 * stops, which are entry indexes, and look up the current entry's position there, move that
 * position and return the entry found at it. Type-ahead takes two calls: type_ahead_needle decides
 * what to look for and where to start, and type_ahead_match walks the labels from there. None of
 * these functions keeps state between calls.
 */
#include "tovrin_ui_widgets/pickers/select.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include "tovrin_ui_contract/widget_source.hpp"

template class tovrin_ui_widgets::pickers::select::Select<std::optional<std::string>>;
template class tovrin_ui_widgets::pickers::select::Select<std::optional<std::size_t>>;
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::pickers::select::Select<std::optional<std::string>>);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::pickers::select::Select<std::optional<std::size_t>>);

namespace tovrin_ui_widgets::pickers::select {

using namespace tovrin_ui_contract::widget;

namespace select_local {
// The position of the current entry among the stops, none when it is not one.
std::optional<std::size_t> position(std::span<const std::size_t> stops, std::optional<std::size_t> current) {
  if (!current) return std::nullopt;
  // A linear search, so the stops need not be sorted; a repeated entry is found at its first
  // place.
  const auto it = std::find(stops.begin(), stops.end(), *current);
  if (it == stops.end()) return std::nullopt;
  return static_cast<std::size_t>(it - stops.begin());
}
}  // namespace select_local
using namespace select_local;

// Moves stop at the ends and do not wrap. With stops {2, 5, 9} and 5 current, Up gives 2 and Down
// gives 9; with 9 current, Down stays on 9. A current entry that is not a stop enters from the far
// end on Up or Left and from the front on Down or Right.
std::optional<std::size_t> step(std::span<const std::size_t> stops, std::optional<std::size_t> current, NavMove move) {
  if (stops.empty()) return std::nullopt;
  const auto j = position(stops, current);
  switch (move) {
    case NavMove::Up:
    case NavMove::Left:
      if (!j) return stops.back();
      return stops[*j == 0 ? 0 : *j - 1];
    case NavMove::Down:
    case NavMove::Right:
      if (!j) return stops.front();
      return stops[std::min(*j + 1, stops.size() - 1)];
    case NavMove::Home: return stops.front();
    case NavMove::End: return stops.back();
    case NavMove::PageUp:
    case NavMove::PageDown: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> wheel_step(std::span<const std::size_t> stops, std::optional<std::size_t> current,
                                      double amount) {
  // Unlike step, an unusable request hands back the current entry and not an empty result.
  if (stops.empty()) return current;
  if (!std::isfinite(amount) || amount == 0.0) return current;
  // Past an end a move changes nothing, so more moves than stops give the same entry.
  const double wanted = std::round(std::fabs(amount));
  // The comparison comes before the cast because converting a double too large for size_t is
  // undefined.
  const std::size_t moves = wanted >= static_cast<double>(stops.size()) ? stops.size() : static_cast<std::size_t>(wanted);
  std::optional<std::size_t> j = position(stops, current);
  for (std::size_t n = 0; n < moves; ++n) {
    if (!j) {
      // Entering the list uses up one move: with stops {2, 5, 9}, no current entry and an amount
      // of -2, the first move lands on 2 and the second on 5.
      j = amount > 0.0 ? stops.size() - 1 : 0;
    } else if (amount > 0.0) {
      j = *j == 0 ? 0 : *j - 1;
    } else {
      j = std::min(*j + 1, stops.size() - 1);
    }
  }
  if (!j) return current;
  return stops[*j];
}

// The sign comes from the delta and the size from the step count, cut to a whole number of at
// least 1: dy -3 with 2.7 steps gives -2. Horizontal movement counts only when dy is zero, and its
// sign is flipped in right-to-left layouts. NaN gives 0, which wheel_step treats as no move.
double wheel_amount(float dy, float steps_y, float dx, float steps_x, bool rtl) {
  const auto of = [](float delta, float steps) -> double {
    const double count = std::isfinite(steps) ? std::max(std::trunc(std::fabs(static_cast<double>(steps))), 1.0) : 1.0;
    const double a = (delta > 0.0F ? 1.0 : -1.0) * count;
    return std::clamp(a, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
  };
  if (std::isnan(dy) || std::isnan(dx)) return 0.0;
  if (dy != 0.0F) return of(dy, steps_y);
  if (dx != 0.0F) return of(rtl ? -dx : dx, steps_x);
  return 0.0;
}

// v is a position among the stops, not an entry index: with stops {2, 5, 9}, 1.4 gives 5 and 7
// gives 9.
std::optional<std::size_t> assistive_stop(std::span<const std::size_t> stops, double v) {
  if (stops.empty() || !std::isfinite(v)) return std::nullopt;
  // Clamped as a floating-point number before it becomes an index.
  const double at = std::clamp(std::round(v), 0.0, static_cast<double>(stops.size() - 1));
  return stops[static_cast<std::size_t>(at)];
}

std::optional<Needle> type_ahead_needle(std::string_view folded, std::optional<std::size_t> current, std::size_t count) {
  if (folded.empty() || count == 0) return std::nullopt;
  // The first character's bytes, by its UTF-8 lead byte.
  const auto lead = static_cast<unsigned char>(folded[0]);
  const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The min keeps the piece inside the text when its last character is cut short.
  const std::string_view first = folded.substr(0, std::min(width, folded.size()));
  bool repeated = folded.size() % first.size() == 0;
  for (std::size_t i = 0; repeated && i < folded.size(); i += first.size()) repeated = folded.substr(i, first.size()) == first;
  // One character, typed once or repeated, looks from the entry after the current one, so "aaa"
  // steps through the entries that begin with "a". A longer text such as "ab" starts at the
  // current entry, which may therefore keep matching as letters are added.
  const std::size_t after = current ? (*current + 1) % count : 0;
  if (repeated) return Needle{std::string(first), after};
  return Needle{std::string(folded), current ? *current % count : 0};
}

std::optional<std::size_t> type_ahead_match(const Needle& needle, std::size_t count,
                                            const std::function<std::string(std::size_t)>& folded_label) {
  for (std::size_t n = 0; n < count; ++n) {
    // The walk wraps once around: with 5 entries and start 3 the order is 3, 4, 0, 1, 2. The
    // comparison is by bytes, so the labels must be folded the same way as the needle.
    const std::size_t i = (needle.start + n) % count;
    if (folded_label(i).starts_with(needle.text)) return i;
  }
  return std::nullopt;
}

// Zero, negative, infinite and NaN widths are all treated as no width given.
std::optional<float> usable_width(std::optional<float> width) {
  if (width && std::isfinite(*width) && *width > 0.0F) return width;
  return std::nullopt;
}

tovrin_i18n::fold::Folder folder_of(const Env& env) {
  if (env) return env->language_folder();
  return tovrin_i18n::fold::Folder::make("en");
}

}  // namespace tovrin_ui_widgets::pickers::select
