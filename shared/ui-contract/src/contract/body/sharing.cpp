// The sharing layout: the room ordinary children leave along one axis goes to the filling ones in
// equal shares. Measuring counts the fillers and keeps (used, count); showing reads it back.

#include <cmath>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "layout/child_ui.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/env/kept.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::env::Env;

IdSnapshot::IdSnapshot(const gui::Ui& ui) : ui_(&ui), kept_(contract::steps::id::keep_counts(ui)) {}
IdSnapshot::~IdSnapshot() { put_back(); }
void IdSnapshot::put_back() {
  if (kept_) contract::steps::id::restore_counts(*ui_, std::move(*kept_));
  kept_.reset();
}
void IdSnapshot::drop() { kept_.reset(); }

using runtime::env::Restore;
namespace lm = runtime::layout_memory;

namespace {
float sharing_extent(gui::Rect r, Axis axis) { return axis == Axis::Horizontal ? r.width() : r.height(); }

float sharing_room(const gui::Ui& ui, Axis axis) {
  if (const auto visible = view_room(ui, axis)) return *visible;
  return sharing_extent(ui.available_rect_before_wrap(), axis);
}

// Never negative, never NaN, never more than the room: children that used more than the room, or
// a record that went wrong, leave 0; a count beyond any real body is capped.
std::optional<float> sharing_share(float room, float used, float count) {
  if (!(count >= 1.0F) || !std::isfinite(room)) return std::nullopt;
  return std::fmin(std::fmax(0.0F, (room - used) / std::fmin(count, MAX_FILL_COUNT)), std::fmax(room, 0.0F));
}

// The site of a body's sharing scope, kept from pass to pass.
constexpr std::uint64_t SHARING_SITE_SALT = runtime::type_id::fnv1a("layout.sharing.scope");

void sharing_run(gui::Ui& child, const Env& env, gui::Id body, Axis axis, std::optional<float> share, Body children) {
  const runtime::env::kept::Edit edit{body.value(), static_cast<std::uint64_t>(axis),
                                      runtime::env::kept::optional_bits(share), 0};
  Env copy = runtime::env::kept::copy_of(child.ctx(), body.with(SHARING_SITE_SALT).value(), env, edit, [&] {
    Env made = env;
    facts::Scoped& s = made.local_mut();
    facts::set_fill(s, body, axis);
    facts::set_fill_share(s, share);
    return made;
  });
  Restore guard(child.ctx(), Env::install_for(child, std::move(copy)));
  children(child);
}

}  // namespace

gui::Rect measure_sharing(gui::Ui& ui, const Env& env, gui::Id body, Axis axis, const gui::Layout& layout,
                          Body children) {
  const gui::Context& ctx = ui.ctx();
  if (facts::fill_off(*env, axis)) {
    auto child = laid_out_ui(ui, layout);
    Restore guard(ctx, Env::install_for(child, env));
    children(child);
    return child.min_rect();
  }
  IdSnapshot ids(ui);
  auto first = laid_out_ui(ui, layout);
  const float room = sharing_room(first, axis);
  open_fill_count(ctx, body);
  sharing_run(first, env, body, axis, std::nullopt, children);
  const std::uint32_t count = close_fill_count(ctx, body).value_or(0);
  const float used = sharing_extent(first.min_rect(), axis);
  lm::emit(ctx, fill_record_key(body), lm::Measured{{0.0F, 0.0F}, {used, static_cast<float>(count)}, 0});
  std::optional<float> share = sharing_share(room, used, static_cast<float>(count));
  // Unbounded, the fillers were counted at nothing; measure them again at their own size, so the
  // body still reports what it holds while the shown pass shares the room it is given.
  if (!share && count > 0 && !std::isfinite(room)) share = NAN;
  if (!share) {
    ids.drop();
    return first.min_rect();
  }
  ids.put_back();
  auto second = laid_out_ui(ui, layout);
  sharing_run(second, env, body, axis, share, children);
  return second.min_rect();
}

void run_sharing(gui::Ui& ui, const Env& env, gui::Id body, Axis axis, const gui::Layout& layout, Body children) {
  const gui::Context& ctx = ui.ctx();
  if (runtime::measure::active(ctx)) {
    place_measured(ui, measure_sharing(ui, env, body, axis, layout, children));
    return;
  }
  gui::UiBuilder b;
  b.layout = layout;
  ui.scope_builder(std::move(b), [&](gui::Ui& child) {
    if (facts::fill_off(*env, axis)) {
      Restore guard(ctx, Env::install_for(child, env));
      children(child);
      return;
    }
    std::optional<float> share;
    if (const auto rec = lm::measured(ctx, fill_record_key(body))) {
      share = sharing_share(sharing_room(child, axis), rec->pair_b.x, rec->pair_b.y);
    }
    sharing_run(child, env, body, axis, share, children);
  });
}

}  // namespace tovrin_ui_contract::layout::body
