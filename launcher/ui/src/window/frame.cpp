// The window frame's rules that need no toolkit.

#include <algorithm>
#include <cmath>

#include <tovrin_i18n/utf8.hpp>

#include "window/frame.hpp"

namespace palevo_launcher_ui::app::frame {

namespace {

constexpr float ZOOM_STEP = 0.1F;
constexpr float FOOTER_MARGIN = 20.0F;
constexpr float FOOTER_MARGIN_NARROW = 8.0F;
constexpr float FOOTER_NARROW_BELOW = 360.0F;

}  // namespace

// The arguments are the pointer's distances from the four edges. A corner reaches CORNER along
// either edge but only EDGE inwards, and corners are tried before sides so that a side doesn't
// hide them.
std::optional<gui::ResizeDirection> resize_direction(float left, float top, float right, float bottom) {
  using D = gui::ResizeDirection;
  if ((left < CORNER && top < EDGE) || (left < EDGE && top < CORNER)) return D::NorthWest;
  if ((right < CORNER && top < EDGE) || (right < EDGE && top < CORNER)) return D::NorthEast;
  if ((bottom < EDGE && left < CORNER) || (bottom < CORNER && left < EDGE)) return D::SouthWest;
  if (bottom < EDGE) {
    if (right < CORNER) return D::SouthEast;
    // In a window so low that both edges are within reach, the top wins; likewise the left wins
    // over the right below.
    return top < EDGE ? D::North : D::South;
  }
  if (right < EDGE) {
    if (bottom < CORNER) return D::SouthEast;
    if (top < EDGE) return D::North;
    return left < EDGE ? D::West : D::East;
  }
  if (top < EDGE) return D::North;
  if (left < EDGE) return D::West;
  return std::nullopt;
}

gui::CursorIcon resize_cursor(gui::ResizeDirection direction) {
  using D = gui::ResizeDirection;
  using C = gui::CursorIcon;
  switch (direction) {
    case D::North: return C::ResizeNorth;
    case D::South: return C::ResizeSouth;
    case D::East: return C::ResizeEast;
    case D::West: return C::ResizeWest;
    case D::NorthEast: return C::ResizeNorthEast;
    case D::SouthEast: return C::ResizeSouthEast;
    case D::NorthWest: return C::ResizeNorthWest;
    case D::SouthWest: return C::ResizeSouthWest;
  }
  // Reached only by a value outside the enumeration. Without a `default` in the switch, compilers
  // can warn about a direction that was added and not handled.
  return C::Default;
}

// Takes the number of presses of each key. Plus and minus together cancel out, and several presses
// still make one step.
ZoomKeys zoom_keys(std::size_t plus, std::size_t minus, std::size_t reset) {
  ZoomKeys keys;
  keys.reset = reset > 0;
  if (plus > 0 && minus == 0) keys.step = ZOOM_STEP;
  if (minus > 0 && plus == 0) keys.step = -ZOOM_STEP;
  return keys;
}

// NaN, infinity, zero and negative values become 1, which leaves a zoom unchanged.
float pinch_factor(float raw) { return std::isfinite(raw) && raw > 0.0F ? raw : 1.0F; }

// Empty means nothing was asked for and the zoom should be left alone. A reset wins over steps and
// pinches.
std::optional<float> window_zoom(std::optional<float> applied, float toolkit_zoom, ZoomKeys keys, float pinch) {
  if (keys.reset) return 1.0F;
  if (pinch == 1.0F && keys.step == 0.0F) return std::nullopt;
  float zoom = applied.value_or(toolkit_zoom);
  if (!std::isfinite(zoom) || zoom <= 0.0F) zoom = 1.0F;
  // Steps land on whole tenths, so rounding errors don't add up: 1.13 plus a step gives 1.2, not
  // 1.23. A pinch alone isn't rounded.
  if (keys.step != 0.0F) zoom = std::round((zoom + keys.step) * 10.0F) / 10.0F;
  return std::clamp(zoom * pinch, WINDOW_ZOOM_MIN, WINDOW_ZOOM_MAX);
}

// Unlike window_zoom, this always returns a value and doesn't round; with no input it is the old
// zoom within its limits.
float notes_zoom(float zoom, ZoomKeys keys, float pinch) {
  if (keys.reset) return 1.0F;
  return std::clamp((zoom + keys.step) * pinch, NOTES_ZOOM_MIN, NOTES_ZOOM_MAX);
}

float footer_margin(bool on_nightly_page, float width) {
  return on_nightly_page && width < FOOTER_NARROW_BELOW ? FOOTER_MARGIN_NARROW : FOOTER_MARGIN;
}

// Replaces large wheel movements by several smaller ones in points, keeping the order of events.
// True means a moving wheel event was present, even if none was split.
bool split_wheel(std::vector<gui::Event>& events, float line_points, float page_height) {
  const auto moving_wheel = [](const gui::Event& e) {
    const auto* wheel = std::get_if<gui::event::MouseWheel>(&e);
    return wheel != nullptr && wheel->phase == gui::TouchPhase::Move;
  };
  if (std::none_of(events.begin(), events.end(), moving_wheel)) return false;
  std::vector<gui::Event> out;
  out.reserve(events.size());
  for (auto& e : events) {
    if (!moving_wheel(e)) {
      out.push_back(std::move(e));
      continue;
    }
    const auto& wheel = std::get<gui::event::MouseWheel>(e);
    float per_unit = 1.0F;
    if (wheel.unit == gui::MouseWheelUnit::Line) per_unit = line_points;
    if (wheel.unit == gui::MouseWheelUnit::Page) per_unit = page_height;
    const gui::Vec2 points{wheel.delta.x * per_unit, wheel.delta.y * per_unit};
    // If WHEEL_STEP_POINTS were 50, a movement of 120 points would make 3 steps of 40. No movement
    // gives 0 and passes through unsplit.
    const double wanted = std::ceil((std::abs(static_cast<double>(points.x)) + std::abs(static_cast<double>(points.y))) /
                                    static_cast<double>(WHEEL_STEP_POINTS));
    // NaN fails both comparisons and stays as it came.
    if (!(wanted >= 1.0 && wanted <= static_cast<double>(WHEEL_MAX_STEPS))) {
      out.push_back(std::move(e));
      continue;
    }
    // Converted only after the range check, as converting NaN or a value too large for the type is
    // undefined.
    const auto steps = static_cast<std::size_t>(wanted);
    // Starts as a copy so that the event's other fields carry over to each step.
    gui::event::MouseWheel step = wheel;
    step.unit = gui::MouseWheelUnit::Point;
    step.phase = gui::TouchPhase::Move;
    step.delta = {points.x / static_cast<float>(steps), points.y / static_cast<float>(steps)};
    out.insert(out.end(), steps, gui::Event{step});
  }
  events = std::move(out);
  return true;
}

std::size_t host_lang_index(const tovrin_i18n::I18n& i18n, std::string_view code) {
  const auto& locales = i18n.locales();
  for (std::size_t i = 0; i < locales.size(); ++i) {
    if (!tovrin_i18n::utf8::equals_ignore_ascii_case(locales[i]->tag, code)) continue;
    // Index 0 is the fallback: for the locale at index 1, for one with no texts at all, and for an
    // unknown code.
    if (i == 1 || (locales[i]->common.empty() && locales[i]->app.empty())) return 0;
    return i;
  }
  return 0;
}

}  // namespace palevo_launcher_ui::app::frame
