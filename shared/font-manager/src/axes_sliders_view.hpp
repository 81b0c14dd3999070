#pragma once
// The axis sliders of one font file shown in a body: a labelled group with one slider per shown
// axis, and a style picker over named instances when there are any. The group keeps no state:
// the bound list carries every change.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gui/response.hpp>

#include <tovrin_behavior/value.hpp>
#include <tovrin_ui_contract/widget.hpp>

#include "axes_sliders.hpp"

namespace gui {
class Ui;
}

namespace tovrin_ui_contract::contract::body {
struct BodyCx;
}

namespace tovrin_font_manager::axes::sliders {

using namespace tovrin_ui_contract::widget;

struct NamedInstance {
  std::string name;
  AxisValues coordinates;
  friend bool operator==(const NamedInstance&, const NamedInstance&) = default;
};

struct AxisSlidersShown {
  std::optional<NamedInstance> picked;
  std::optional<gui::Response> response;
  tovrin_behavior::value::EditEvents<AxisValues> events;
};

struct AxisSliders {
  Label label;
  Bind<AxisValues> values;
  std::span<const FontAxis> axes;  // borrowed for `show`
  std::vector<NamedInstance> instances;
  std::optional<FaceHint> face;
  bool with_optical_size = true;
  // Tells apart the groups of one body (a sheet passes each file's key); their sliders' ids and
  // kept values hang from it.
  std::string_view key;

  AxisSlidersShown show(gui::Ui& ui, tovrin_ui_contract::contract::body::BodyCx& body) const;
};

// The first instance with coordinates whose every pair is within 0.005 of the current value of
// its tag; the current values come from `value_of` for every axis.
std::optional<std::size_t> matched_instance(const AxisValues& stored, std::span<const FontAxis> axes,
                                            const std::vector<NamedInstance>& instances,
                                            std::optional<FaceHint> face);
// The stored list with each of the instance's pairs replacing the first pair of its tag or appended.
AxisValues with_instance(const AxisValues& stored, const NamedInstance& instance);
// A slider's edit over one number as the edit of the whole list; every number it carries is set
// into a copy of `current`.
tovrin_behavior::value::EditEvent<AxisValues> list_event(const tovrin_behavior::value::EditEvent<double>& event,
                                                          const AxisValues& current, const FontAxis& axis);

}  // namespace tovrin_font_manager::axes::sliders
