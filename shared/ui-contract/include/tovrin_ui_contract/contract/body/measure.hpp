#pragma once
// Measuring a container body: the room it opens with, the key of what its measure depends on, and
// the plan that decides whether a kept measure stands in for running the children again.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <gui/shape.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <tovrin_behavior/columns.hpp>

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

namespace tovrin_ui_contract::runtime::env::app_values {
class AppValues;
}  // namespace tovrin_ui_contract::runtime::env::app_values

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract {
struct CxCore;
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::body {
class BodyHooks;
}  // namespace tovrin_ui_contract::contract::body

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

// The key as layout memory keeps it past the run: with its own copy of settings the run borrowed.
MeasureKey kept_key(MeasureKey key);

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

// ---- Measuring runs ----

// The largest length a measure assumes where nothing bounds it.
inline constexpr float UNBOUNDED_LENGTH = 32768.0F;

// The layout-memory keys of what a measuring run leaves besides the content it took.
gui::Id first_line_key(gui::Id body);
gui::Id body_end_key(gui::Id body);
gui::Id natural_key(gui::Id body);
gui::Id scroll_measure_key(gui::Id body);

// Where a sweep lays out: the measuring layer and the rectangle the body starts in.
struct MeasuringRoom {
  gui::LayerId layer{};
  gui::Rect rect{};
};

// A column group a child reported to in a sweep, with where its column starts and ends.
struct ColumnReport {
  std::vector<tovrin_behavior::columns::ColumnKey> keys{};
  float start = 0.0F;
  float end = 0.0F;
};

// The body's content step: runs the children once in the given ui and environment, with the
// run's application values.
// A borrowed callable, like a function reference, that also takes the engine's incomplete types.
class ContentStep {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, ContentStep>)
  ContentStep(F& f)  // NOLINT: converts like a function reference
      : obj_(&f), call_([](void* o, BodyHooks& h, gui::Ui& ui, const runtime::env::Env& env,
                           runtime::env::app_values::AppValues& values) { (*static_cast<F*>(o))(h, ui, env, values); }) {}
  void operator()(BodyHooks& h, gui::Ui& ui, const runtime::env::Env& env,
                  runtime::env::app_values::AppValues& values) const {
    call_(obj_, h, ui, env, values);
  }

 private:
  void* obj_;
  void (*call_)(void*, BodyHooks&, gui::Ui&, const runtime::env::Env&, runtime::env::app_values::AppValues&);
};

// What a measuring run takes from its caller: the parent's ui and environment, the rectangle the
// parent imposes (a grid cell), the component's pass core and its content step.
struct SweepCx {
  gui::Id id{};  // the body's
  gui::Ui* parent = nullptr;
  const runtime::env::Env* env = nullptr;
  std::optional<gui::Rect> rect{};
  CxCore* core = nullptr;  // none: the rectangles are not written back
  ContentStep content;
};

}  // namespace tovrin_ui_contract::contract::body::measure
