// A body's measuring run: its content swept one to four times in a detached surface that is never
// painted, tentative sweeps held as layout-memory drafts, and what the run took left in layout
// memory for the showing pass and later frames.
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/body/measure.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "contract/steps/id_draft.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "layout/column_tables.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using M = mount::Mount;
namespace lm = runtime::layout_memory;

// Each salt turns the body's id into a separate derived id, so the detached surface, its layer and
// each kept record don't overwrite one another or the body's own entry.
constexpr std::uint64_t MEASURE_UI_SALT = runtime::type_id::fnv1a("body.measure_ui");
constexpr std::uint64_t MEASURE_LAYER_SALT = runtime::type_id::fnv1a("body.measure_layer");
constexpr std::uint64_t MEASURED_FIRST_LINE_SALT = runtime::type_id::fnv1a("body.measured.first_line");
constexpr std::uint64_t BODY_END_SALT = runtime::type_id::fnv1a("body.measured.body_end");
constexpr std::uint64_t NATURAL_SALT = runtime::type_id::fnv1a("body.measured.natural");
constexpr std::uint64_t SCROLL_MEASURE_SALT = runtime::type_id::fnv1a("body.measured.scroll");

// Answers a reference into the environment's token set, so the caller must keep that environment
// alive while using it. With no environment or no tokens, it answers a static default set.
const tovrin_theme::tokens::Tokens& mr_tokens(const runtime::env::Env* env) {
  static const tovrin_theme::tokens::Tokens NONE{};
  if (env == nullptr || !*env) return NONE;
  const auto& t = env->inherited().tokens;
  return t && t->tokens ? *t->tokens : NONE;
}

runtime::env::Env mr_env(const measure::SweepCx& cx) {
  return cx.env != nullptr && *cx.env ? *cx.env : runtime::env::Env::of(*cx.parent);
}

// Stores the room next to the value because measure_plan later compares the kept room with the
// current one before it reuses the value.
void mr_emit(const gui::Context& ctx, gui::Id id, gui::Vec2 room, gui::Vec2 value) {
  lm::emit(ctx, id, lm::Measured{room, value, 0});
}

// Runs `f` with the pass's ids saved inside a layout-memory draft; `keep()` is asked once `f` ran.
// An undone draft puts the ids back. Answers whether the draft was kept.
template <class F, class K>
bool mr_draft(const gui::Context& ctx, F&& f, K&& keep) {
  // Must be taken before `f` runs, since put_back returns to the ids as they stood here. The
  // repeated sweep then starts from the same ids as the dropped one.
  const steps::id::DraftIds saved(ctx);
  bool kept = true;
  lm::draft(ctx, std::forward<F>(f), [&] {
    kept = keep();
    return kept;
  });
  if (!kept) saved.put_back();
  return kept;
}

}  // namespace

namespace measure {
gui::Id first_line_key(gui::Id body) { return body.with(MEASURED_FIRST_LINE_SALT); }
gui::Id body_end_key(gui::Id body) { return body.with(BODY_END_SALT); }
gui::Id natural_key(gui::Id body) { return body.with(NATURAL_SALT); }
gui::Id scroll_measure_key(gui::Id body) { return body.with(SCROLL_MEASURE_SALT); }
}  // namespace measure

// Whether a sweep's redo_request may drop the first run and start a second. no_bars wins over a
// scroll setting, and without one only overlay and window mounts whose overlay scrolls qualify.
bool BodyHooks::redo_body() const {
  const ContainerProps& p = *props;
  if (p.no_bars) return false;
  if (p.scroll) return true;
  const bool overlay_mount =
      std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::Window>(p.mount.kind);
  const auto* o = p.overlay();
  return overlay_mount && o != nullptr && o->scroll;
}

// Opens the record, sweeps the content and closes the record with the final size. The first run
// has an unbounded content_size. If it leaves a redo_request of, say, {240, 400}, its draft is
// dropped and the content is swept again with content_size {240, 400}. Each run takes one or two
// sweeps, hence at most four. given_room must already be set by measure_open_room.
gui::Vec2 BodyHooks::measure_run(const measure::SweepCx& cx, const measure::MeasureKey& key,
                                 std::optional<gui::Vec2> natural) {
  const gui::Context& ctx = cx.parent->ctx();
  const gui::Id id = cx.id;
  const measure::MeasuringRoom room = begin_measure_run(cx, id);
  runtime::env::app_values::AppValues values;
  content_size = {measure::UNBOUNDED_LENGTH, measure::UNBOUNDED_LENGTH};
  redo_request.reset();

  if (redo_body()) {
    std::optional<gui::Vec2> asked;
    const bool kept = mr_draft(
        ctx, [&] { sweeps(cx, room, values); },
        [&] {
          // The request is taken out of the field while the draft is being decided, so that the
          // second run starts without it.
          asked = redo_request;
          redo_request.reset();
          return !asked.has_value();
        });
    if (!kept && asked) {
      content_size = *asked;
      sweeps(cx, room, values);
      // What the second run asks is final for this run.
      redo_request.reset();
    }
  } else {
    sweeps(cx, room, values);
  }
  return end_measure_run(cx, id, key, natural);
}

// A fitting end region is tested first, so a body that also settles columns only gets the fitting
// sweeps.
void BodyHooks::sweeps(const measure::SweepCx& cx, const measure::MeasuringRoom& room,
                       runtime::env::app_values::AppValues& values) {
  const ContainerProps& p = *props;
  if (p.end_region && p.end_region->fitting) {
    fitting_sweeps(cx, room, values);
  } else if (p.settles) {
    settling_sweeps(cx, room, values);
  } else {
    sweep(cx, room, values);
  }
}

// The first sweep is a trial. If it leaves a value in fit_draft, the trial is undone and that
// value is handed to a second sweep through `fit`. Whatever the second sweep drafts is discarded,
// so there is no third.
void BodyHooks::fitting_sweeps(const measure::SweepCx& cx, const measure::MeasuringRoom& room,
                               runtime::env::app_values::AppValues& values) {
  const gui::Context& ctx = cx.parent->ctx();
  std::optional<float> short_by;
  const bool kept = mr_draft(
      ctx, [&] { sweep(cx, room, values); },
      [&] {
        short_by = fit_draft;
        fit_draft.reset();
        return !short_by.has_value();
      });
  if (kept) return;
  fit = short_by;
  sweep(cx, room, values);
  // Cleared so that a later run of the same hooks begins with a trial sweep again.
  fit.reset();
  fit_draft.reset();
}

// Works like the fitting sweeps, but the trial leaves column widths in settle_draft, and the
// second sweep reads them from settled_widths.
void BodyHooks::settling_sweeps(const measure::SweepCx& cx, const measure::MeasuringRoom& room,
                                runtime::env::app_values::AppValues& values) {
  const gui::Context& ctx = cx.parent->ctx();
  std::optional<ColumnWidths> taken;
  const bool kept = mr_draft(
      ctx, [&] { sweep(cx, room, values); },
      [&] {
        taken = std::exchange(settle_draft, std::nullopt);
        return !taken.has_value();
      });
  if (kept) return;
  settled_widths = std::move(taken);
  // The reports sit in these hooks, outside the layout-memory draft, so undoing the draft doesn't
  // remove those of the dropped sweep.
  column_reports.reset();
  sweep(cx, room, values);
  // The width tables go back to the column groups, whose next sweeps fill them again.
  for (std::optional<ColumnWidths>* widths : {&settled_widths, &settle_draft}) {
    // settle_draft is included because the second sweep may have drafted widths again; they are
    // returned without being acted on.
    if (*widths) layout::column_group::give_back(ctx, std::move(**widths));
    widths->reset();
  }
}

// Builds a new surface under the same id each time, so repeated sweeps derive their ids from the
// same parent. The content gets these hooks and leaves its results in their fields, which
// end_measure_run reads.
void BodyHooks::sweep(const measure::SweepCx& cx, const measure::MeasuringRoom& room,
                      runtime::env::app_values::AppValues& values) {
  const gui::Id id = cx.id;
  gui::UiBuilder b;
  b.max_rect = room.rect;
  // Nested bodies check this flag when they decide whether to reuse a kept measure or to report
  // nothing as fillers.
  b.make_sizing_pass();
  gui::Ui surface(cx.parent->ctx(), room.layer, id.with(MEASURE_UI_SALT), std::move(b));
  const runtime::env::Env env = mr_env(cx);
  runtime::env::Env::run_in(surface, env, [&](gui::Ui& in) { cx.content(*this, in, env, values); });
}

// Begins the layout-memory measure that end_measure_run must close, and picks the rectangle and
// layer for the sweeps.
measure::MeasuringRoom BodyHooks::begin_measure_run(const measure::SweepCx& cx, gui::Id id) {
  const ContainerProps& p = *props;
  const gui::Ui& parent = *cx.parent;
  const gui::Context& ctx = parent.ctx();
  lm::begin_measure(ctx, id);
  column_reports.reset();

  const runtime::env::Env env = mr_env(cx);
  const bool rtl = env && layout::facts::right_to_left(*env);
  gui::Rect r = cx.rect ? *cx.rect : parent.available_rect_before_wrap();
  const float rw = given_room.x;
  const float rh = given_room.y;
  r.max.y = r.min.y + rh;
  // The leading edge stays put. Left to right, min.x is fixed; right to left, a right edge at 500
  // with a room of 200 gives 300 to 500. There an infinite room counts as UNBOUNDED_LENGTH, and an
  // infinite right edge leaves the horizontal range as it was.
  if (!rtl) {
    r.max.x = r.min.x + rw;
  } else if (std::isfinite(r.max.x)) {
    r.min.x = r.max.x - (std::isfinite(rw) ? rw : measure::UNBOUNDED_LENGTH);
  }
  if (cx.core != nullptr) {
    cx.core->rect = r;
    cx.core->content_rect = r;
    cx.core->mirrored = rtl;
  }

  measure::MeasuringRoom out;
  out.rect = r;
  out.layer = parent.layer_id();
  // One tier above the rank's own, under a salted id. Inline and pane mounts keep the parent's
  // layer, as does a window for which mount_window answers true.
  const auto above = [&](runtime::overlay::Rank rank) {
    const auto tier = static_cast<runtime::toolkit::areas::Tier>(runtime::overlay::layer_tier(ctx, rank) + 1);
    return runtime::toolkit::areas::layer_of(id.with(MEASURE_LAYER_SALT), tier);
  };
  if (const auto* o = std::get_if<M::Overlay>(&p.mount.kind)) {
    out.layer = above(o->overlay.rank);
  } else if (std::holds_alternative<M::FullWindow>(p.mount.kind)) {
    out.layer = above(runtime::overlay::Rank::window());
  } else if (const auto* w = std::get_if<M::Window>(&p.mount.kind)) {
    if (!runtime::windows::mount_window(ctx, id)) out.layer = above(w->overlay.rank);
  }
  return out;
}

// Writes the results before closing the measure, then answers the outer size. The key is kept
// through kept_key, which copies borrowed settings so that they outlive this pass.
gui::Vec2 BodyHooks::end_measure_run(const measure::SweepCx& cx, gui::Id id, measure::MeasureKey key,
                                     std::optional<gui::Vec2> natural) {
  const gui::Context& ctx = cx.parent->ctx();
  const runtime::env::Env env = mr_env(cx);
  const auto& tokens = mr_tokens(&env);
  const bool rtl = env && layout::facts::right_to_left(*env);
  const gui::Vec2 frame = frame_size(tokens, caption_band(ctx, id, tokens, rtl));
  const gui::Vec2 took = content_took.value_or(gui::Vec2{});
  const gui::Vec2 room = given_room;

  // The content's size is stored even for a closed body; measure_plan and the return below count
  // it as zero while closed.
  mr_emit(ctx, id, room, took);
  if (swept_first_line) mr_emit(ctx, measure::first_line_key(id), room, {0.0F, *swept_first_line});
  if (swept_header) mr_emit(ctx, measure::header_key(id), room, *swept_header);
  if (swept_footer) mr_emit(ctx, measure::footer_key(id), room, *swept_footer);
  if (swept_end) mr_emit(ctx, measure::end_key(id), room, *swept_end);
  if (swept_body_end) mr_emit(ctx, measure::body_end_key(id), room, *swept_body_end);
  if (natural) mr_emit(ctx, measure::natural_key(id), room, *natural);
  if (scroll_measure && redo_body()) mr_emit(ctx, measure::scroll_measure_key(id), room, *scroll_measure);

  const gui::Vec2 header = swept_header.value_or(gui::Vec2{});
  const gui::Vec2 footer = swept_footer.value_or(gui::Vec2{});
  const gui::Vec2 end = swept_end.value_or(gui::Vec2{});
  if (auto reports = std::exchange(column_reports, std::nullopt); reports && open_now) {
    const float w = regions_size(took, header, footer, end).x + frame.x;
    for (measure::ColumnReport& r : *reports) {
      // Turns a content position into one within the whole body. With w 320 and took.x 300, an end
      // at 120 becomes 140, as the 20 outside the content is added in front. Reversed, a start at
      // 40 becomes 280, measured from the opposite edge.
      const float pos = reports_reversed ? w - r.start : r.end + w - took.x;
      const std::span<const tovrin_behavior::columns::ColumnKey> keys(r.keys);
      // `keys` views r.keys, so it must not be read once the report below has moved them away.
      if (const auto group = layout::column_group::report_beyond(ctx, keys)) {
        layout::column_group::report(ctx, group->first, layout::column_group::Report::span(std::move(r.keys), pos));
      }
    }
  }

  tovrin_ui_contract::runtime::journal::note_layout_keep(ctx, id);
  lm::end_measure_keeping(ctx, id, key, &measure::kept_key);
  const gui::Vec2 shown = regions_size(open_now ? took : gui::Vec2{}, header, footer, end);
  return {frame.x + shown.x, frame.y + shown.y};
}

// Copies just the settings and open state; sweep results and drafts start at their defaults, so
// measuring leaves those of the source untouched. A new field that the content reads while
// measuring has to be added here. `measuring` lets measure_plan reuse outside a sizing pass, and
// as_open makes measure_open_room treat a closed body as open.
BodyHooks BodyHooks::measuring_hooks(bool as_open) const {
  BodyHooks copy;
  copy.component = component;
  copy.ops = ops;
  copy.props = props;
  copy.content_size = content_size;
  copy.open_now = open_now;
  copy.open_wanted = open_wanted;
  copy.open_fraction = open_fraction;
  copy.floats = floats;
  copy.widget = widget;
  copy.measuring = true;
  copy.measuring_copy = true;
  copy.measure_as_open = as_open;
  return copy;
}

}  // namespace tovrin_ui_contract::contract::body
