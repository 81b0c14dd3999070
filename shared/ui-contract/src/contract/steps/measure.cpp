#include "tovrin_ui_contract/contract/steps/measure.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/contract/held.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/contract/steps/id.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "runtime/layout_memory/entries.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::contract::run {
// When the measure step last logged that the component shows nothing (frame clock seconds).
struct SizeLog {
  double at = 0.0;
  bool logged = false;
};
}  // namespace tovrin_ui_contract::contract::run

namespace tovrin_ui_contract::contract::steps::measure {

namespace lm = runtime::layout_memory;
using style::look::StyleMetrics;

namespace {

constexpr std::string_view MEASURE_RUN_TARGET = "tovrin_ui_contract::contract::run";
constexpr float MOST_POINTS = 32768.0F;

}  // namespace

// The proposal a read sample names for a call room.
tovrin_behavior::sizing::Proposal proposal_of(run::CallRoom room) {
  using P = tovrin_behavior::sizing::Proposal;
  switch (room.kind) {
    case run::RoomKind::Least: return P{P::Min{}};
    case run::RoomKind::Width: return P{P::Width{room.a}};
    case run::RoomKind::Size: return P{P::Size{room.a, room.b}};
    default: return P{P::Ideal{}};
  }
}

lm::Call call_of(std::optional<float> width, std::optional<run::Reads> reads, gui::Vec2 size, run::CallRoom room) {
  lm::Call c;
  c.offered = width;
  if (reads) c.reads = std::move(*reads);
  c.least = size;
  c.room_kind = room.kind;
  c.room = {room.a, room.b};
  return c;
}

// Adds calls to the leaf's record in the innermost measure, each unless it holds the same call;
// with no list to hand over, recording allocates nothing once the record holds them.
void record_calls(const gui::Context& ctx, gui::Id id, lm::Call a, std::optional<lm::Call> b) {
  lm::with_entries(ctx, runtime::frame::facts(ctx).viewport, [&](lm::Entries& e) noexcept {
    lm::Leaf* leaf = e.leaf(id);
    if (leaf == nullptr) return;
    const auto add = [&](lm::Call& c) {
      for (const lm::Call& known : leaf->calls) {
        if (known.same_call(c)) {
          e.give_back(std::move(c.reads));
          return;
        }
      }
      leaf->calls.push_back(std::move(c));
    };
    add(a);
    if (b) add(*b);
  });
}

// Whether a recorded size differs from a fresh one beyond the tolerance; NaN counts as differing.
bool differs(gui::Vec2 a, gui::Vec2 b, float tolerance) {
  const float d = std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
  return std::isnan(a.x - b.x) || std::isnan(a.y - b.y) || std::isnan(d) || d > tolerance;
}

// What the kept-measure check needs to size a re-measure.
struct Sizing {
  const StyleMetrics& metrics;
  float inset = 0.0F;
  props::Fill fill = props::Fill::None;
};

gui::Vec2 sized_call(const Sizing& s, gui::Vec2 content, std::optional<float> width, run::RoomKind kind) {
  if (kind == run::RoomKind::Least) return least_formula(content, s.metrics, s.inset);
  gui::Vec2 out = size_formula(content, {}, s.metrics, s.inset);
  if (s.fill != props::Fill::None) out.x = preferred(out.x, s.metrics, width);
  return out;
}

// Replays the calls a kept layout recorded for the leaf; a call whose answer moved discards the pass.
void check_kept(Erased& holder, gui::Ui& ui, gui::Id id, const runtime::env::Env& env, const Sizing& sizing,
                const run::Look& look, const lm::Call& a, const std::optional<lm::Call>& b) {
  const gui::Context& ctx = ui.ctx();
  std::shared_ptr<const lm::Transcript> kept = lm::check(ctx, id);
  if (!kept) return;
  const float tolerance = lm::tolerance(ctx);
  const auto facts = runtime::frame::facts(ctx);
  const auto it = kept->leaves.find(id);
  if (it == kept->leaves.end()) {
    lm::mismatch(ctx, facts, id);
    return;
  }
  const std::vector<lm::Call>& calls = it->second.calls;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const lm::Call& c = calls[i];
    std::optional<gui::Vec2> got;
    if (c.reads.empty()) {
      if (a.same_call(c)) {
        got = a.least;
      } else if (b && b->same_call(c)) {
        got = b->least;
      }
    }
    if (!got) {
      got = lm::replay_call(ctx, kept, id, i, [&] {
        const run::CallRoom room{c.room_kind, c.room[0], c.room[1]};
        const run::Content content = holder.measure_content(ui, {id, c.offered, &env, room, look});
        return sized_call(sizing, content.size, c.offered, c.room_kind);
      });
    }
    if (differs(*got, c.least, tolerance)) {
      lm::mismatch(ctx, facts, id);
      return;
    }
  }
}

namespace {
void log_nothing_shown(runtime::memory::MemoryStage& stage, gui::Id id, std::string_view type_name, gui::Vec2 size) {
  const double now = runtime::frame::clock(stage.context());
  run::SizeLog& log = stage.shown<run::SizeLog>(id);
  if (log.logged && log.at <= now && now - log.at < 1.0) return;
  log.at = now;
  log.logged = true;
  tovrin_log::debug(MEASURE_RUN_TARGET, "{} measured the size [{} {}] and shows nothing", type_name, size.x, size.y);
}

// A collection builds only the rows in its view, so its whole extent may run past the limit that
// catches a size no component could draw; it still needs finite, non-negative sides.
bool sane_for(gui::Vec2 size, Shape shape) {
  if (shape != Shape::Collection) return sane(size);
  const auto ok = [](float v) { return std::isfinite(v) && v >= 0.0F; };
  return ok(size.x) && ok(size.y);
}

bool shows_something(gui::Vec2 size, Shape shape) {
  return sane_for(size, shape) && (shape == Shape::Body || (size.x > 0.0F && size.y > 0.0F));
}
}  // namespace

bool sane(gui::Vec2 size) {
  const auto ok = [](float v) { return std::isfinite(v) && v >= 0.0F && v <= MOST_POINTS; };
  return ok(size.x) && ok(size.y);
}

gui::Vec2 size_formula(gui::Vec2 content, gui::Vec2 extent, const StyleMetrics& m, float inset) {
  const float w = content.x + extent.x + (m.pad[0] + inset) + (m.pad[1] + inset);
  const float h = content.y + extent.y + (m.pad[2] + inset) + (m.pad[3] + inset);
  return {nan_max(w, m.min_width), nan_max(h, m.min_height)};
}

gui::Vec2 least_formula(gui::Vec2 content, const StyleMetrics& m, float inset) {
  const float w = content.x + (m.pad[0] + inset) + (m.pad[1] + inset);
  const float h = content.y + (m.pad[2] + inset) + (m.pad[3] + inset);
  return {nan_max(w, m.least_width.value_or(m.min_width)), nan_max(h, m.min_height)};
}

float preferred(float width, const StyleMetrics& m, std::optional<float> limit) {
  return nan_max(width, limit ? nan_min(m.preferred_width, *limit) : m.preferred_width);
}

float content_width(float offered, const StyleMetrics& m, float inset) {
  return std::max(0.0F, offered - (inset + m.pad[0]) - (m.pad[1] + inset));
}

run::Content bracket(const gui::Context& ctx, absl::FunctionRef<gui::Vec2()> measure) {
  if (!runtime::measure::active(ctx)) return {measure(), std::nullopt};
  auto [size, reads] = lm::measure_call(ctx, [&] { return measure(); });
  run::Content out{size, std::nullopt};
  if (reads) out.reads = std::move(*reads);
  return out;
}

run::MeasureOutcome measure_step(Erased& holder, gui::Ui& ui, Placement placement, const run::Begun& begun,
                                 const run::Look& look, const run::MeasureRoom& room, gui::Vec2 extent,
                                 runtime::memory::MemoryStage& stage) {
  const gui::Context& ctx = ui.ctx();
  const runtime::env::Env& env = begun.env_of_run();
  const StyleMetrics metrics = begun.style ? begun.style->metrics() : StyleMetrics{};
  const gui::Id id = begun.id;
  const Shape shape = begun.shape;
  const bool leaf = shape == Shape::Leaf;
  const bool placed = placement.is_at();
  const props::Fill fill = look.fill;
  const Sizing sizing{metrics, look.inset, fill};
  const bool measuring = runtime::measure::active(ctx);

  // 1, 2: the content at the offered width, sized.
  run::Content first = holder.measure_content(ui, {id, room.width, &env, {}, look, room.wraps});
  gui::Vec2 size = size_formula(first.size, extent, metrics, look.inset);
  if (fill != props::Fill::None) size.x = preferred(size.x, metrics, room.width);

  // 3: the least size, taken only where a fill is counted or a label wants its control's minimum.
  const auto least_measure = [&]() {
    run::Content c = holder.measure_content(ui, {id, std::nullopt, &env, {run::RoomKind::Least, 0.0F, 0.0F}, look});
    return std::pair{least_formula(c.size, metrics, look.inset), std::move(c.reads)};
  };
  const bool in_label = leaf ? runtime::access::scope::in_label(ctx) : false;
  std::optional<std::pair<gui::Vec2, std::optional<run::Reads>>> least;
  if (leaf && !placed) {
    // Only a leaf that fills both axes or the width stretches horizontally.
    const bool stretches = fill == props::Fill::Both || fill == props::Fill::Width;
    using layout::body::Axis;
    const bool counted = (stretches && layout::body::counting_fills(ui, Axis::Horizontal)) ||
                         (fill == props::Fill::Both && layout::body::counting_fills(ui, Axis::Vertical));
    if (counted || in_label) least = least_measure();
  } else if (leaf && in_label) {
    least = least_measure();
  }

  // 4: layout memory: record the calls in a measuring run, else check them against a kept layout.
  if (leaf && !placed && !(begun.sizing && !measuring)) {
    lm::Call a = call_of(room.width, std::move(first.reads), size, {});
    std::optional<lm::Call> b;
    if (least) b = call_of(std::nullopt, std::move(least->second), least->first, {run::RoomKind::Least, 0.0F, 0.0F});
    if (measuring) {
      record_calls(ctx, id, std::move(a), std::move(b));
    } else {
      check_kept(holder, ui, id, env, sizing, look, a, b);
    }
  }

  // 5.
  run::record(ctx, id, begun.inspecting, shape, run::Step::Measure);

  // 6: a labelled control's least width lines up the label column.
  if (least && in_label) {
    if (const auto control = runtime::access::scope::record_control_min(ctx)) {
      lm::contribute_value(ctx, runtime::access::scope::ControlMin(*control, least->first.x));
    }
  }

  // 7: a bound value's read, with the sizes it gave.
  if (auto key = holder.bind_key(id)) {
    runtime::reads::Samples samples;
    samples.push_back({proposal_of({}), room.width, {size.x, size.y}});
    if (least && in_label) samples.push_back({proposal_of({run::RoomKind::Least, 0.0F, 0.0F}), std::nullopt, {least->first.x, least->first.y}});
    runtime::reads::note(ctx, *key, id, measuring || begun.sizing, std::move(samples));
  }

  // 8: a wrapping leaf wraps at the room left in its row, never below its least width.
  std::optional<float> cap = room.cap;
  if (leaf && room.wraps) {
    if (layout::facts::least_size(*env)) {
      if (!least) least = least_measure();
      cap = cap ? nan_min(*cap, least->first.x) : least->first.x;
    }
    if (room.report_kind == layout::facts::ShrinkMode::Off) {
      const float left = layout::body::flow_room(ui).width;
      if (std::isfinite(left) && left < size.x) {
        if (!least) least = least_measure();
        cap = nan_max(cap ? nan_min(*cap, left) : left, least->first.x);
      }
    }
  }

  // 9, 10.
  if (cap) size.x = nan_min(size.x, *cap);
  const gui::Vec2 sized = holder.in_flow() ? holder.sized(ui, id, size) : size;

  // 11: what the enclosing row collects.
  const gui::Id key = gui::Id::from_hash(room.report_key);
  const std::optional<std::uint8_t> rank = holder.fit_rank();
  if (room.report_kind == layout::facts::ShrinkMode::Report && !leaf) {
    layout::body::report_shrink(ctx, key, id, std::nullopt, false, rank, sized.x, sized.x);
  } else if (room.report_kind == layout::facts::ShrinkMode::Report) {
    const run::Content natural = holder.measure_content(ui, {id, std::nullopt, &env, {}, look});
    const run::Content narrow = holder.measure_content(ui, {id, std::nullopt, &env, {run::RoomKind::Least, 0.0F, 0.0F}, look});
    const float plain = size_formula(natural.size, {}, metrics, look.inset).x;
    const float wide = fill != props::Fill::None ? preferred(plain, metrics, std::nullopt) : plain;
    const float least_width = least_formula(narrow.size, metrics, look.inset).x;
    layout::body::report_shrink(ctx, key, id, std::pair{plain, least_width}, holder.cut_first(), std::nullopt, sized.x,
                                wide);
  } else if (room.report_kind == layout::facts::ShrinkMode::Least && shape == Shape::Body) {
    layout::body::report_least(ctx, key, id, sized.x);
  }
  // Only a row collecting its children's reports takes one: what reaches a row that places, probes
  // or turns shrinking off is never collected and would pile up from pass to pass.
  if (room.reports_overflow) {
    const auto row = layout::facts::row_report(*env);
    if (row && row->kind == layout::facts::ShrinkMode::Report) {
      const float over = static_cast<float>(holder.overflow()) + size.x;
      layout::body::report_shrink(ctx, gui::Id::from_hash(row->key), id, std::pair{over, over}, false, rank,
                                  nan_min(sized.x, over), over);
    }
  }

  // 12: a size that shows nothing is flagged; a size other than none is logged, once a second.
  const bool nothing = placed ? !(sane_for(sized, shape) && shows_something(placement.rect.size(), shape))
                              : !shows_something(sized, shape);
  if (nothing && !(sized.x == 0.0F && sized.y == 0.0F)) log_nothing_shown(stage, id, begun.facts.type_name, sized);

  return {room.width, size, sized, nothing, room.copied_room};
}

}  // namespace tovrin_ui_contract::contract::steps::measure

namespace tovrin_ui_contract::contract::run {

namespace {

// The parent's environment with the inside label a child is measured under in place of its own.
runtime::env::Env joined_inside(const runtime::env::Env& parent, const InsideRecord& inside) {
  // A component measuring its children under one inside label asks for the same joined
  // environment many times a pass, and again every pass: a few recent ones are kept on this
  // thread. Holding the parent and the label keeps their addresses from being reused.
  struct Recent {
    runtime::env::Env parent;
    std::shared_ptr<const label::props::InsideLabel> label;
    bool column = false;
    runtime::env::Env joined;
  };
  constexpr std::size_t KEPT = 8;
  thread_local std::array<std::optional<Recent>, KEPT> recent{};
  thread_local std::size_t next = 0;
  for (const auto& r : recent) {
    if (r && r->parent.same(parent) && r->label == inside.label && r->column == inside.column) return r->joined;
  }
  auto clone = std::make_shared<runtime::env::Scoped>(*parent);
  clone->item.inside_label = inside.label;
  clone->item.inside_label_column = inside.column;
  clone->derived = {};
  runtime::env::Env joined(std::move(clone));
  recent[next] = Recent{parent, inside.label, inside.column, joined};
  next = (next + 1) % KEPT;
  return joined;
}

}  // namespace

gui::Vec2 measure_shape(Erased& holder, gui::Ui& ui, gui::Id id, CallRoom room, const std::optional<InsideRecord>& inside,
                        bool skip) {
  namespace sm = steps::measure;
  const gui::Context& ctx = ui.ctx();
  const TypeFacts facts = holder.facts();
  const runtime::env::Env parent = inside ? joined_inside(runtime::env::Env::of(ui), *inside) : runtime::env::Env::of(ui);
  const runtime::env::Env env = scoped_env(ctx, parent, holder.theme_scope());
  if (id == gui::Id{}) id = steps::id::id(ui, holder.common().id, false, false, facts, facts.type_name);

  const props::Common& common = holder.common();
  const Variants variants = holder.variants(env.inherited().values.find<VariantProvider>());
  const EnvStep step = steps::env::env(ctx, env, common, variants);
  holder.set_label_text(step.text());
  holder.set_command(step.command.get());
  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  const StyleRequest request{&ctx, &*env, runtime::theme::style_key::EnvKey::folded_small(env->key, step.style_salt), step.control_size,
                             variants, runtime::toolkit::pass::pass_nr(ctx, viewport)};
  const std::shared_ptr<const style::look::StyleView> style = holder.style(request);
  const style::look::StyleMetrics metrics = style ? style->metrics() : style::look::StyleMetrics{};
  Look look;
  look.inset = holder.pad(env.inherited().tokens.get()).x;
  look.fill = holder.fills();
  if (inside) look.flags = {inside->label != nullptr, inside->column};

  std::optional<float> width;
  std::optional<gui::Rect> rect;
  if (room.kind == RoomKind::Width) width = room.a;
  if (room.kind == RoomKind::Size) {
    width = room.a;
    rect = gui::Rect::from_min_size(ui.available_rect_before_wrap().min, {room.a, room.b});
  }

  gui::Vec2 body{};
  if (holder.shape() != Shape::Leaf) {
    runtime::memory::MemoryStage stage(ctx, id, id, true);
    body = holder.measured_extent({id, &ui, &env, look, &common, width, rect}, stage);
  }

  run::Content content = holder.measure_content(ui, {id, std::nullopt, &env, room, look});
  gui::Vec2 size = sm::size_formula(content.size, body, metrics, look.inset);
  if (room.kind == RoomKind::Least) {
    size.x = sm::nan_max(content.size.x + body.x + (metrics.pad[0] + look.inset) + (metrics.pad[1] + look.inset),
                         metrics.least_width.value_or(metrics.min_width));
  }
  if (look.fill != props::Fill::None && room.kind != RoomKind::Least) size.x = sm::preferred(size.x, metrics, std::nullopt);

  const bool measuring = runtime::measure::active(ctx);
  if (holder.shape() == Shape::Leaf && !skip && !(ui.is_sizing_pass() && !measuring)) {
    runtime::layout_memory::Call call = sm::call_of(width, std::move(content.reads), size, room);
    if (measuring) {
      sm::record_calls(ctx, id, std::move(call), std::nullopt);
    } else {
      sm::check_kept(holder, ui, id, env, {metrics, look.inset, look.fill}, look, call, std::nullopt);
    }
  }

  if (auto key = holder.bind_key(id)) {
    runtime::reads::Samples samples;
    samples.push_back({sm::proposal_of(room), width, {size.x, size.y}});
    runtime::reads::note(ctx, *key, id, true, std::move(samples));
  }
  return size;
}

}  // namespace tovrin_ui_contract::contract::run

namespace tovrin_ui_contract::contract {

gui::Vec2 measure_held(Erased& holder, gui::Ui& ui, gui::Id id, run::CallRoom room) {
  return run::measure_shape(holder, ui, id, room, std::nullopt, false);
}

}  // namespace tovrin_ui_contract::contract
