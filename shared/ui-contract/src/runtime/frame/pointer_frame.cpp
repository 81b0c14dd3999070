/*
 * Finds the pen state of a pass and spreads it over that pass's pointer motions. pen_of_pass takes
 * injected values or drains the installed source under its lock; attach then numbers the motion
 * events and asks pen_for_motion for each one's sample, which between blends from two neighbours.
 * Draining changes the source, so a second call for the same pass would find its queue already
 * empty.
 */
#include "runtime/frame/pointer_frame.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "runtime/toolkit/injected.hpp"

namespace tovrin_ui_contract::runtime::frame::pointer_frame {

namespace {

using pen::PenSample;
using tovrin_behavior::press::PointerEvent;

constexpr float PEN_PI = 3.1415927F;
constexpr float PEN_TWO_PI = 6.2831855F;
constexpr float PEN_THREE_PI = 9.424778F;

float lerp(float a, float b, float t) { return a + (b - a) * t; }

bool has_reading(const PenSample& s) { return s.mode != PenSample::NO_READING; }

}  // namespace

PenSample from_injected(const toolkit::injected::PenValues& v) {
  PenSample s;
  // A missing or non-finite level is stored as 0 with NO_LEVEL, so the mode tells it from a
  // measured 0.
  const bool level = v.level && std::isfinite(*v.level);
  s.mode = level ? PenSample::LEVEL : PenSample::NO_LEVEL;
  s.level = level ? *v.level : 0.0F;
  s.pressure = v.pressure;
  s.tilt = v.tilt;
  s.rotation = v.rotation;
  return s.clamped();
}

PassPen take_from_source(pen::PenState& state) {
  PassPen out;
  for (const PenSample& s : state.queue) {
    if (s.pressure > 0.0F) out.kept.push_back(s.clamped());
  }
  state.queue.clear();
  out.current = state.current.clamped();
  // Copied before last_taken is overwritten below; motions ahead of the first kept sample start
  // from it.
  out.before = state.last_taken;
  if (!out.kept.empty()) {
    const PenSample& last = out.kept.back();
    state.last_taken = last;
    // A current sample without a reading or without pressure gives way to the last kept one, so a
    // pen lifted within the pass still reports its last contact.
    const bool current_empty = out.current.mode == PenSample::NO_READING || !(out.current.pressure > 0.0F);
    if (has_reading(last) && last.pressure > 0.0F && current_empty) out.current = last;
  }
  return out;
}

std::optional<PassPen> pen_of_pass(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass) {
  // Returns before the source is touched, so its queue stays as it is. With no kept samples, each
  // motion gets the same injected sample.
  if (const auto injected = toolkit::injected::pen_for(ctx, viewport, pass)) {
    return PassPen{.current = from_injected(*injected)};
  }
  const auto source = pen::source(ctx);
  if (!source) return std::nullopt;
  return source->lock([](pen::PenState& s) { return take_from_source(s); });
}

PenSample between(const PenSample& a, const PenSample& b, float t) {
  PenSample out = t < 0.5F ? a : b;
  out.pressure = lerp(a.pressure, b.pressure, t);
  out.level = lerp(a.level, b.level, t);
  out.tilt = {lerp(a.tilt.x, b.tilt.x, t), lerp(a.tilt.y, b.tilt.y, t)};
  // Wraps the turn into the range from -pi to pi. From 0.1 to 6.2 the plain difference is 6.1, but
  // d becomes about 2.958 and d - PEN_PI about -0.183, the short way back. fmod keeps the sign of
  // its dividend, hence the correction below.
  float d = std::fmod(b.rotation - a.rotation + PEN_THREE_PI, PEN_TWO_PI);
  if (d < 0.0F) d += PEN_TWO_PI;
  out.rotation = a.rotation + t * (d - PEN_PI);
  return out.clamped();
}

std::optional<PenSample> pen_for_motion(const PassPen& pen, std::size_t k, std::size_t n) {
  if (pen.kept.empty() || n == 0) {
    if (!has_reading(pen.current)) return std::nullopt;
    return pen.current;
  }
  const std::size_t s = pen.kept.size();
  // Places motion k on the line of kept samples. With 2 samples and 4 motions, k = 1 gives p =
  // 0.5, halfway from the earlier sample to the first; k = 2 gives 1, the first itself; k = 4
  // gives 2, the last. Without an earlier reading the first sample stands at both ends.
  const double p = static_cast<double>(std::min(k, n)) * static_cast<double>(s) / static_cast<double>(n);
  const auto i = static_cast<std::size_t>(std::floor(p));
  const auto t = static_cast<float>(p - static_cast<double>(i));
  const PenSample& first = pen.kept.front();
  const PenSample& earlier =
      i == 0 ? (pen.before && has_reading(*pen.before) ? *pen.before : first) : pen.kept[std::min(i, s) - 1];
  const PenSample& later = pen.kept[std::min(i + 1, s) - 1];
  return between(earlier, later, t);
}

void attach(std::span<PointerEvent> events, const std::optional<PassPen>& pen) {
  // Motions are counted first because each one's position depends on the total.
  std::size_t n = 0;
  for (const PointerEvent& e : events) n += std::holds_alternative<PointerEvent::Moved>(e.kind) ? 1 : 0;
  std::size_t k = 0;
  for (PointerEvent& e : events) {
    auto* moved = std::get_if<PointerEvent::Moved>(&e.kind);
    if (moved == nullptr) continue;
    ++k;
    moved->pen.reset();
    if (!pen) continue;
    if (const auto sample = pen_for_motion(*pen, k, n)) moved->pen = sample->pointer_sample();
  }
}

void write_back(const gui::Context& ctx, bool pen_flag) {
  if (const auto source = pen::source(ctx)) source->lock([&](pen::PenState& s) { s.flags[1] = pen_flag; });
}

}  // namespace tovrin_ui_contract::runtime::frame::pointer_frame
