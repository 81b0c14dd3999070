#pragma once
// Measuring a container body: the room it opens with, the key of what its measure depends on, and
// the plan that decides whether a kept measure stands in for running the children again.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tovrin_ui_contract/contract/body/size.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::contract::container {
struct ContainerProps;
}  // namespace tovrin_ui_contract::contract::container

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract::body::measure {

// The room a body opens with: fixed (the answer itself, nothing is measured) or open.
struct OpenRoom {
  bool fixed = false;
  gui::Vec2 size{};    // when fixed
  bool share = false;  // when open: the parent shares a length among its children
  friend bool operator==(const OpenRoom&, const OpenRoom&) = default;
};

// The container settings a measure depends on. Settings that cannot change a size (the settling
// flag, the open-slot key, commands, styling) stay out, so changing them keeps a kept measure.
struct MeasuredProps {
  std::shared_ptr<const container::ContainerProps> props{};
  friend bool operator==(const MeasuredProps& a, const MeasuredProps& b);
};

// The environment facts a body's measure depends on.
size::EnvFacts env_facts(const runtime::env::Env& env);

struct MeasureKey {
  std::optional<float> offered{};
  size::EnvFacts env{};
  bool open = false;
  float open_fraction = 1.0F;
  MeasuredProps props{};
  gui::Vec2 room{};
  std::array<std::uint8_t, 5> flags{};  // width given, height given, in label column, flow start, fifth
  // Floats compare as numbers: a NaN never equals.
  friend bool operator==(const MeasureKey&, const MeasureKey&) = default;
};

enum class Decision : std::uint8_t { Measure = 0, ReuseThisPass = 1, ReuseKept = 2 };

struct MeasurePlan {
  MeasureKey key{};
  const gui::Context* ctx = nullptr;
  gui::Id id{};
  gui::Vec2 frame{};
  gui::Vec2 reused{};
  Decision decision = Decision::Measure;
  float tolerance = 0.5F;
  bool height_bounded = false;
  bool share = false;
};

// The layout-memory keys of a body's kept region sizes.
gui::Id header_key(gui::Id body);
gui::Id footer_key(gui::Id body);
gui::Id end_key(gui::Id body);

// Whether a kept measure taken at `kept` room on one axis serves the room now: equal within the
// tolerance, or measured under a wider room whose content (extent E) did not reach its edge.
bool axis_serves(float room, float kept, float extent, float tolerance, bool may_narrow);

}  // namespace tovrin_ui_contract::contract::body::measure
