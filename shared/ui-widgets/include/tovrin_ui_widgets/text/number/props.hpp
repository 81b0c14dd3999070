#pragma once
// What a number field is told each pass, and the arithmetic it does with it: the value rule built
// from the environment's units, the decimals it shows, one step, the wheel, a held chevron's
// repeats, the range alert, and the drags that scrub it. Stored units are the bound value's;
// shown = stored × `scale`; bounds are given stored and used shown, the step is shown.

#include <gui/geometry.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_behavior/value.hpp>
#include <tovrin_behavior/value_drag.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_widgets/text/number/popups.hpp"
#include "tovrin_ui_widgets/text/number/rule.hpp"
#include "tovrin_ui_widgets/text/number/value.hpp"

namespace tovrin_ui_widgets::text::number {

using namespace tovrin_ui_contract::widget;

using rule::Ruled;
using value::RangeAlert;
using value::ShownDecimals;

// (count of steps, current shown value, multiplier) -> shown value.
using Stepper = std::function<double(std::int32_t, double, double)>;

// The lower and upper bound in shown units; −∞ and +∞ without a range.
struct Bounds {
  double lo = 0.0;
  double hi = 0.0;
  double clamp(double v) const;
  // An infinite bound replaced by the largest finite number of its sign.
  Bounds finite() const;
};

// What a held chevron does this pass.
struct ChevronRun {
  std::uint64_t steps = 0;
  double next_in = 0.0;  // seconds until the next repeat is due
};

// The steps a chevron pressed at `t0` gives in a pass at `t` that follows the previous by `dt`:
// one on the press, one 0.45 s later, then one every 0.06 s, catching up when passes come late.
ChevronRun chevron_run(double t0, double t, double dt, bool pressed_now);

// A navigation move routed to the field: the steps it takes; Home and End are taken unchanged.
enum class Move : std::uint8_t { Left, Right, Up, Down, PageUp, PageDown, Home, End };
struct KeyStep {
  std::int32_t direction = 0;  // 0: taken without a change
  double multiplier = 1.0;
};

// The wheel's axis: the vertical delta, else the horizontal one, mirrored right to left.
double wheel_delta(double dx, double dy, bool right_to_left);

// The reason a cancelled scrub gives its gesture, from its press's cancel reason: Escaped without
// one of its own, Gone for a cancelled source, else Lost.
tovrin_behavior::value::CancelReason scrub_cancel_reason(std::optional<std::uint8_t> reason);

// Whether the value differs from the reset value; none: the pass has no comparable shown value.
bool differs_from_reset(std::optional<std::optional<double>> shown, std::optional<double> reset);

struct NumberProps {
  std::optional<std::pair<double, double>> range{};  // stored units, either order
  double scale = 1.0;
  std::optional<double> step{};
  std::optional<double> scrub_step{};
  Stepper stepper{};
  std::optional<std::size_t> round_to{};
  std::optional<std::size_t> fixed_decimals{};
  std::optional<std::size_t> max_decimals{};
  // The decimals were counted from a step the caller gave, not from a fallback step.
  bool decimals_follow_step = false;
  std::optional<units::Unit> unit{};
  std::optional<units::LengthSpec> length_unit{};
  std::optional<Label> unit_label{};
  std::optional<tovrin_behavior::codec::NumberCodec> codec{};
  std::optional<std::vector<popups::PresetEntry>> presets{};
  std::optional<popups::SliderRange> slider{};
  float slider_width = 0.0F;
  bool slider_steps = false;
  bool scrubs_by_side_label = false;
  bool snap_to_step = false;
  bool positive_only = false;
  bool percent = false;
  bool hides_unit = false;
  bool shows_stepper = false;
  bool mixed = false;
  bool automatic = false;
  bool shows_derived_text = false;
  // Copied from the application values by `settle`.
  bool units_in_text = false;
  bool alt_decimals = false;

  // Refreshes the two switches and, for a length, the scale.
  void settle(const AppValues& values, const units::Units& units);
  Ruled ruled(const units::Units& units, const tovrin_i18n::words::Words& words, bool needs_value,
              Ruled::Words special = {}) const;
  ShownDecimals shown_decimals() const;

  Bounds bounds() const;
  double effective_step() const;
  double effective_scrub_step() const;
  // Alt steps by a tenth only when the field shows the decimals that takes.
  bool fine_steps_allowed() const;
  // The multiplier of a chevron, an arrow key or (with `wheel`) the wheel.
  double step_multiplier(bool shift, bool alt, bool wheel) const;
  KeyStep key_step(Move move, bool shift, bool alt) const;

  // The stored value `count` steps from `current` (stored), on the step grid of `multiplier`.
  double stepped(std::optional<double> current, std::int32_t count, double multiplier) const;
  // The stored value a wheel run proposes: `delta` the axis's delta, `notches` its notch count;
  // none when the value stays.
  std::optional<double> wheeled(std::optional<double> current, double delta, double notches, double multiplier) const;
  // An assistive request (shown units) as the stored value to set; none for one that is not finite.
  std::optional<double> requested(double shown) const;

  RangeAlert range_alert(bool has_value, double typed, double current) const;
  bool same(std::optional<double> a, std::optional<double> b) const;

  // The scrub drags: by a label, and by the "slider" chevron when there is one.
  tovrin_behavior::value_drag::ValueDrag label_drag() const;
  std::optional<tovrin_behavior::value_drag::ValueDrag> slider_drag() const;
  double to_drag(std::optional<double> stored) const;
  double from_drag(double shown) const;

  // The popups' values: turned shown, clamped, turned back.
  double clamped_stored(double stored) const;
  // Where the slider popup starts: the value, else the middle of the slider range.
  std::optional<double> slider_start(std::optional<double> current) const;
  std::optional<double> slider_popup_step() const;

  // ---- Texts ----
  std::optional<Label> unit_label_of(const units::Units& units) const;
  // `has_record`: the binding holds a value record; `current` its number.
  std::optional<Label> painted_unit(const units::Units& units, bool has_record, std::optional<double> current) const;
  std::string derived_text(const std::string& sample, const units::Units& units,
                           const tovrin_i18n::words::Words& words) const;
  // The placeholder the field sets when it has none of its own; none: keep the caller's.
  std::optional<Label> placeholder(bool shows_value, std::optional<double> current) const;
};

// A text that needs `needed` points in a room of `room` with text paddings `left` and `right`:
// how much of each padding gives way, in proportion and at most entirely.
std::pair<float, float> paddings_giving_way(float left, float right, float needed, float room);

// The measured width: `text` the value text's width, `own` the trailing adornments' room without
// the chevrons, `extra` what the leading ones and the chevrons add; `standard` the look's field
// width less its paddings, none inside a column group.
float measured_width(float text, float own, float extra, std::optional<float> standard);

}  // namespace tovrin_ui_widgets::text::number
